// Setting a file's date and time from the texts the panes show, and drive_path.
#include "toolkit/file_stamp.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

using namespace kelpo;
using platform::DosResult;

namespace {

// Compares the two text parsers and set_file_stamp with DOS packed words, which two small helpers
// build from plain numbers: the year since 1980, month and day in one word, hour and minute in the
// other. The parser tests are tables of texts and results. The stamp test works on one file in a
// temporary tree, and its calls are a chain: each starts from the stamp the call before it left,
// so their order matters. The last test asks for a drive's current directory.
uint16_t pd(int year, int month, int day) { return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day); }
uint16_t pt(int hour, int minute) { return static_cast<uint16_t>((hour << 11) | (minute << 5)); }

}  // namespace

TEST(FileStampTexts, DatesReadAsThePanesShowThem) {
    // Years below 80 fall in the 2000s, so 79 gives 2079 and 80 gives 1980; three digits count
    // from 1900, so 124 gives 2024. The tens may be a character past '9': ':' counts as 10, so
    // ":5" is 105, or 2005. 208 would be 2108, beyond the 2107 that seven year bits can hold.
    struct Case { const char* text; bool ok; uint16_t packed; } cases[] = {
        {"01/02/91", true, pd(1991, 1, 2)},  {"12/24/80", true, pd(1980, 12, 24)},
        {"01/01/100", true, pd(2000, 1, 1)}, {"01/01/00", true, pd(2000, 1, 1)},
        {"03/05/79", true, pd(2079, 3, 5)},  {"06/15/124", true, pd(2024, 6, 15)},
        {"01/01/:5", true, pd(2005, 1, 1)},  {"01/01/<4", true, pd(2024, 1, 1)},  // the panes' form
        {" 1/ 2/91", true, pd(1991, 1, 2)},  {"02/29/92", true, pd(1992, 2, 29)},
        {"02/29/91", false, 0},              {"13/01/91", false, 0},  {"00/10/91", false, 0},
        {"01/32/91", false, 0},              {"ab/cd/ef", false, 0},  {"01/02", false, 0},
        {"01/01/208", false, 0},             {"01/01/1991", true, pd(1991, 1, 1)},
    };
    for (const Case& c : cases) {
        uint16_t packed = 0;
        EXPECT_EQ(toolkit::parse_date_text(c.text, packed), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(packed, c.packed) << c.text;
        }
    }
}

TEST(FileStampTexts, TimesReadAsThePanesShowThem) {
    // "pm" adds 12 except to hour 12, so 01:05pm is 13:05 and 12:30pm stays 12:30. "am" changes
    // nothing, which is why 23:00am is accepted as 23:00.
    struct Case { const char* text; bool ok; uint16_t packed; } cases[] = {
        {"12:30am", true, pt(12, 30)},  // the panes show noon to 12:59 with "am"
        {"12:30pm", true, pt(12, 30)},  // and the usual form means the same, never hour 24
        {"00:15am", true, pt(0, 15)},   {"01:05pm", true, pt(13, 5)},  {"11:59PM", true, pt(23, 59)},
        {"09:07am", true, pt(9, 7)},    {"23:00am", true, pt(23, 0)},  {" 9:05pm", true, pt(21, 5)},
        {"24:00am", false, 0},          {"10:60am", false, 0},         {"xx:yyam", false, 0},
        {"10", false, 0},
    };
    for (const Case& c : cases) {
        uint16_t packed = 0;
        EXPECT_EQ(toolkit::parse_time_text(c.text, packed), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(packed, c.packed) << c.text;
        }
    }
}

TEST(FileStamp, SetsTheFileAndKeepsTheOtherPart) {
    kelpo::testing::TempTree t;
    t.file("a.txt");
    platform::DosFs fs({{'C', t.root()}}, t.root());
    ASSERT_EQ(fs.set_stamp("C:\\A.TXT", pd(1995, 5, 6), pt(7, 8)), DosResult::ok);

    uint16_t date = 0, time = 0;
    EXPECT_EQ(toolkit::set_file_stamp(fs, "C:\\A.TXT", "01/02/91", "", date, time), DosResult::ok);
    EXPECT_EQ(date, pd(1991, 1, 2));
    EXPECT_EQ(time, pt(7, 8));
    uint16_t fd = 0, ft = 0;
    ASSERT_EQ(fs.get_stamp("C:\\A.TXT", fd, ft), DosResult::ok);
    EXPECT_EQ(fd, pd(1991, 1, 2));
    EXPECT_EQ(ft, pt(7, 8));

    // Cleared so that the date checked below must come from the file and not from what the last
    // call returned.
    date = time = 0;
    EXPECT_EQ(toolkit::set_file_stamp(fs, "C:\\A.TXT", "", "12:30pm", date, time), DosResult::ok);
    EXPECT_EQ(date, pd(1991, 1, 2));
    EXPECT_EQ(time, pt(12, 30));

    // Midnight is a time like any other, not "keep the file's time".
    date = time = 0;
    EXPECT_EQ(toolkit::set_file_stamp(fs, "C:\\A.TXT", "01/01/100", "00:00am", date, time), DosResult::ok);
    ASSERT_EQ(fs.get_stamp("C:\\A.TXT", fd, ft), DosResult::ok);
    EXPECT_EQ(fd, pd(2000, 1, 1));
    // Midnight packs to 0, the same value that means "nothing passed in", so the text has to
    // decide.
    EXPECT_EQ(ft, 0);

    // Values passed in stand for an empty text.
    date = pd(1999, 9, 9);
    time = pt(9, 9);
    EXPECT_EQ(toolkit::set_file_stamp(fs, "C:\\A.TXT", "", "", date, time), DosResult::ok);
    ASSERT_EQ(fs.get_stamp("C:\\A.TXT", fd, ft), DosResult::ok);
    EXPECT_EQ(fd, pd(1999, 9, 9));
    EXPECT_EQ(ft, pt(9, 9));

    // An impossible text leaves its part alone; the other part is still set.
    date = time = 0;
    EXPECT_EQ(toolkit::set_file_stamp(fs, "C:\\A.TXT", "13/45/91", "10:00am", date, time), DosResult::invalid_data);
    EXPECT_EQ(date, pd(1999, 9, 9));
    EXPECT_EQ(time, pt(10, 0));

    EXPECT_EQ(toolkit::set_file_stamp(fs, "C:\\NONE.TXT", "01/02/91", "", date, time), DosResult::file_not_found);
}

TEST(FileStamp, DrivePath) {
    kelpo::testing::TempTree t;
    t.dir("sub");
    platform::DosFs fs({{'C', t.root()}}, t.path("sub"));
    std::string out;
    EXPECT_EQ(toolkit::drive_path(fs, 3, out), DosResult::ok);
    EXPECT_EQ(out, "C:\\SUB");
    EXPECT_EQ(toolkit::drive_path(fs, 4, out), DosResult::invalid_drive);
    // The text is filled in even when the drive is unknown.
    EXPECT_EQ(out, "D:\\");
}
