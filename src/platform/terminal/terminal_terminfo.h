// Terminfo look-ups that the terminal console's drawing and its key reading share: the
// capabilities the console uses, kept as one table (name, kind, what each is for), read into one
// Capabilities record. They read the terminal set up last (curses' current screen, or setupterm).
#pragma once

#include <string>

namespace kelpo::platform::terminfo {

// What the current terminal has of the capability table. A string is null where the terminal
// has none, a number -1.
struct Capabilities {
    // Cursor movement, erasing and the cursor's look.
    const char *cup = nullptr, *cuf = nullptr, *hpa = nullptr, *el = nullptr, *ed = nullptr, *ech = nullptr,
               *clear = nullptr, *civis = nullptr, *cnorm = nullptr, *cvvis = nullptr, *smam = nullptr,
               *rmam = nullptr, *rep = nullptr;  // rep: (character, count)
    // Colours and video attributes.
    const char *setaf = nullptr, *setab = nullptr, *op = nullptr, *sgr0 = nullptr, *sgr = nullptr,
               *bold = nullptr, *blink = nullptr, *rev = nullptr;
    // What a handler writes to give the terminal back without curses: keypad mode off, the
    // alternate screen left.
    const char *rmkx = nullptr, *rmcup = nullptr;
    // What the keyboard and the mouse send.
    const char *kf13 = nullptr, *kmous = nullptr;
    bool am = false, xenl = false, msgr = false, bce = false;
    int colors = -1;
};

// Reads every capability of the table from the current terminal.
Capabilities read_capabilities();

// The string capability name of the current terminal; null when it has none. For the key
// capabilities, which the key decoder's own table names.
const char* capability(const char* name);

// The terminal type to open: term (null: TERM), or its 256-colour sibling when COLORTERM promises
// more colours than that type's entry has and the sibling exists. Sets up and frees terminals on
// fd to find out.
std::string choose_terminal_type(const char* term, int fd);

}  // namespace kelpo::platform::terminfo
