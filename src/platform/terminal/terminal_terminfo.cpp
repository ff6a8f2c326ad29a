/*
 * Reads terminfo through one table and picks a terminal type by trying entries out. Each row of
 * the table pairs a capability name with a pointer to its field in Capabilities, so a single loop
 * in read_capabilities fills the whole record, strings going through capability and flags and
 * numbers straight to curses. The look-ups keep no state here: they depend on curses' current
 * terminal, which has to be set up before them. choose_terminal_type does that itself for each
 * type it tries, and uses the same loop to learn the colour count.
 */
#include "platform/terminal/terminal_terminfo.h"

// Has to stand before curses.h, which looks at it when it declares its wide-character functions.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cstddef>
#include <cstdlib>
#include <variant>

#include "platform/terminal/terminal_colors.h"

#include <term.h>  // last: it defines macros with common names

namespace kelpo::platform::terminfo {
namespace {

// The order matters: each value is also the index of its alternative in Entry's field, so kFlag
// (1) goes with the bool pointer.
enum class Kind { kString, kFlag, kNumber };

// One capability: its terminfo name, its kind, where it goes in Capabilities (a field of the
// kind's type, in the order of Kind) and what the console does with it.
struct Entry {
    const char* name;
    Kind kind;
    std::variant<const char* Capabilities::*, bool Capabilities::*, int Capabilities::*> field;
    const char* purpose;
};

// A field of Capabilities without a row here keeps its default, as if the terminal lacked the
// capability.
constexpr Entry kTable[] = {
    {"cup", Kind::kString, &Capabilities::cup, "moves the cursor to a cell; a terminal without it cannot show the screen"},
    {"cuf", Kind::kString, &Capabilities::cuf, "moves the cursor right by n columns, where shorter than cup"},
    {"hpa", Kind::kString, &Capabilities::hpa, "moves the cursor to a column of its row, where shorter than cup"},
    {"el", Kind::kString, &Capabilities::el, "erases a row beyond the grid's 80 columns"},
    {"ed", Kind::kString, &Capabilities::ed, "erases the rows below the grid; the too-small notice's clear without clear"},
    {"ech", Kind::kString, &Capabilities::ech, "erases a long run of equal blanks (with bce)"},
    {"clear", Kind::kString, &Capabilities::clear, "clears the window for the too-small notice"},
    {"civis", Kind::kString, &Capabilities::civis, "hides the cursor"},
    {"cnorm", Kind::kString, &Capabilities::cnorm, "shows the cursor as usual"},
    {"cvvis", Kind::kString, &Capabilities::cvvis, "shows the cursor very visible, after cnorm: insert mode's block"},
    {"smam", Kind::kString, &Capabilities::smam, "automatic margins on again after the bottom-right cell"},
    {"rmam", Kind::kString, &Capabilities::rmam, "automatic margins off, to write the bottom-right cell"},
    {"rep", Kind::kString, &Capabilities::rep, "repeats a glyph n times: one run of equal cells"},
    {"setaf", Kind::kString, &Capabilities::setaf, "sets the foreground colour (with setab, colours at all)"},
    {"setab", Kind::kString, &Capabilities::setab, "sets the background colour"},
    {"op", Kind::kString, &Capabilities::op, "the terminal's own colours again"},
    {"sgr0", Kind::kString, &Capabilities::sgr0, "every video attribute off"},
    {"sgr", Kind::kString, &Capabilities::sgr, "sets bold, blink and reverse at once"},
    {"bold", Kind::kString, &Capabilities::bold, "bold on: a bright foreground where there are fewer than 16 colours"},
    {"blink", Kind::kString, &Capabilities::blink, "blink on: a bright background where there are fewer than 16 colours"},
    {"rev", Kind::kString, &Capabilities::rev, "reverse video on: a light background on a monochrome terminal"},
    {"rmkx", Kind::kString, &Capabilities::rmkx, "keypad mode off: the terminal given back from a stop or fatal signal"},
    {"rmcup", Kind::kString, &Capabilities::rmcup, "leaves the alternate screen: the terminal given back from a stop or fatal signal"},
    {"kf13", Kind::kString, &Capabilities::kf13, "shifted F1: tells VT220 function keys from xterm's"},
    {"kmous", Kind::kString, &Capabilities::kmous, "the start of a mouse report: the terminal reports the mouse"},
    {"am", Kind::kFlag, &Capabilities::am, "automatic margins: writing the last column moves to the next row"},
    {"xenl", Kind::kFlag, &Capabilities::xenl, "that wrap waits for the next glyph"},
    {"msgr", Kind::kFlag, &Capabilities::msgr, "the cursor may move with video attributes on"},
    {"bce", Kind::kFlag, &Capabilities::bce, "erasing fills in the current background colour"},
    {"colors", Kind::kNumber, &Capabilities::colors, "how many colours the terminal shows: the colour mode"},
};

// Checks types only: two string rows with their fields swapped would still pass.
constexpr bool kinds_match_fields() {
    for (const Entry& e : kTable)
        if (e.field.index() != static_cast<size_t>(e.kind)) return false;
    return true;
}
static_assert(kinds_match_fields(), "each capability's field has the type of its kind");

// tigetstr answers null for an absent capability and -1 for a name that is no string capability,
// so both are ruled out before *s is read. An empty string counts as absent too.
bool valid_string(const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1) && *s; }

}  // namespace

Capabilities read_capabilities() {
    Capabilities caps;
    for (const Entry& e : kTable) {
        char* name = const_cast<char*>(e.name);
        switch (e.kind) {
        case Kind::kString: caps.*std::get<0>(e.field) = capability(e.name); break;
        // tigetflag gives -1 for a name that is no flag, which must not read as true.
        case Kind::kFlag: caps.*std::get<1>(e.field) = tigetflag(name) > 0; break;
        case Kind::kNumber: caps.*std::get<2>(e.field) = tigetnum(name); break;
        }
    }
    return caps;
}

// The string belongs to the terminal's entry, so it must not be used after del_curterm has freed
// that terminal.
const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return valid_string(s) ? s : nullptr;
}

std::string choose_terminal_type(const char* term, int fd) {
    std::string type = term ? term : (std::getenv("TERM") ? std::getenv("TERM") : "");
    if (type.empty()) return type;
    // NO_COLOR counts only when it is not empty. Either condition settles the type before any
    // terminal is set up.
    const char* no_color = std::getenv("NO_COLOR");
    if ((no_color && *no_color) || colorterm_colors(std::getenv("COLORTERM")) < 16) return type;
    auto colors_of = [fd](const std::string& t) {
        int err = 0;
        // With err passed, a failed setupterm returns instead of printing a message and ending the
        // program.
        if (setupterm(const_cast<char*>(t.c_str()), fd, &err) != OK) return -1;
        // The number is copied out before the terminal is freed; the record's strings would not
        // outlive it.
        int n = read_capabilities().colors;
        del_curterm(cur_term);
        return n;
    };
    int own = colors_of(type);
    // A negative count means a failed set-up or an entry without colours, and such a type is kept.
    if (own < 0 || own >= 16 || type.find("256color") != std::string::npos) return type;
    std::string sibling = type + "-256color";
    // An 8-colour xterm becomes xterm-256color if that entry has 16 colours or more; a missing
    // sibling yields -1 and leaves xterm.
    return colors_of(sibling) >= 16 ? sibling : type;
}

}  // namespace kelpo::platform::terminfo
