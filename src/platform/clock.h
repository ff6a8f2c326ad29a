// The system clock as the program sees it: local calendar time and a monotonic millisecond count.
#pragma once

#include <cstdint>

namespace kelpo::platform {

struct LocalTime {
    int year = 1980;   // full year
    int month = 1;     // 1-12
    int day = 1;       // 1-31
    int weekday = 2;   // 0 Sunday
    int hour = 0, minute = 0, second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
    virtual int64_t monotonic_ms() const = 0;
};

class RealClock : public Clock {
public:
    LocalTime now() const override;
    int64_t monotonic_ms() const override;
};

// A clock that stands still until the test advances it; now() follows the advanced time.
class TestClock : public Clock {
public:
    TestClock();
    // Sets the calendar time; the monotonic count goes on from where it was.
    void set(int year, int month, int day, int hour, int minute, int second);
    void advance_ms(int64_t ms) { ms_ += ms; }
    LocalTime now() const override;
    int64_t monotonic_ms() const override { return ms_; }

private:
    int64_t base_seconds_ = 0;  // calendar seconds since 1970 at ms_ == base_ms_
    int64_t base_ms_ = 0;
    int64_t ms_ = 0;
};

// Calendar helpers shared by the clocks.
int64_t days_from_civil(int year, int month, int day);
LocalTime civil_from_seconds(int64_t seconds);

}  // namespace kelpo::platform
