#pragma once
// The simulated units in a process of their own (the zqsim-unit tool), so that the program's CPU
// time is the benchmark's process alone. The units stand in for hardware, whose timing no load on
// the PC spoils: where the bench may, it runs their threads real-time (SimRtPriority), else at a
// higher priority (SimNice) than the program and any other load.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct TLineFigures {
    uint64_t BytesIn = 0, BytesOut = 0;
    int64_t FirstInNs = 0, LastOutNs = 0; // steady clock
};

class TSimProcess {
  public:
    // Starts `units` units on root/dev/COM1.. and waits until they are ready; ini names them.
    TSimProcess(const std::string& root, const std::string& ini, int units, bool paced);
    ~TSimProcess();
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    // What went over every unit's line since the last call (or the start).
    std::vector<TLineFigures> TakeLineFigures();

    static constexpr int SimRtPriority = 10; // SCHED_FIFO where allowed
    static constexpr int SimNice = -10;      // else this, where allowed

  private:
    std::string ReadLine();
    void RaisePriority();
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};
