// Packed DOS dates and times of host times: local time, 2-second steps, clamped to the years
// 1980 to 2107 that the packed form can hold.
#include <time.h>

#include <algorithm>

#include "platform/dosfs/dosfs.h"

namespace kelpo::platform {
namespace {

constexpr uint16_t kFirstDate = pack_dos_date(1980, 1, 1);
constexpr uint16_t kLastDate = pack_dos_date(2107, 12, 31);
constexpr uint16_t kLastTime = pack_dos_clock(23, 59, 58);

}  // namespace

void pack_dos_time(int64_t unix_seconds, uint16_t& date, uint16_t& time) {
    time_t t = static_cast<time_t>(unix_seconds);
    struct tm tm {};
    if (localtime_r(&t, &tm) == nullptr) {  // beyond what the C library can convert
        date = unix_seconds < 0 ? kFirstDate : kLastDate;
        time = unix_seconds < 0 ? 0 : kLastTime;
        return;
    }
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        date = kFirstDate;
        time = 0;
        return;
    }
    if (year > 2107) {
        date = kLastDate;
        time = kLastTime;
        return;
    }
    date = pack_dos_date(year, tm.tm_mon + 1, tm.tm_mday);
    time = pack_dos_clock(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59));
}

int64_t unpack_dos_time(uint16_t date, uint16_t time) {
    struct tm tm {};
    tm.tm_year = 1980 + (date >> 9) - 1900;
    int month = std::clamp((date >> 5) & 15, 1, 12);
    tm.tm_mon = month - 1;
    tm.tm_mday = std::clamp(date & 31, 1, days_in_month(1980 + (date >> 9), month));
    tm.tm_hour = std::min(time >> 11, 23);
    tm.tm_min = std::min((time >> 5) & 63, 59);
    tm.tm_sec = std::min((time & 31) * 2, 58);
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

}  // namespace kelpo::platform
