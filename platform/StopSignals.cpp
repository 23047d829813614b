/*
 * The first call of InstallStopSignals makes the pipe and installs one handler, through a
 * function-local static, so every later call returns the same read end; each signal writes one
 * byte, and TakeStopRequests drains them all.
 */
#include "StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// Set before the first handler is installed, never changed afterwards.
std::atomic<int> stopWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

void OnStopSignal(int) {
    // The handler can interrupt code between a failing call and its errno check, and the write may
    // change errno.
    const int saved = errno;
    const char byte = 1;
    // A full pipe holds a request already.
    [[maybe_unused]] const ssize_t n = ::write(stopWriteEnd.load(), &byte, 1);
    errno = saved;
}

int MakeStopPipe() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    stopWriteEnd.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
    return fds[0];
}

} // namespace

int InstallStopSignals() {
    static const int readEnd = MakeStopPipe();
    return readEnd;
}

bool TakeStopRequests(int fd) {
    char bytes[64];
    bool asked = false;
    // The read end is non-blocking, so the loop ends with -1 once the pipe is empty.
    while (::read(fd, bytes, sizeof bytes) > 0)
        asked = true;
    return asked;
}

} // namespace platform
