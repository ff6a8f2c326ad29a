/*
 * Checks edit_field() by queueing keys on the headless console before the call. The call returns
 * the key that ended the edit and leaves the text, padded with blanks to the field's length, in
 * the caller's string. A break queued between keys runs break_handler, which lets a test see the
 * field half edited. A script must contain a key that ends the edit, because nothing else will.
 * The insert mode belongs to ui.editor and outlasts a call, so it can carry over from one edit to
 * the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/headless_console.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

using namespace kelpo;
using namespace kelpo::toolkit;

namespace {

struct EditorFixture : ::testing::Test {
    platform::TestClock clock;
    platform::HeadlessConsole con{&clock};
    Ui ui{con, clock};
    std::vector<std::string> snapshots;  // the field's row, taken at each push_break()

    EditorFixture() {
        // Twelve columns are more than the fields shown in the snapshots take up, so the blanks
        // behind a field are checked too.
        ui.break_handler = [this] { snapshots.push_back(con.video().text_at(5, 10, 12)); };
    }
    // The namespace keys has the same name, but keys::Enter still works inside the tests, because
    // a name before :: is looked up among namespaces and types only.
    void keys(std::initializer_list<int> ks) { con.push_keys(ks); }
    // Edits a field at row 5, column 10 in white on blue.
    int edit(char type, int length, std::string& text, int flags = 0, int start_offset = 0) {
        return ui.editor.edit_field(type, length, text, flags, 5, 10, 15, 1, start_offset);
    }
};

}  // namespace

TEST_F(EditorFixture, OneCharacterFieldEndsOnTakenCharactersAndOtherExtendedKeys) {
    struct Case {
        std::vector<int> script;
        int expected;
        const char* text;
    } cases[] = {
        {{'x'}, 120, "x"},
        {{keys::F1}, keys::F1, " "},
        {{keys::Up}, keys::Up, " "},
        {{keys::ShiftF5}, keys::ShiftF5, " "},
        {{keys::Enter}, 13, " "},
        {{keys::Esc}, 27, " "},
        {{keys::Tab}, 9, " "},
        {{keys::Right}, keys::Right, " "},  // a blank typed at the end fills the field
        // These move or edit but do not end the edit: the following 'z' does.
        {{keys::Left, 'z'}, 'z', "z"},
        {{keys::Home, 'z'}, 'z', "z"},
        {{keys::Del, 'z'}, 'z', "z"},
        {{keys::Backspace, 'z'}, 'z', "z"},
        {{keys::End, 'z'}, 'z', "z"},
        {{keys::CtrlHome, 'z'}, 'z', "z"},
        {{keys::CtrlEnd, 'z'}, 'z', "z"},
        {{keys::Ins, keys::Ins, 'z'}, 'z', "z"},
        {{3, 1}, 3, "\x03"},  // control characters are taken in an 'A' field
    };
    // In the last case 3 ends the edit and 1 stays in the queue, so the rest of a script is read
    // away before the next case. The case with two Ins switches insert mode on and off again and
    // leaves it as it was.
    for (const Case& c : cases) {
        for (int k : c.script) con.push_key(k);
        std::string text;
        EXPECT_EQ(edit('A', 1, text), c.expected) << c.script.front();
        EXPECT_EQ(text, c.text) << c.script.front();
        while (!con.script_empty()) con.read_key();
    }
}

TEST_F(EditorFixture, UpperCaseFlagConvertsTextAndResult) {
    keys({'y'});
    std::string text;
    // The flag applies to the returned key as well as to the text: 'y' is 121 and comes back as
    // 89, 'Y'.
    EXPECT_EQ(edit('A', 1, text, kFieldUpper), 89);
    EXPECT_EQ(text, "Y");
    keys({'a', 'b', '1', keys::Enter});
    text = "";
    EXPECT_EQ(edit('A', 8, text, kFieldUpper), 13);
    EXPECT_EQ(text, "AB1     ");
}

TEST_F(EditorFixture, NumericFieldIgnoresEverythingButNumberCharacters) {
    // Characters are judged one by one, not as a number: the letters and the blank are dropped,
    // while "1.-+9" is accepted as it stands.
    keys({'a', '1', 'x', '.', '-', '+', ' ', '9', keys::Right, keys::Enter});
    std::string text;
    EXPECT_EQ(edit('N', 8, text), 13);
    EXPECT_EQ(text, "1.-+9   ");  // Right at the end adds no blank in an 'N' field
    // The dropped 'q' does not count as filling the one-column field, so the edit goes on until
    // Esc and the text stays.
    keys({'q', keys::Esc});
    text = "5";
    EXPECT_EQ(edit('N', 1, text), 27);
    EXPECT_EQ(text, "5");
}

TEST_F(EditorFixture, EditingKeys) {
    // The cursor starts at offset 0 and typing overwrites, so a case that works at the end of the
    // text begins with End. For "right past the end types a blank", End goes to offset 2, Right
    // puts a blank there and 'C' lands at 3, giving "AB C". In the last case the blanks are cut to
    // one, End stops at offset 1 and 'x' follows it.
    struct Case {
        const char* name;
        const char* entry;
        int length;
        std::vector<int> script;  // Enter follows
        const char* result;
    } cases[] = {
        {"backspace at offset 0", "ABC", 5, {keys::Backspace}, "ABC  "},
        {"backspace", "ABC", 5, {keys::End, keys::Backspace}, "AB   "},
        {"backspace in the middle", "ABCD", 5, {keys::Right, keys::Right, keys::Backspace}, "ACD  "},
        {"del at the end", "ABC", 5, {keys::End, keys::Del}, "ABC  "},
        {"del closes up", "ABCD", 6, {keys::Right, keys::Del}, "ACD   "},
        {"overwrite", "ABCD", 6, {'x', 'y'}, "xyCD  "},
        {"typing extends", "AB", 6, {keys::End, 'C'}, "ABC   "},
        {"trailing blanks dropped", "AB   ", 6, {keys::End, 'C'}, "ABC   "},
        {"right past the end types a blank", "AB", 6, {keys::End, keys::Right, 'C'}, "AB C  "},
        {"left stops at 0", "AB", 4, {keys::Left, keys::Left, 'x'}, "xB  "},
        {"home", "ABC", 4, {keys::End, keys::Home, 'x'}, "xBC "},
        {"ctrl-end cuts at the cursor", "ABCDEF", 8, {keys::Right, keys::Right, keys::CtrlEnd}, "AB      "},
        {"ctrl-home restores the entry text", "HELLO", 10,
         {'X', 'Y', keys::End, keys::Backspace, keys::CtrlHome, keys::Right}, "HELLO     "},
        {"insert", "ABC", 6, {keys::Right, keys::Ins, 'x', 'y'}, "AxyBC "},
        {"insert into a full field drops the last character", "ABC", 3, {keys::Ins, 'x', keys::Ins}, "xAB"},
        {"a text of blanks keeps one blank", "    ", 4, {keys::End, 'x'}, " x  "},
    };
    for (const Case& c : cases) {
        for (int k : c.script) con.push_key(k);
        con.push_key(keys::Enter);
        std::string text = c.entry;
        EXPECT_EQ(edit('A', c.length, text), 13) << c.name;
        EXPECT_EQ(text, c.result) << c.name;
        // The "insert" case leaves the mode on; without this reset the Ins of the case after it
        // would switch it off and 'x' would overwrite the 'A'.
        ui.editor.insert_mode = false;
    }
}

TEST_F(EditorFixture, TypingIntoTheLastPositionEndsButEndNeverDoes) {
    // No Enter is queued: 'c' fills the third and last column, and that alone ends the edit.
    keys({'a', 'b', 'c'});
    std::string text;
    EXPECT_EQ(edit('A', 3, text), 'c');
    EXPECT_EQ(text, "abc");

    // Neither End leaves the last column, so 'Z' overwrites the 'C' there and then ends the edit.
    keys({keys::End, keys::End, 'Z'});  // End rests on the last character of a full field
    text = "ABC";
    EXPECT_EQ(edit('A', 3, text), 'Z');
    EXPECT_EQ(text, "ABZ");

    // The first two steps go from offset 0 to 2, and the third would leave the field.
    keys({keys::Right, keys::Right, keys::Right});  // moving off the last position ends too
    text = "ABC";
    EXPECT_EQ(edit('A', 3, text), keys::Right);
}

TEST_F(EditorFixture, FieldShowsUnderscoresAfterTheTextAndTheResultAtTheEnd) {
    con.push_break();
    // Right moves to offset 1 and Del takes out the 'B'. The cursor stays there, so CtrlEnd later
    // cuts everything after the 'A'.
    keys({keys::Right, keys::Del});
    con.push_break();
    keys({keys::CtrlEnd});
    con.push_break();
    keys({keys::Enter});
    std::string text = "ABCD";
    edit('A', 6, text);
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0], "ABCD__      ");
    EXPECT_EQ(snapshots[1], "ACD___      ");
    EXPECT_EQ(snapshots[2], "A_____      ");
    EXPECT_EQ(con.video().text_at(5, 10, 6), "A     ");
    EXPECT_EQ(con.video().at(5, 10).attr, make_attribute(15, 1));
    EXPECT_EQ(con.video().cursor_row, 5);
    // The cursor stays at offset 1 of the field that starts in column 10.
    EXPECT_EQ(con.video().cursor_col, 11);
}

TEST_F(EditorFixture, HiddenFieldShowsUnderscoresWhileTypingAndBlanksAfter) {
    keys({'s', 'e', 'c'});
    con.push_break();
    keys({keys::Enter});
    std::string text;
    edit('A', 8, text, kFieldHidden);
    ASSERT_EQ(snapshots.size(), 1u);
    // All eight columns look alike, so neither the text nor its length shows, while the string
    // still receives "sec".
    EXPECT_EQ(snapshots[0], "________    ");
    EXPECT_EQ(con.video().text_at(5, 10, 8), "        ");
    EXPECT_EQ(text, "sec     ");
}

TEST_F(EditorFixture, InsertModeShowsABlockCursorAndCarriesOver) {
    ui.screen.set_cursor_shape(6, 7);
    std::vector<int> shapes;
    // Replaces the fixture's handler, since here the top line of the cursor is wanted and not the
    // text.
    ui.break_handler = [&] { shapes.push_back(con.video().cursor_start); };
    keys({keys::Ins});
    con.push_break();
    keys({keys::Ins});
    con.push_break();
    // The third Ins turns the mode on again just before the end, so this edit restores the cursor
    // shape but leaves insert_mode set for the next one.
    keys({keys::Ins, keys::Enter});
    std::string text = "AB";
    edit('A', 4, text);
    EXPECT_EQ(shapes, (std::vector<int>{0, 6}));
    EXPECT_TRUE(ui.editor.insert_mode);
    EXPECT_EQ(con.video().cursor_start, 6);  // the saved shape comes back at the end
    EXPECT_EQ(con.video().cursor_end, 7);

    shapes.clear();
    con.push_break();
    keys({'x', keys::Enter});
    text = "AB";
    edit('A', 4, text);
    EXPECT_EQ(shapes, (std::vector<int>{0}));
    EXPECT_EQ(text, "xAB ");
}

TEST_F(EditorFixture, StartOffsetKeepsBlanksBelowItAndPlacesTheCursor) {
    keys({'x', keys::Enter});
    // Trailing blanks are normally dropped, which would leave "cmd". The start offset of 4 keeps
    // the blank at offset 3, so 'x' is typed after it.
    std::string text = "cmd     ";
    edit('A', 10, text, 0, 4);
    EXPECT_EQ(text, "cmd x     ");
}

TEST_F(EditorFixture, OddArgumentsStayInsideTheField) {
    keys({keys::Enter});
    std::string text = "ABCDEFGH";  // longer than the field
    edit('A', 5, text);
    EXPECT_EQ(text, "ABCDE");

    keys({'x'});
    text = "";
    // Offset 40 becomes 2 in a field of three columns. The two columns before it are filled with
    // blanks, and typing in the last one ends the edit.
    EXPECT_EQ(edit('A', 3, text, 0, 40), 'x');  // beyond the field: the cursor starts on its last column
    EXPECT_EQ(text, "  x");

    keys({'q'});
    text = "";
    EXPECT_EQ(edit('A', 0, text), 'q');  // a field is at least one column
    EXPECT_EQ(text, "q");
}
