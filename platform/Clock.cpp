/*
 * Supplies the process-wide clock: by default a real clock that reads local time and sleeps the
 * thread, which SetClock can swap for another, plus the hh:mm:ss formatter.
 */
#include "Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace platform {

namespace {
class TRealClock : public IClock {
public:
    TLocalDateTime Now() override {
        using namespace std::chrono;
        auto now = system_clock::now();
        std::time_t tt = system_clock::to_time_t(now);
        std::tm tm{};
        localtime_r(&tt, &tm);
        // Milliseconds within the current second, taken from the same time point as tt.
        int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

TRealClock g_real;
IClock* g_clock = &g_real;
} // namespace

IClock& Clock() { return *g_clock; }
void SetClock(IClock* clock) { g_clock = clock ? clock : &g_real; }

std::string LongTimeString(const TLocalDateTime& t) {
    char buf[16];
    // Each field is reduced modulo 100 to keep the text within buf; 9:05:07 gives 09:05:07.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.Hour % 100, t.Minute % 100, t.Second % 100);
    return buf;
}

} // namespace platform
