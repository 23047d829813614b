#pragma once
// Sleeps and the time of day, with a seam for tests (a fixed clock, virtual sleeps).
#include <cstdint>
#include <string>

namespace platform {

struct TLocalDateTime {
    int Year, Month, Day;      // 1-based month and day
    int Hour, Minute, Second;  // 24-hour clock
    int Millisecond;
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual TLocalDateTime Now() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

// The installed clock; the real one unless a test installed another.
IClock& Clock();
// nullptr restores the real clock.
void SetClock(IClock* clock);

inline TLocalDateTime Now() { return Clock().Now(); }
inline void SleepMs(uint32_t ms) { Clock().Sleep(ms); }

// The time of day in the system's long time format ("hh:nn:ss", 24-hour, leading zeros).
std::string LongTimeString(const TLocalDateTime& t);
inline std::string TimeOfDayText() { return LongTimeString(Now()); }

// A clock for tests: Now() returns the set time; Sleep advances it without waiting.
class TFixedClock : public IClock {
public:
    explicit TFixedClock(TLocalDateTime t) : t_(t) {}
    TLocalDateTime Now() override { return t_; }
    void Sleep(uint32_t ms) override { slept_ += ms; }
    void Set(TLocalDateTime t) { t_ = t; }
    uint64_t SleptMs() const { return slept_; }

private:
    TLocalDateTime t_;
    uint64_t slept_ = 0;
};

} // namespace platform
