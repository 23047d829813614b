#pragma once
// Fault rules of a simulated unit: what goes wrong with the replies to which requests, how often.
#include <cstdint>
#include <mutex>
#include <vector>

#include "SimWire.h"

namespace zqsim {

enum class TSimFault : uint8_t {
    BadCheck,  // the reply's frame check is wrong
    Silence,   // no reply at all
    Result,    // a one-byte reply with the code Param instead of the normal reply
    Split,     // the reply goes out in pieces of Param bytes (default 16) with a pause between
    Merge,     // the reply is held back and goes out in one write with the next one
    Filler,    // Param filler bytes 0xFF (default 5) in front of the reply
    Short,     // the decoded reply is cut to Param bytes (default 5); its check is not renewed
    ShortData, // the reply's payload is cut to Param bytes (default 16); length and check fit it
    HangUp,    // the unit closes its end of the line instead of replying
};

constexpr int FaultForever = -1;

struct TFaultRule {
    TSimReq On;
    TSimFault Fault;
    int Left; // requests still to hit; FaultForever never runs out
    int Param;
    int Skip; // requests of the kind that still pass untouched before the rule hits
};

class TSimFaults {
  public:
    void Add(TSimReq on, TSimFault fault, int times, int param, int skip = 0);
    void Clear();
    // The faults for one request of kind k; every rule that applies uses up one of its times.
    // A request without a reply takes only a hang-up (the other faults wait for a reply).
    std::vector<TFaultRule> Take(TSimReq k, bool replied);

  private:
    std::mutex m_;
    std::vector<TFaultRule> rules_;
};

} // namespace zqsim
