/*
 * Gives calendar time and a millisecond count, either from the system or from a counter moved by
 * hand. The manual clock keeps a base in calendar seconds and the counter value at which it was
 * set, and adds the whole seconds elapsed since. Its two date conversions are inverses and apply
 * no time zone.
 */
#include "platform/clock.h"

#include <ctime>
#include <chrono>

namespace kelpo::platform {

LocalTime RealClock::now() const {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.weekday = tm.tm_wday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    return lt;
}

int64_t RealClock::monotonic_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int year, int month, int day) {
    // The year is counted from March, which puts the leap day last. 1970-01-01 becomes year 1969,
    // era 4, year 369 of the era, day 306: 584388 + 135080 - 719468 = 0.
    int64_t y = year - (month <= 2);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime civil_from_seconds(int64_t seconds) {
    // Rounds down, so that rem is never negative: -1 gives day -1 and 86399, the last second of
    // 1969.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rem = seconds - days * 86400;
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days first; the last day of an era, 146096, would otherwise give year 400
    // instead of 399.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp + (mp < 10 ? 3 : -9);
    LocalTime lt;
    lt.year = static_cast<int>(y + (m <= 2));
    lt.month = static_cast<int>(m);
    lt.day = static_cast<int>(d);
    // Adding 11 keeps the sum positive for days before 1970: day -1 gives 10 % 7 = 3, Wednesday.
    lt.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    lt.hour = static_cast<int>(rem / 3600);
    lt.minute = static_cast<int>(rem / 60 % 60);
    lt.second = static_cast<int>(rem % 60);
    return lt;
}

TestClock::TestClock() { set(1992, 12, 21, 9, 0, 0); }

void TestClock::set(int year, int month, int day, int hour, int minute, int second) {
    base_seconds_ = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    base_ms_ = ms_;
}

LocalTime TestClock::now() const {
    int64_t elapsed = ms_ - base_ms_;
    return civil_from_seconds(base_seconds_ + (elapsed >= 0 ? elapsed / 1000 : 0));
}

}  // namespace kelpo::platform
