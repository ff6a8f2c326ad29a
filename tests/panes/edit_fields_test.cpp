// In-place editing of name, date, time and attributes, and the date and time texts.
#include "actions/actions_fixture.h"
#include "panes/edit_fields.h"
#include "panes/pane_display.h"
#include "toolkit/file_stamp.h"
#include "toolkit/keys.h"

namespace kelpo::testing {
namespace {

// Tests typed changes to a file's name, stamp and attributes, and the texts used for them. The
// small helpers turn the parsers' success flag and output value into one result that fits a single
// comparison. EditFields creates OLD.TXT, gives it a known stamp, loads pane 1 and keeps a pointer
// to its entry; each test queues keys and then calls one field editor with that entry. An edit has
// two results that must agree, the entry in memory and the file on disk, so several tests read the
// stamp or attributes back through dosfs. The key that ended the edit is left in session.last_key.
std::string date_display(uint16_t d) { return panes::pane_date_text(d); }
std::string time_display(uint16_t t) { return panes::pane_time_text(t); }
// The packed value, or 0 / -1 when the text names no date / time.
uint16_t parse_date_text(std::string_view text) {
    // Zero can stand for failure because month and day are at least 1, so no real date packs to 0.
    uint16_t packed = 0;
    return toolkit::parse_date_text(text, packed) ? packed : 0;
}
// Midnight packs to 0, so failure needs a value outside uint16_t; hence the int result and -1.
int parse_time_text(std::string_view text) {
    uint16_t packed = 0;
    return toolkit::parse_time_text(text, packed) ? packed : -1;
}

constexpr uint16_t pack_date(int y, int m, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d); }
// Seconds are stored in units of two: 58 becomes 29, and an odd second is rounded down.
constexpr uint16_t pack_time(int h, int m, int s = 0) { return static_cast<uint16_t>((h << 11) | (m << 5) | (s / 2)); }

TEST(StampTexts, DisplayForms) {
    EXPECT_EQ(date_display(pack_date(1991, 12, 24)), "12/24/91");
    EXPECT_EQ(date_display(pack_date(2003, 1, 2)), "01/02/03");
    EXPECT_EQ(time_display(pack_time(12, 30)), "12:30am");  // half past noon
    EXPECT_EQ(time_display(pack_time(0, 15)), "00:15am");
    EXPECT_EQ(time_display(pack_time(13, 5)), "01:05pm");
    EXPECT_EQ(time_display(pack_time(23, 59, 58)), "11:59pm");
}

TEST(StampTexts, TypedTextsReadBack) {
    struct DateCase {
        const char* text;
        uint16_t packed;
    };
    // Two-digit years below 80 belong to the 2000s, so 24 is 2024. A three-digit year counts from
    // 1900, making 100 the year 2000, and four digits are taken as they stand. February 29 is
    // accepted for 1992 and refused for 1991, which is no leap year.
    const DateCase dates[] = {
        {"01/02/91", pack_date(1991, 1, 2)},
        {"12/31/99", pack_date(1999, 12, 31)},
        {"01/01/:3", pack_date(2003, 1, 1)},  // '0' + decades since 1900
        {"01/01/2010", pack_date(2010, 1, 1)},
        {"01/01/100", pack_date(2000, 1, 1)},
        {"06/15/24", pack_date(2024, 6, 15)},
        {"02/29/92", pack_date(1992, 2, 29)},
        {"02/29/91", 0},
        {"13/01/91", 0},
        {"ab/cd/ef", 0},
        {"01/02/", 0},
    };
    for (const auto& c : dates) EXPECT_EQ(parse_date_text(c.text), c.packed) << c.text;
    // The shown year has two digits, so only a hundred years can be read back. 1980 and 2079 are
    // the two ends: 80 reads as 1980 and 79 as 2079.
    for (uint16_t d : {pack_date(1980, 1, 1), pack_date(1995, 7, 4), pack_date(2009, 11, 30), pack_date(2079, 12, 31)})
        EXPECT_EQ(parse_date_text(date_display(d)), d) << date_display(d);

    EXPECT_EQ(parse_time_text("12:30am"), pack_time(12, 30));
    EXPECT_EQ(parse_time_text("01:05pm"), pack_time(13, 5));
    EXPECT_EQ(parse_time_text("01:05PM"), pack_time(13, 5));
    // Blanks may stand in for leading zeros.
    EXPECT_EQ(parse_time_text(" 9: 5"), pack_time(9, 5));
    // Hour 12 stays 12 with either suffix; pm adds 12 only to smaller hours, as in 01:05pm, which
    // gives 13:05.
    EXPECT_EQ(parse_time_text("12:30pm"), pack_time(12, 30));
    EXPECT_EQ(parse_time_text("10:75am"), -1);
    EXPECT_EQ(parse_time_text("xx:yy"), -1);
    // Hour 0 shows as 00 and hour 12 as 12, so no two hours share a text and each one reads back
    // unchanged.
    for (int h = 0; h < 24; ++h) EXPECT_EQ(parse_time_text(time_display(pack_time(h, 7))), pack_time(h, 7)) << h;
}

struct EditFields : ActionsFixture {
    EditFields() {
        write_file(src("OLD.TXT"), "old");
        // A stamp of its own (1999-01-01 08:10 UTC), not the clock's: a typed time equal to the
        // shown one changes nothing, so a test that typed the current minute would see no change.
        using std::chrono::system_clock;
        // The file clock may count from another epoch than the system clock. The age is therefore
        // measured on the system clock and taken off the file clock's own present time.
        auto since = system_clock::now() - system_clock::from_time_t(915178200);
        fs::last_write_time(src("OLD.TXT"), fs::file_time_type::clock::now() - since);
        // Loading comes after the stamp is set, because the entry takes its date and time from the
        // directory as it is read.
        load(session.pane1);
        // The pane's list owns the entry, so this pointer holds only as long as the list is not
        // loaded again.
        e = entry(session.pane1, "OLD.TXT");
        // Row 8 is the first list row; the screen checks below look for the attribute labels
        // there.
        session.pane1.cursor_row = 8;
    }
    panes::FileEntry* e = nullptr;
};

TEST_F(EditFields, RenamingToLowerCaseKeepsTheTypedName) {
    console.push_text("new.txt");
    console.push_key(keys::Enter);
    panes::name_field(session, e);
    EXPECT_EQ(e->name, "new.txt");
    EXPECT_EQ(session.last_key, keys::Enter);
    EXPECT_EQ(read_file(src("new.txt")), "old");
    EXPECT_FALSE(fs::exists(src("OLD.TXT")));
}

TEST_F(EditFields, RenameNeverReplacesAnotherFile) {
    write_file(src("TAKEN.TXT"), "taken");
    console.push_text("TAKEN.TXT");
    console.push_key(keys::CtrlEnd);
    console.push_key(keys::Tab);
    panes::name_field(session, e);
    // A failed rename must leave the entry's name as well as both files unchanged, or the pane
    // would show a name that is not on the disk.
    EXPECT_EQ(e->name, "OLD.TXT");
    EXPECT_EQ(read_file(src("TAKEN.TXT")), "taken");
    EXPECT_EQ(read_file(src("OLD.TXT")), "old");
    EXPECT_NE(console.video().row_text(22).find("Error during rename"), std::string::npos);
}

TEST_F(EditFields, RenameRefusesNamesThatLeaveTheDirectory) {
    // The backslash would turn the rename into a move to the parent directory, so the name is
    // refused.
    console.push_text("..\\OUT.TXT");
    console.push_key(keys::Enter);
    panes::name_field(session, e);
    EXPECT_EQ(e->name, "OLD.TXT");
    EXPECT_TRUE(fs::exists(src("OLD.TXT")));
}

TEST_F(EditFields, DateTypedAsMonthDayYearSetsTheDateAndKeepsTheTime) {
    uint16_t time_before = e->time;
    console.push_text("01/02/91");  // filling the field ends the edit
    panes::date_field(session, e);
    EXPECT_EQ(e->date, pack_date(1991, 1, 2));
    uint16_t d = 0, t = 0;
    // Reading the stamp back from the file shows that the edit reached the disk and not just the
    // entry in the pane.
    ASSERT_EQ(dosfs.get_stamp("C:\\SRC\\OLD.TXT", d, t), platform::DosResult::ok);
    EXPECT_EQ(d, pack_date(1991, 1, 2));
    EXPECT_EQ(t, time_before);
}

TEST_F(EditFields, TimeTypedWithPmSetsTheAfternoonTime) {
    // The seven characters fill the field, so no Enter is needed; pm makes 3 into 15.
    console.push_text("03:45pm");
    panes::time_field(session, e);
    EXPECT_EQ(e->time, pack_time(15, 45));
    uint16_t d = 0, t = 0;
    dosfs.get_stamp("C:\\SRC\\OLD.TXT", d, t);
    EXPECT_EQ(t, pack_time(15, 45));
}

TEST_F(EditFields, PlusAndMinusSwitchAttributesAndMoveOn) {
    // RDO (field 6): + sets read-only and shows RDO, - clears it and shows blanks.
    console.push_key('+');
    panes::attr_field(session, e, 6);
    // The editor reports Tab although + was typed, so the caller moves on to the next field as if
    // the user had pressed it.
    EXPECT_EQ(session.last_key, keys::Tab);
    EXPECT_TRUE(e->attr & platform::kAttrReadOnly);
    uint8_t a = 0;
    dosfs.get_attributes("C:\\SRC\\OLD.TXT", a);
    EXPECT_TRUE(a & platform::kAttrReadOnly);
    // Each label takes four columns with its blank: field 6 starts at 51, so field 9 starts at 51
    // + 3 * 4 = 63.
    EXPECT_EQ(console.video().text_at(8, 51, 3), "RDO");

    console.push_key('-');
    panes::attr_field(session, e, 6);
    EXPECT_EQ(session.last_key, keys::Tab);
    EXPECT_FALSE(e->attr & platform::kAttrReadOnly);
    dosfs.get_attributes("C:\\SRC\\OLD.TXT", a);
    EXPECT_FALSE(a & platform::kAttrReadOnly);
    EXPECT_EQ(console.video().text_at(8, 51, 3), "   ");

    // ARC (field 9) is on: another key leaves it and is handed on.
    ASSERT_TRUE(e->attr & platform::kAttrArchive);
    console.push_key(keys::Down);
    panes::attr_field(session, e, 9);
    EXPECT_EQ(session.last_key, keys::Down);
    EXPECT_TRUE(e->attr & platform::kAttrArchive);
    EXPECT_EQ(console.video().text_at(8, 63, 3), "ARC");
}

TEST_F(EditFields, HelpWindowsOpenNearTheCursor) {
    console.push_key(keys::F1);
    console.push_key(keys::Esc);  // closes the help
    panes::attr_field(session, e, 7);
    // Below the cursor in the upper half: the first line on row 8 + 1 + 2, column 8.
    std::stringstream help(screen_at_key(1));
    std::string row;
    // Eleven reads leave screen row 11 in the string.
    for (int r = 1; r <= 11; ++r) std::getline(help, row);
    // Column 8 is offset 7 in the string, and the help line is 47 characters long.
    EXPECT_EQ(row.substr(7, 47), "The DOS file attributes may be turned on or off");
}

}  // namespace
}  // namespace kelpo::testing
