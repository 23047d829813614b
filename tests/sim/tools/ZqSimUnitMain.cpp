// zqsim-unit: starts simulated programmer units on ptys and links <root>/dev/COMn to them, for
// trying the program without hardware. Runs until SIGINT or SIGTERM, then removes its links.
// SIGUSR1 prints one line per unit with what went over its line since the last SIGUSR1 (or the
// start): "line <i> <bytes in> <bytes out> <first byte in> <end of last write>", the times in ns
// of the steady clock (CLOCK_MONOTONIC, shared by every process), then "end".
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SimGang.h"

namespace {

struct TArgs {
    std::string Root;
    int Units = 1;
    int FirstCom = 3;
    std::string Ini;
    zqsim::TSimConfig Cfg;
};

void Usage() {
    std::fprintf(stderr, "usage: zqsim-unit --root DIR [--units N] [--first-com K] [--model NAME]\n"
                         "                  [--version VX.YY] [--cycles N] [--paced] [--protected]\n"
                         "                  [--reply-delay-us N] [--ini PATH/ConfigQkt.ini]\n");
}

bool ParseArgs(int argc, char** argv, TArgs& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        const bool hasValue = i + 1 < argc;
        if (k == "--paced")
            a.Cfg.Paced = true;
        else if (k == "--protected")
            a.Cfg.ReadProtected = true;
        else if (!hasValue)
            return false;
        else if (k == "--root")
            a.Root = argv[++i];
        else if (k == "--units")
            a.Units = std::atoi(argv[++i]);
        else if (k == "--first-com")
            a.FirstCom = std::atoi(argv[++i]);
        else if (k == "--model")
            a.Cfg.Model = argv[++i];
        else if (k == "--version")
            a.Cfg.Version = argv[++i];
        else if (k == "--ini")
            a.Ini = argv[++i];
        else if (k == "--reply-delay-us")
            a.Cfg.ReplyDelayUs = std::atoi(argv[++i]);
        else if (k == "--cycles")
            a.Cfg.AutoCycles = std::atoi(argv[++i]);
        else
            return false;
    }
    return !a.Root.empty() && a.Units >= 1 && a.Units <= 10 && a.FirstCom >= 1;
}

int64_t SteadyNs(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

void PrintLineStats(zqsim::TSimGang& gang) {
    for (int i = 0; i < gang.Count(); ++i) {
        const zqsim::TSimLineStats s = gang.Unit(i).TakeLineStats();
        std::printf("line %d %llu %llu %lld %lld\n", i, static_cast<unsigned long long>(s.BytesIn),
                    static_cast<unsigned long long>(s.BytesOut), static_cast<long long>(SteadyNs(s.FirstIn)),
                    static_cast<long long>(SteadyNs(s.LastOut)));
    }
    std::printf("end\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    TArgs a;
    if (!ParseArgs(argc, argv, a)) {
        Usage();
        return 2;
    }
    // Blocked before any unit thread starts, so that only sigwait below takes them.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    try {
        zqsim::TSimGang gang(a.Root, a.Units, a.FirstCom, a.Cfg);
        for (int i = 0; i < gang.Count(); ++i)
            std::printf("%s -> %s (%s)\n", gang.LinkPath(i).c_str(), gang.Unit(i).SlavePath().c_str(),
                        gang.Unit(i).DeviceText().c_str());
        if (!a.Ini.empty() && !gang.WriteConnectionFile(a.Ini)) {
            std::fprintf(stderr, "zqsim-unit: cannot write %s\n", a.Ini.c_str());
            return 1;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        int sig = 0;
        while (sigwait(&sigs, &sig) == 0 && sig == SIGUSR1)
            PrintLineStats(gang);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zqsim-unit: %s\n", e.what());
        return 1;
    }
    return 0;
}
