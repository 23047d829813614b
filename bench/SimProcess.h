#pragma once
// The simulated units in a process of their own (the zqsim-unit tool), so that the program's CPU
// time is the benchmark's process alone.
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

  private:
    std::string ReadLine();
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};
