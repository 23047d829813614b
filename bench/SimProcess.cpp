/*
 * Runs the simulator tool as a child whose stdout is a pipe, and reads newline-ended records from
 * it. The constructor discards lines until "ready" and then raises the priority of the tool's
 * threads. TakeLineFigures signals SIGUSR1 and parses "line" records until "end". The destructor
 * sends SIGTERM, waits for the child and closes the pipe. ReadLine keeps any bytes past a newline
 * in buffered_ for the next call, so all reads of the pipe go through it.
 */
#include "SimProcess.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

TSimProcess::TSimProcess(const std::string& root, const std::string& ini, int units, bool paced) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
    std::vector<std::string> args = {ZQ_SIM_TOOL,   "--root", root,    "--units", std::to_string(units),
                                     "--first-com", "1",      "--ini", ini};
    if (paced) args.push_back("--paced");
    std::vector<char*> argv;
    // argv points into the strings of args, which stay alive and unchanged until posix_spawn has
    // copied them.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const int r = posix_spawn(&pid_, ZQ_SIM_TOOL, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    out_ = fds[0];
    if (r != 0) throw std::runtime_error("cannot start " ZQ_SIM_TOOL);
    while (ReadLine() != "ready") {
    }
    RaisePriority();
}

void TSimProcess::RaisePriority() {
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
        const pid_t tid = std::stoi(task.path().filename().string());
        const sched_param rt{SimRtPriority};
        if (::sched_setscheduler(tid, SCHED_FIFO, &rt) != 0)
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), SimNice);
    }
}

TSimProcess::~TSimProcess() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(out_);
}

std::string TSimProcess::ReadLine() {
    for (;;) {
        if (const size_t nl = buffered_.find('\n'); nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        char buf[512];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("the simulated units ended");
        buffered_.append(buf, static_cast<size_t>(n));
    }
}

std::vector<TLineFigures> TSimProcess::TakeLineFigures() {
    ::kill(pid_, SIGUSR1);
    std::vector<TLineFigures> lines;
    // The unit number is parsed but not kept, so the vector's order is the order in which the tool
    // writes its lines. A line needs all five fields, or the call throws.
    for (std::string line = ReadLine(); line != "end"; line = ReadLine()) {
        int unit = 0;
        unsigned long long in = 0, out = 0;
        long long first = 0, last = 0;
        if (std::sscanf(line.c_str(), "line %d %llu %llu %lld %lld", &unit, &in, &out, &first, &last) != 5)
            throw std::runtime_error("bad line from the simulated units: " + line);
        lines.push_back({in, out, first, last});
    }
    return lines;
}
