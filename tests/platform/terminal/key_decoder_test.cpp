// Terminal input to key codes: bytes, escape sequences of the common terminals, the Alt+digit
// stand-ins, UTF-8, and the terminfo capability names.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "toolkit/keys.h"

namespace kelpo::platform {
namespace {

namespace k = kelpo::keys;

// Runs the bytes through a fresh decoder and collects the keys. expire() settles whatever is still
// pending at the end, as a lone Esc is; without it an unfinished sequence gives nothing here.
// next_key is asked only after has_key, so its 0 for "no key" cannot get into the list.
std::vector<int> decode(std::string_view bytes, bool expire_at_end = true, bool utf8 = true) {
    KeyDecoder d(utf8);
    d.feed(bytes);
    if (expire_at_end) d.expire();
    std::vector<int> keys;
    while (d.has_key()) keys.push_back(d.next_key());
    return keys;
}

// The input is a view with a length because a plain literal ends at its first NUL: the Ctrl-@ row
// has to pass its one byte with an explicit length of 1.
struct Case {
    const char* what;
    std::string_view input;
    std::vector<int> keys;
};

TEST(KeyDecoder, BytesAndSequences) {
    // An octal escape takes three digits at most, so "\0331" is Esc and then '1'. The UTF-8 rows
    // go by way of Unicode: c3 a9 is U+00E9, which code page 437 has at 0x82. In "\xc3z\x80" the
    // c3 opens a two-byte character, z cannot continue it and comes through as itself, and the 80
    // left over has no lead byte and is dropped.
    const Case cases[] = {
        {"plain text", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
        {"Enter as CR and as LF", "\r\n", {k::Enter, k::Enter}},
        {"Backspace as DEL and as BS", "\x7f\x08", {k::Backspace, k::Backspace}},
        {"Tab", "\t", {k::Tab}},
        {"other control characters stay", "\x01\x1a", {1, 26}},
        {"lone Esc", "\033", {k::Esc}},
        {"two Escs", "\033\033", {k::Esc, k::Esc}},
        {"Esc then a letter", "\033x", {k::Esc, 'x'}},
        {"Alt+digit gives F1-F10", "\0331\0335\0330", {k::F1, k::F5, k::F10}},
        {"Alt+Shift+digit gives Shift-F1-F10", "\033!\033%\033(\033)",
         {k::ShiftF1, k::ShiftF5, k::ShiftF9, k::ShiftF10}},
        {"xterm F1-F4 and F5-F10", "\033OP\033OS\033[15~\033[21~", {k::F1, k::F4, k::F5, k::F10}},
        {"xterm Shift-F1 in CSI and SS3 forms", "\033[1;2P\033O1;2P\033O2P",
         {k::ShiftF1, k::ShiftF1, k::ShiftF1}},
        {"xterm Shift-F5 and Shift-F10", "\033[15;2~\033[21;2~", {k::ShiftF5, k::ShiftF10}},
        {"rxvt Shift-F5 and Shift-F10", "\033[28~\033[34~", {k::ShiftF5, k::ShiftF10}},
        {"Linux console F1 and F5", "\033[[A\033[[E", {k::F1, k::F5}},
        {"rxvt/PuTTY F1", "\033[11~", {k::F1}},
        {"Ctrl-PgDn, Ctrl-PgUp (xterm)", "\033[6;5~\033[5;5~", {k::CtrlPgDn, k::CtrlPgUp}},
        {"Ctrl-End, Ctrl-Home (xterm)", "\033[1;5F\033[1;5H", {k::CtrlEnd, k::CtrlHome}},
        {"Ctrl-PgDn, Ctrl-End (rxvt)", "\033[6^\033[8^", {k::CtrlPgDn, k::CtrlEnd}},
        {"Shift-Tab", "\033[Z\033\t", {k::ShiftTab, k::ShiftTab}},
        {"cursor keys, normal and application mode", "\033[A\033OB\033[D\033OC",
         {k::Up, k::Down, k::Left, k::Right}},
        {"Home and End in four forms", "\033[H\033OH\033[1~\033[7~\033[F\033[4~",
         {k::Home, k::Home, k::Home, k::Home, k::End, k::End}},
        {"Ins Del PgUp PgDn", "\033[2~\033[3~\033[5~\033[6~", {k::Ins, k::Del, k::PgUp, k::PgDn}},
        {"Shift with a cursor key is the plain key", "\033[1;2A\033[6;2~", {k::Up, k::PgDn}},
        {"keypad in application mode", "\033Oq\033OM", {'1', k::Enter}},
        {"unknown CSI sequence is swallowed", "\033[99;7~x", {'x'}},
        {"unknown SS3 sequence is swallowed", "\033Oz!", {'!'}},
        {"unknown rxvt $ sequence is swallowed", "\033[9$y", {'y'}},
        {"unknown Linux console form is swallowed", "\033[[Zq", {'q'}},
        {"sequence broken off by a control byte", "\033[1;\r", {k::Enter}},
        {"sequence broken off by Esc", "\033[1\033", {k::Esc}},
        {"Esc [ on its own is Esc and [", "\033[", {k::Esc, '['}},
        {"Esc O on its own is Esc and O", "\033O", {k::Esc, 'O'}},
        {"a cut-off sequence is dropped", "\033[1;2", {}},
        {"keys run together", "a\033[Ab\033", {'a', k::Up, 'b', k::Esc}},
        {"UTF-8 letters and box lines to code page 437", "\xc3\xa9\xe2\x95\x90\xc3\x9c", {0x82, 0xcd, 0x9a}},
        {"a character without a CP437 glyph", "\xe2\x82\xac", {'?'}},
        {"broken UTF-8 is dropped, the next byte kept", "\xc3z\x80", {'z'}},
        {"overlong UTF-8 is dropped", "\xe0\x80\xaf", {}},
        {"cut-off UTF-8 is dropped", "\xe2\x95", {}},
        {"Ctrl-@", std::string_view("\0", 1), {2703}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.input), c.keys) << c.what;
}

TEST(KeyDecoder, WaitsInsideSequences) {
    KeyDecoder d;
    // A sequence may be split between two feeds. ESC [ 1 5 could still become F5, so nothing is
    // given out until the ~ arrives.
    d.feed("\033[15");
    EXPECT_TRUE(d.waiting());
    EXPECT_FALSE(d.has_key());
    d.feed("~");
    EXPECT_FALSE(d.waiting());
    EXPECT_EQ(d.next_key(), k::F5);

    // A bare Esc is told apart from a sequence already begun: after the '[' the decoder still
    // waits, but no longer just after an Esc.
    d.feed("\033");
    EXPECT_TRUE(d.waiting_after_esc());
    d.feed("[");
    EXPECT_FALSE(d.waiting_after_esc());
    EXPECT_TRUE(d.waiting());
}

// The break takes its place among the keys: the ones typed before it are read first (so none of
// them can answer the quit question), the ones typed after it only once it has been taken.
TEST(KeyDecoder, CtrlCIsABreakNotAKey) {
    KeyDecoder d;
    // The literal is in two pieces because b is a hex digit: "\x03b" would be read as one escape.
    d.feed("a\x03" "b");
    EXPECT_FALSE(d.take_break());
    EXPECT_EQ(d.next_key(), 'a');
    EXPECT_FALSE(d.has_key());
    // With the break next in line next_key gives 0 and does not skip ahead to 'b', which stays
    // queued until take_break.
    EXPECT_EQ(d.next_key(), 0);
    EXPECT_TRUE(d.take_break());
    EXPECT_FALSE(d.take_break());
    EXPECT_EQ(d.next_key(), 'b');
    EXPECT_FALSE(d.has_key());
    // Esc at once followed by Ctrl-C: the Esc stays a key, ahead of the break.
    d.feed("\033\x03");
    EXPECT_FALSE(d.take_break());
    EXPECT_EQ(d.next_key(), k::Esc);
    EXPECT_TRUE(d.take_break());
    // F5 and Ctrl-C in one read, then two more breaks before anything was read: F5 first, then
    // one break.
    d.feed("\033[15~\x03\x03y");
    EXPECT_EQ(d.next_key(), k::F5);
    EXPECT_TRUE(d.take_break());
    EXPECT_FALSE(d.take_break());
    EXPECT_EQ(d.next_key(), 'y');
    // A break with nothing ahead of it is due at once.
    d.feed("\x03");
    EXPECT_TRUE(d.take_break());
}

// Ctrl-L asks for the whole screen again, wherever it is typed; it never arrives as a key, and
// the keys around it keep their order.
TEST(KeyDecoder, CtrlLIsARepaintNotAKey) {
    KeyDecoder d;
    EXPECT_FALSE(d.take_repaint());
    d.feed("a\x0c" "b\x0c");
    // Unlike a break, a repaint request does not wait its turn: it can be taken while 'a' and 'b'
    // are both still unread.
    EXPECT_TRUE(d.take_repaint());
    EXPECT_FALSE(d.take_repaint()) << "two at once ask for one repaint";
    EXPECT_EQ(d.next_key(), 'a');
    EXPECT_EQ(d.next_key(), 'b');
    EXPECT_FALSE(d.has_key());
    // Esc followed at once by Ctrl-L: Esc stays a key.
    d.feed("\033\x0c");
    EXPECT_TRUE(d.take_repaint());
    EXPECT_EQ(d.next_key(), k::Esc);
    EXPECT_FALSE(d.has_key());
}

TEST(KeyDecoder, FocusReportsAreNoKeys) {
    KeyDecoder d;
    EXPECT_TRUE(d.focused()) << "a terminal that never reports counts as focused";
    d.feed("a\033[Ob");
    EXPECT_FALSE(d.focused());
    d.feed("\033[I");
    EXPECT_TRUE(d.focused());
    d.feed("\033[O\033[A");
    EXPECT_FALSE(d.focused());
    EXPECT_EQ(d.next_key(), 'a');
    EXPECT_EQ(d.next_key(), 'b');
    EXPECT_EQ(d.next_key(), k::Up);
    EXPECT_FALSE(d.has_key());
}

TEST(KeyDecoder, Latin1WithoutUtf8) {
    // Without UTF-8 each byte is a whole character: 0xe9 is e acute, 0x82 in code page 437, and
    // 0xfc is u umlaut, 0x81.
    EXPECT_EQ(decode("\xe9\xfc", true, false), (std::vector<int>{0x82, 0x81}));
}

TEST(KeyDecoder, BoundTerminalCodes) {
    KeyDecoder d;
    // 0x4000 is above the range of a byte, so a bound code cannot collide with typed input.
    d.bind_code(0x4000, k::CtrlPgDn);
    d.feed(0x4000);
    d.feed(0x4001);  // unbound: nothing
    EXPECT_EQ(d.next_key(), k::CtrlPgDn);
    EXPECT_FALSE(d.has_key());
    EXPECT_TRUE(d.is_bound(0x4000));
    EXPECT_FALSE(d.is_bound(0x4001));
    // A recognised key ends a pending Esc: the Esc comes first.
    d.feed('\033');
    d.feed(0x4000);
    EXPECT_EQ(d.next_key(), k::Esc);
    EXPECT_EQ(d.next_key(), k::CtrlPgDn);
}

TEST(KeySequences, TableIsUnambiguous) {
    std::set<std::string_view> seen;
    for (const KeySequence& s : key_sequences()) {
        // insert reports false for a sequence already in the set. The messages leave out the first
        // byte, the Esc, to stay printable.
        EXPECT_TRUE(seen.insert(s.bytes).second) << "twice: " << s.bytes.substr(1);
        EXPECT_EQ(s.bytes[0], '\033');
        EXPECT_GE(s.bytes.size(), 2u);
        // No sequence may begin another: the decoder could not tell whether to give the key at
        // once or wait for more. Only longer ones are compared, since equal ones are caught by the
        // set.
        for (const KeySequence& t : key_sequences()) {
            if (t.bytes.size() > s.bytes.size()) {
                EXPECT_NE(t.bytes.substr(0, s.bytes.size()), s.bytes)
                    << s.bytes.substr(1) << " is a prefix of " << t.bytes.substr(1);
            }
        }
        // Every entry decodes to its key (nothing shadows it).
        EXPECT_EQ(decode(s.bytes, false), std::vector<int>{s.key}) << s.bytes.substr(1);
    }
}

TEST(KeyCapabilities, XtermAndVt220Numbering) {
    // The two styles count shifted keys from different places. In xterm numbering Shift-F1 is
    // kf13, so kf17 is 17 - 12 = Shift-F5; in vt220 numbering it is kf11, so kf15 is 15 - 10 =
    // Shift-F5. That is why kf11 gives no key in one style and Shift-F1 in the other. In the xterm
    // style Ctrl starts after 24 and Alt after 48. Names that only start like a known one, such as
    // kf1x, give 0.
    struct {
        const char* name;
        FunctionKeyStyle style;
        int key;
    } const cases[] = {
        {"kf1", FunctionKeyStyle::kXterm, k::F1},
        {"kf10", FunctionKeyStyle::kVt220, k::F10},
        {"kf11", FunctionKeyStyle::kXterm, 0},
        {"kf13", FunctionKeyStyle::kXterm, k::ShiftF1},
        {"kf17", FunctionKeyStyle::kXterm, k::ShiftF5},
        {"kf22", FunctionKeyStyle::kXterm, k::ShiftF10},
        {"kf11", FunctionKeyStyle::kVt220, k::ShiftF1},
        {"kf15", FunctionKeyStyle::kVt220, k::ShiftF5},
        {"kf20", FunctionKeyStyle::kVt220, k::ShiftF10},
        {"kf21", FunctionKeyStyle::kVt220, 0},
        {"kf25", FunctionKeyStyle::kXterm, 2794},  // Ctrl-F1
        {"kf49", FunctionKeyStyle::kXterm, 2804},  // Alt-F1
        {"kNXT5", FunctionKeyStyle::kXterm, k::CtrlPgDn},
        {"kPRV5", FunctionKeyStyle::kXterm, k::CtrlPgUp},
        {"kEND5", FunctionKeyStyle::kXterm, k::CtrlEnd},
        {"kHOM5", FunctionKeyStyle::kXterm, k::CtrlHome},
        {"kcbt", FunctionKeyStyle::kXterm, k::ShiftTab},
        {"kbs", FunctionKeyStyle::kXterm, k::Backspace},
        {"kcuu1", FunctionKeyStyle::kXterm, k::Up},
        {"knp", FunctionKeyStyle::kXterm, k::PgDn},
        {"kdch1", FunctionKeyStyle::kXterm, k::Del},
        {"kf", FunctionKeyStyle::kXterm, 0},
        {"kf1x", FunctionKeyStyle::kXterm, 0},
        {"kmous", FunctionKeyStyle::kXterm, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(key_for_capability(c.name, c.style), c.key) << c.name;

    // The style is worked out from the sequence a key sends: xterm's form carries the modifier as
    // a parameter, the 2 in 1;2 standing for Shift.
    EXPECT_EQ(function_key_style("\033[25~"), FunctionKeyStyle::kVt220);  // rxvt, linux
    EXPECT_EQ(function_key_style("\033[1;2P"), FunctionKeyStyle::kXterm);
    EXPECT_EQ(function_key_style(""), FunctionKeyStyle::kXterm);

    // The list has to serve both numberings: kf17 is Shift-F5 in the xterm style, kf20 is
    // Shift-F10 in the vt220 style.
    auto names = key_capability_names();
    for (const char* n : {"kNXT5", "kPRV5", "kEND5", "kHOM5", "kcbt", "kf17", "kf20"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

}  // namespace
}  // namespace kelpo::platform

namespace kelpo::platform {
namespace {

// Mouse reports to events: each step is input fed at a time; the events (or the keys, for what
// is no report) are what the decoder gives for the whole table row.
TEST(KeyDecoder, MouseReports) {
    using K = MouseEvent::Kind;
    // The time is given to the decoder before the bytes are fed, so double clicks depend on the
    // table and not on how fast the test runs.
    struct Step {
        int64_t ms;
        std::string_view bytes;
    };
    // Empty other_keys does not mean unchecked: the row must then give exactly one kMouseKey for
    // each event and no other key.
    struct Row {
        const char* what;
        std::vector<Step> steps;
        std::vector<MouseEvent> events;
        std::vector<int> other_keys = {};
    };
    // Row comes first here, but a report has the column first: ESC [ < 0;10;5 M is click(5, 10).
    auto click = [](int row, int col, int button = 0, bool shift = false) {
        return MouseEvent{K::kClick, row, col, button, shift};
    };
    auto ev = [](K kind, int row, int col) { return MouseEvent{kind, row, col, 0, false}; };
    // In the SGR form the first number is the button: 0 left, 1 middle, 2 right, plus 4 for Shift
    // and 32 for motion, with 64 and 65 for the wheel; a final M is a press, m a release. The old
    // form sends three bytes, each 32 too high: space, * and % are 32, 42 and 37, so button 0,
    // column 10, row 5. There # is 3, a release, and a is 65, wheel down. Presses 300 ms apart
    // make a double click, 401 ms apart do not.
    const Row rows[] = {
        {"a left press, its release no event", {{0, "\x1b[<0;10;5M\x1b[<0;10;5m"}}, {click(5, 10)}},
        {"right and middle buttons", {{0, "\x1b[<2;1;1M\x1b[<1;80;25M"}}, {click(1, 1, 2), click(25, 80, 1)}},
        {"shift with a click", {{0, "\x1b[<4;3;4M"}}, {click(4, 3, 0, true)}},
        {"beyond column 223 (SGR has no limit)", {{0, "\x1b[<0;300;40M"}}, {click(40, 300)}},
        {"two presses on one cell in time: a double click",
         {{1000, "\x1b[<0;7;9M\x1b[<0;7;9m"}, {1300, "\x1b[<0;7;9M\x1b[<0;7;9m"}},
         {click(9, 7), ev(K::kDoubleClick, 9, 7)}},
        {"a third press starts again",
         {{0, "\x1b[<0;7;9M"}, {100, "\x1b[<0;7;9M"}, {200, "\x1b[<0;7;9M"}},
         {click(9, 7), ev(K::kDoubleClick, 9, 7), click(9, 7)}},
        {"too slow", {{0, "\x1b[<0;7;9M"}, {401 + 0, "\x1b[<0;7;9M"}}, {click(9, 7), click(9, 7)}},
        {"another cell", {{0, "\x1b[<0;7;9M"}, {50, "\x1b[<0;8;9M"}}, {click(9, 7), click(9, 8)}},
        {"a right press is no second left one", {{0, "\x1b[<0;7;9M"}, {50, "\x1b[<2;7;9M"}}, {click(9, 7), click(9, 7, 2)}},
        {"wheel steps", {{0, "\x1b[<64;20;10M\x1b[<65;20;10M\x1b[<65;20;10M"}},
         {ev(K::kWheelUp, 10, 20), ev(K::kWheelDown, 10, 20), ev(K::kWheelDown, 10, 20)}},
        {"motion with a button down is no event", {{0, "\x1b[<32;5;5M\x1b[<35;6;5M"}}, {}},
        {"sideways wheel and extra buttons are none", {{0, "\x1b[<66;5;5M\x1b[<128;5;5M"}}, {}},
        {"the old form: press, release, wheel", {{0, "\x1b[M *%\x1b[M#*%\x1b[Ma*%"}},
         {click(5, 10), ev(K::kWheelDown, 5, 10)}},
        {"keys around a report stay", {{0, "a\x1b[<0;2;3Mb\x1b[A"}}, {click(3, 2)}, {'a', kMouseKey, 'b', 2772}},
        {"a broken report is dropped, the byte after it taken", {{0, "\x1b[<0;2xq"}}, {}, {'x', 'q'}},
        {"too many fields: nothing", {{0, "\x1b[<0;2;3;4M"}}, {}},
    };
    for (const Row& row : rows) {
        // A new decoder for each row, so that a press in one row cannot pair up with the first
        // press of the next.
        KeyDecoder d;
        std::vector<MouseEvent> events;
        std::vector<int> keys;
        for (const Step& step : row.steps) {
            d.set_time(step.ms);
            d.feed(step.bytes);
            while (d.has_key()) {
                int key = d.next_key();
                keys.push_back(key);
                // mouse() belongs to the kMouseKey just read, so it is fetched before the next
                // next_key. The wheel row needs this: its three reports arrive in one feed.
                if (key == kMouseKey) events.push_back(d.mouse());
            }
        }
        // Flushes what an unfinished report left behind. Only keys are gathered after this; a
        // mouse report turning up so late would leave the events one short.
        d.expire();
        while (d.has_key()) keys.push_back(d.next_key());
        EXPECT_EQ(events.size(), row.events.size()) << row.what;
        // The size check above does not stop the test, so the loop keeps to the shorter list and
        // never indexes past either end.
        for (size_t i = 0; i < std::min(events.size(), row.events.size()); ++i) {
            EXPECT_EQ(events[i], row.events[i]) << row.what << ", event " << i << ": row " << events[i].row
                                                << " col " << events[i].col << " kind "
                                                << static_cast<int>(events[i].kind);
        }
        if (!row.other_keys.empty()) {
            EXPECT_EQ(keys, row.other_keys) << row.what;
        } else {
            EXPECT_EQ(keys, std::vector<int>(row.events.size(), kMouseKey)) << row.what;
        }
    }
}

}  // namespace
}  // namespace kelpo::platform
