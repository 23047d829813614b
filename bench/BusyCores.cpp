/*
 * Loads every hardware thread with a forked child that spins until killed, taking one core when
 * the count is reported as 0. The destructor kills and reaps them all.
 */
#include "BusyCores.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TBusyCores::TBusyCores() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("cannot start a busy loop");
        if (pid == 0) {
            // Only async-signal-safe work in the child of a threaded process: a bare loop.
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        pids_.push_back(pid);
    }
}

TBusyCores::~TBusyCores() {
    for (pid_t pid : pids_)
        ::kill(pid, SIGKILL);
    // Reaping only after every kill lets the children end together and leaves no zombies behind.
    for (pid_t pid : pids_)
        ::waitpid(pid, nullptr, 0);
}
