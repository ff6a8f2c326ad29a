/*
 * Checks the text helpers as plain functions: each call gets literal input, and its result is
 * compared with a literal string or match code. The number formatters treat a narrow field
 * differently: one overruns it, the other scales the value or fills the field with stars.
 * Wildcards and paths follow DOS conventions, with 8.3 names, drive letters and backslashes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/ascii.h"
#include "toolkit/text.h"

using namespace kelpo::toolkit;

TEST(FormatThousands, CommasFromTheRightAndRightAligned) {
    struct Case {
        int width;
        const char* digits;
        const char* expected;
    } cases[] = {
        {5, "123", "  123"},
        {5, "1234", "1,234"},
        {13, "1234567", "    1,234,567"},
        {13, "4294967295", "4,294,967,295"},
        {3, "0", "  0"},
        {4, "", "    "},
        {2, "123456", "123,456"},  // the caller sizes the field; nothing is cut
    };
    for (const Case& c : cases) EXPECT_EQ(format_thousands(c.width, c.digits), c.expected) << c.digits;
}

// Units are steps of 1024, and the first one whose text fits, commas included, is used. 5000000000
// / 1024 is 4882812.5, which rounds up to 4,882,813K. The largest value must round up to 16E, so
// adding half a unit to it in 64 bits would overflow. If even E is too wide the field is filled
// with stars, and width 0 means no limit.
TEST(FormatFigure, ScalesOnlyWhatDoesNotFitAndNeverExceedsTheField) {
    struct Case {
        uint64_t value;
        int width;
        bool thousands;
        const char* expected;
    } cases[] = {
        {1234567, 11, true, "  1,234,567"},
        {4294967295u, 13, true, "4,294,967,295"},
        {5000000000ull, 12, true, "  4,882,813K"},  // 13 characters would not fit
        {5000000000ull, 8, true, "  4,768M"},
        {5000000000ull, 5, true, "   5G"},         // to the nearest unit
        {1023, 3, true, " 1K"},
        {123456, 5, false, " 121K"},
        {123456, 6, false, "123456"},
        {UINT64_MAX, 11, true, "16,777,216T"},
        {UINT64_MAX, 4, true, " 16E"},
        {UINT64_MAX, 2, true, "**"},
        {42, 0, true, "42"},
    };
    for (const Case& c : cases) {
        std::string s = format_figure(c.value, c.width, c.thousands);
        EXPECT_EQ(s, c.expected) << c.value << " in " << c.width;
        if (c.width > 0) {
            EXPECT_EQ(static_cast<int>(s.size()), c.width);
        }
    }
}

// 0 is a match and 1 is none. Name and mask are each compared as an 8 and a 3 character part
// padded with blanks. So "*.C" wants two blanks after the C and refuses CPP, while in "*.C*" the
// second star covers its own place and the blank after it, and CPP passes.
TEST(MatchWildcard, FixedFormRules) {
    struct Case {
        const char* name;
        const char* mask;
        int expected;
    } cases[] = {
        {"README.TXT", "*.*", 0},
        {"README", "*.*", 0},      // no extension still matches "*.*"
        {"README", "*", 0},
        {"README.TXT", "*", 1},    // a lone '*' wants no extension
        {"README.TXT", "*.TXT", 0},
        {"README.TXT", "*.txt", 1},  // case matters
        {"A.TXT", "A?.TXT", 0},    // '?' also matches the blank after a shorter part
        {"AB.TXT", "A?.TXT", 0},
        {"ABC.TXT", "A?.TXT", 1},
        {"FOO.C", "*.C", 0},
        {"FOO.CPP", "*.C", 1},     // a one-letter mask extension wants a one-letter extension
        {"FOO.CPP", "*.C*", 0},
        {"FOO.CPP", "F*.CP?", 0},
        {"FOO.CPP", "FOO.CPP", 0},
        {"FOO.CPP", "FOO.CP", 1},
        {"FOO", "FOO.", 0},
        {"AXB.TXT", "A*B.TXT", 0},  // '*' covers only itself and the blanks after it
        {"AXYB.TXT", "A*B.TXT", 1},
        {"LONGNAMES.TXT", "LONGNAME.TXT", 0},  // parts are cut to 8.3
        {"X.MARKDOWN", "*.MAR", 0},
        {"", "*.*", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_wildcard(c.name, c.mask), c.expected) << c.name << " vs " << c.mask;
}

// Blanks at the end of either part are dropped before joining. A bare "C:" gets no backslash,
// because "C:FOO.TXT" is relative to the drive's current directory and "C:\FOO.TXT" is in its
// root. A name that is empty, blank or just a backslash leaves the directory as it was.
TEST(JoinPath, OneBackslashBetween) {
    struct Case {
        const char* dir;
        const char* name;
        const char* expected;
    } cases[] = {
        {"C:\\DOS", "FOO.TXT", "C:\\DOS\\FOO.TXT"},
        {"C:\\", "FOO.TXT", "C:\\FOO.TXT"},
        {"C:", "FOO.TXT", "C:FOO.TXT"},
        {"", "FOO.TXT", "FOO.TXT"},
        {"C:\\DOS", "\\FOO.TXT", "C:\\DOS\\FOO.TXT"},
        {"C:\\DOS   ", "FOO.TXT   ", "C:\\DOS\\FOO.TXT"},
        {"C:\\DOS", "", "C:\\DOS"},
        {"C:\\DOS", "   ", "C:\\DOS"},
        {"C:\\DOS", "\\", "C:\\DOS"},
    };
    for (const Case& c : cases) EXPECT_EQ(join_path(c.dir, c.name), c.expected) << c.dir << " + " << c.name;
}

TEST(StringHelpers, TrimSqueezeUpperPad) {
    EXPECT_EQ(trim_right("  ab  "), "  ab");
    EXPECT_EQ(trim_left("  ab  "), "ab  ");
    EXPECT_EQ(trim_right("   "), "");
    EXPECT_EQ(squeeze_blanks(" 071 blank_time = 2 "), "071blank_time=2");
    // Only the letters a to z change; bytes above 127 pass through.
    EXPECT_EQ(kelpo::platform::upper_ascii("abc.Txt\x81"), "ABC.TXT\x81");
    EXPECT_EQ(pad_right("abc", 5), "abc  ");
    // Text that is too long is cut, so the result has exactly the width asked for.
    EXPECT_EQ(pad_right("abcdef", 3), "abc");
}
