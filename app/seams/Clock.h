// The time the model, the flows and the receipts use, so that tests fix it.
#pragma once

#include <cstdint>

namespace vantrel {

// A calendar time as the program's records hold it (all fields UTC unless a
// caller says otherwise).
struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;

    bool operator==(const SystemTime&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // The current UTC time.
    virtual SystemTime NowUtc() const = 0;
    // The current local time.
    virtual SystemTime NowLocal() const = 0;
};

// The process-wide clock: the system's unless a test installed another.
const Clock& GetClock();
// Installs `clock` (not owned; null restores the system clock) and returns
// the previous one.
const Clock* SetClock(const Clock* clock);

// A clock that always answers the time it was set to (for tests).
class FixedClock final : public Clock {
public:
    explicit FixedClock(SystemTime utc, SystemTime local) : utc_(utc), local_(local) {}
    explicit FixedClock(SystemTime time) : utc_(time), local_(time) {}
    SystemTime NowUtc() const override { return utc_; }
    SystemTime NowLocal() const override { return local_; }
    void Set(SystemTime time) { utc_ = local_ = time; }

private:
    SystemTime utc_;
    SystemTime local_;
};

}  // namespace vantrel
