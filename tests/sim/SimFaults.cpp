/*
 * Keeps a mutex-guarded list of fault rules: Add appends a rule and Take consumes rules per
 * request. A rule matches one kind or Any, lets Skip matching requests pass, and then hits until
 * its count reaches zero and it is removed.
 */
#include "SimFaults.h"

#include <algorithm>

namespace zqsim {

void TSimFaults::Add(TSimReq on, TSimFault fault, int times, int param, int skip) {
    if (times == 0) return;
    std::lock_guard<std::mutex> g(m_);
    rules_.push_back({on, fault, times, param, skip});
}

void TSimFaults::Clear() {
    std::lock_guard<std::mutex> g(m_);
    rules_.clear();
}

std::vector<TFaultRule> TSimFaults::Take(TSimReq k, bool replied) {
    std::lock_guard<std::mutex> g(m_);
    std::vector<TFaultRule> hit;
    for (auto& r : rules_) {
        if ((r.On != k && r.On != TSimReq::Any) || (!replied && r.Fault != TSimFault::HangUp)) continue;
        if (r.Skip > 0) {
            --r.Skip;
            continue;
        }
        hit.push_back(r);
        // FaultForever (-1) is never decremented, so the sweep below never removes it.
        if (r.Left > 0) --r.Left;
    }
    rules_.erase(
        std::remove_if(rules_.begin(), rules_.end(), [](const TFaultRule& r) { return r.Left == 0; }),
        rules_.end());
    return hit;
}

} // namespace zqsim
