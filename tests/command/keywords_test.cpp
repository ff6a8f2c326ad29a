// The keyword look-up, the argument of a line, the attribute flags of CHMOD, and the shell's
// quoting and word splitting.
#include <gtest/gtest.h>

#include "command/internal_commands.h"
#include "command/keywords.h"
#include "command/shell_words.h"

namespace kelpo::command {
namespace {

// Tests the text functions behind the command line on their own, with no session, screen or disk.
// Tables pair an input with the exact result: a line with its keyword code, a line with its
// argument or flags, a value with its quoted form, and a parameter text with its words. Quoting
// and splitting are separate functions: one protects a value for a shell, the other breaks up text
// without running a shell. The value -1 stands for a line that is not a command.
TEST(Keywords, LookUpNeedsTheWholeKeywordFollowedByABlankOrTheEnd) {
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"CD", kCd},          {"CD \\DOS", kCd},      {"cd ..", kCd},          {"ChDir sub", kCd},
        {"CD..", -1},         {"CD\\DOS", -1},        {"COPYX", -1},           {"COPY A.TXT", kCopy},
        {"CO A.TXT", kCopy},  {"COPYSUB *.*", kCopySub}, {"CS", kCopySub},     {"RMSUB X", kRemoveSub},
        {"RS", kRemoveSub},   {"RD X", kRemoveSub},   {"rmdir x", kRemoveSub}, {"MOVESUB", kMoveSub},
        {"TOUCH *.C", kTouch}, {"UNENC *.*", kUnencrypt}, {"unsqueeze", kUnsqueeze}, {"VER", kVer},
        {"DOS", kDos},        {"dos", kDos},          {"", -1},                {" CD", -1},
        {"ls -l", -1},        {"MKDIR A\\B", kMd},    {"ERASE *.BAK", kErase}, {"\x01\x02\x03", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(look_up_command(c.line), c.code) << c.line;
}

TEST(Keywords, TheArgumentIsEverythingAfterTheFirstBlank) {
    EXPECT_EQ(command_argument("DEL *.BAK"), "*.BAK");
    EXPECT_EQ(command_argument("CHMOD *.BAK +R -A"), "*.BAK +R -A");
    EXPECT_EQ(command_argument("CD"), "");
    EXPECT_EQ(command_argument("CD "), "");
    // Taken as one name: blanks inside kept, around it dropped, double quotes gone.
    EXPECT_EQ(one_name("  Long Directory Name  "), "Long Directory Name");
    EXPECT_EQ(one_name("\"My Files\"\\Notes"), "My Files\\Notes");
    // The quotes go as well as the blanks, so a quoted blank does not survive as a name.
    EXPECT_EQ(one_name(" \" \" "), "");
}

TEST(AttributeFlags, FlagsAreCollectedAndTheLineEndsBeforeTheFirst) {
    // In the unquoted A-B.TXT the '-' opens the flag -B, the line is cut to CHMOD A, and .TXT ends
    // up in neither result. A '+' with nothing after it is still collected.
    struct Case {
        std::string line, left;
        std::vector<std::string> flags;
    } cases[] = {
        {"CHMOD *.BAK +R -A", "CHMOD *.BAK ", {"+R", "-A"}},
        {"CH *.* +h", "CH *.* ", {"+h"}},
        {"CHMOD A-B.TXT +R", "CHMOD A", {"-B", "+R"}},  // a '-' in the pattern is a flag too
        {"CHMOD *.*", "CHMOD *.*", {}},
        {"CHMOD *.* +", "CHMOD *.* ", {"+"}},
        {"CHMOD \"A-B.TXT\" +R", "CHMOD \"A-B.TXT\" ", {"+R"}},  // quotes keep a name whole
    };
    for (Case& c : cases) {
        std::vector<std::string> list = {"+Y"};  // the previous list goes
        // The function shortens the line in place, so it works on a copy and c.line stays whole
        // for the failure message.
        std::string line = c.line;
        parse_attribute_flags(line, list);
        EXPECT_EQ(line, c.left) << c.line;
        EXPECT_EQ(list, c.flags) << c.line;
    }
}

TEST(ShellWords, OnlyValuesWithCharactersTheShellTreatsSpeciallyAreQuoted) {
    // A single quote cannot stand inside single quotes, so it's is written as 'it', an escaped
    // quote and 's', which the shell joins into one word. An empty value stays empty without
    // quotes and therefore makes no word by itself.
    struct Case {
        const char* value;
        const char* quoted;
    } cases[] = {
        {"README.TXT", "README.TXT"},
        {"/home/ann/notes-1.md", "/home/ann/notes-1.md"},
        {"", ""},
        {"A$B.TXT", "'A$B.TXT'"},
        {"my file", "'my file'"},
        {"it's", "'it'\\''s'"},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        {"a;b|c&d", "'a;b|c&d'"},
        {"C:\\DOCS", "'C:\\DOCS'"},
        {"*.txt", "'*.txt'"},
        {"~", "'~'"},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_for_shell(c.value), c.quoted) << c.value;
}

TEST(ShellWords, ParametersAreSplitAsAShellSplitsThemWithoutExpanding) {
    // Quotes group text and do not end a word: a'b c'd is the single word ab cd. An empty pair of
    // quotes gives one empty word while empty text gives none, and a quote left open runs to the
    // end.
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  one   two ", {"one", "two"}},
        {"one \"two three\" 'a$b'", {"one", "two three", "a$b"}},
        {"\"say \\\"hi\\\"\" \\ x", {"say \"hi\"", " x"}},
        {"$HOME *.txt `id`", {"$HOME", "*.txt", "`id`"}},
        {"''", {""}},
        {"'open", {"open"}},
        {"a'b c'd", {"ab cd"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_shell_words(c.text), c.words) << c.text;
}

}  // namespace
}  // namespace kelpo::command
