// Packed DOS dates and times of host times, with the clamping to 1980..2107.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/dosfs/dosfs.h"

using namespace kelpo::platform;

namespace {

// Goes through mktime, so expected values follow the time zone of the machine and the tests hold
// in any zone.
int64_t local(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value makes mktime work out itself whether summer time applies on that date; 0
    // would shift summer dates by an hour.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Fields are not checked, so a test can build impossible dates such as month 0. 1 January 1980
// gives 1 << 5 | 1 = 33.
uint16_t packed_date(int year, int month, int day) { return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day); }
// Seconds are stored in twos: 45 / 2 = 22, which reads back as 44.
uint16_t packed_time(int hour, int minute, int second) { return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2)); }

}  // namespace

TEST(DosTime, PacksLocalTimeAndClampsTheEnds) {
    struct Case { int64_t t; uint16_t date, time; } cases[] = {
        {local(1991, 1, 2, 12, 30, 45), packed_date(1991, 1, 2), packed_time(12, 30, 44)},
        {local(2000, 2, 29, 23, 59, 59), packed_date(2000, 2, 29), packed_time(23, 59, 58)},
        {local(1980, 1, 1, 0, 0, 0), 33, 0},
        {local(1979, 12, 31, 23, 59, 59), 33, 0},
        {0, 33, 0},
        {-100000000000ll, 33, 0},
        {local(2107, 12, 31, 23, 59, 59), 0xFF9F, 0xBF7D},
        {local(2108, 1, 1, 0, 0, 0), 0xFF9F, 0xBF7D},
        {4000000000000ll, 0xFF9F, 0xBF7D},
    };
    for (const Case& c : cases) {
        // Date 0 is never an expected result, so a call that leaves it unset fails.
        uint16_t date = 0, time = 0;
        pack_dos_time(c.t, date, time);
        EXPECT_EQ(date, c.date) << c.t;
        EXPECT_EQ(time, c.time) << c.t;
    }
}

TEST(DosTime, UnpacksToLocalTimeAndBringsFieldsIntoRange) {
    EXPECT_EQ(unpack_dos_time(packed_date(1991, 1, 2), packed_time(12, 30, 44)), local(1991, 1, 2, 12, 30, 44));
    // Month 0, day 31 of February, hour 31: the nearest possible moment, never another month.
    EXPECT_EQ(unpack_dos_time(packed_date(1991, 0, 5), 0), local(1991, 1, 5, 0, 0, 0));
    EXPECT_EQ(unpack_dos_time(packed_date(1991, 2, 31), 0), local(1991, 2, 28, 0, 0, 0));
    EXPECT_EQ(unpack_dos_time(packed_date(1992, 2, 31), 0), local(1992, 2, 29, 0, 0, 0));
    // 0xFFFF holds hour 31, minute 63 and second 62; each is lowered on its own, to 23:59:58,
    // while day 0 rises to 1.
    EXPECT_EQ(unpack_dos_time(packed_date(1991, 3, 0), 0xFFFF), local(1991, 3, 1, 23, 59, 58));
    uint16_t d = 0, t = 0;
    // The last stamp that can be packed must survive the way there and back.
    pack_dos_time(unpack_dos_time(0xFF9F, 0xBF7D), d, t);
    EXPECT_EQ(d, 0xFF9F);
    EXPECT_EQ(t, 0xBF7D);
}
