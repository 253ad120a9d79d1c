/*
 * Takes the system's time of day, turns it into a calendar record in UTC or local time, and lets
 * an installed clock stand in for the system one.
 */
#include "app/seams/Clock.h"

#include <sys/time.h>

#include <ctime>

#include "app/seams/Installed.h"

namespace vantrel {
namespace {

// Shifts the C library's bases, years since 1900 and months from 0: tm_year 124 and tm_mon 0
// become 2024 and 1. Microseconds are cut, not rounded, so 999999 gives 999.
SystemTime FromTm(const std::tm& tm, long micros) {
    SystemTime t;
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.day = static_cast<uint16_t>(tm.tm_mday);
    t.hour = static_cast<uint16_t>(tm.tm_hour);
    t.minute = static_cast<uint16_t>(tm.tm_min);
    t.second = static_cast<uint16_t>(tm.tm_sec);
    t.milliseconds = static_cast<uint16_t>(micros / 1000);
    return t;
}

class SystemClock final : public Clock {
public:
    SystemTime NowUtc() const override { return Now(false); }
    SystemTime NowLocal() const override { return Now(true); }

private:
    static SystemTime Now(bool local) {
        // One reading supplies both seconds and microseconds, so the milliseconds belong to the
        // same second.
        timeval tv{};
        gettimeofday(&tv, nullptr);
        std::tm tm{};
        const time_t seconds = tv.tv_sec;
        if (local) {
            localtime_r(&seconds, &tm);
        } else {
            gmtime_r(&seconds, &tm);
        }
        return FromTm(tm, tv.tv_usec);
    }
};

const SystemClock g_system;
CInstalled<const Clock> g_clock;

}  // namespace

const Clock& GetClock() {
    return g_clock.Get() != nullptr ? *g_clock.Get() : g_system;
}

const Clock* SetClock(const Clock* clock) {
    return g_clock.Set(clock);
}

}  // namespace vantrel
