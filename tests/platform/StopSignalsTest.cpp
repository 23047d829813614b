// The stop signals as requests through a pipe, each seen in a child process of its own, so that the
// test process keeps its own signal actions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "StopSignals.h"

namespace {

// In a child: the signal with the action it starts with, the handlers installed, the signal
// raised. The child's exit status: 0 when the pipe held a request exactly when it should, 1 when
// not; a signal that ends the child was not taken as a request.
int RaiseInChild(int sig, bool ignoredAtStart) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(sig, ignoredAtStart ? SIG_IGN : SIG_DFL);
        const int fd = platform::InstallStopSignals();
        if (fd < 0) _exit(2);
        raise(sig);
        const bool asked = platform::TakeStopRequests(fd);
        const bool askedAgain = platform::TakeStopRequests(fd);
        _exit(asked == !ignoredAtStart && !askedAgain ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(StopSignals, EachStopSignalIsARequestTakenOnceAndOneIgnoredAtTheStartStaysIgnored) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        for (const bool ignored : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (ignored ? ", ignored at the start" : ""));
            EXPECT_EQ(RaiseInChild(sig, ignored), 0);
        }
}

} // namespace
