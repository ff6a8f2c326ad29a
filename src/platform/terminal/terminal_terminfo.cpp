#include "platform/terminal/terminal_terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cstdlib>

#include "platform/terminal/terminal_colors.h"

#include <term.h>  // last: it defines macros with common names

namespace kelpo::platform::terminfo {
namespace {

bool valid_string(const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1) && *s; }

}  // namespace

const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return valid_string(s) ? s : nullptr;
}

bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

std::string choose_terminal_type(const char* term, int fd) {
    std::string type = term ? term : (std::getenv("TERM") ? std::getenv("TERM") : "");
    if (type.empty()) return type;
    const char* no_color = std::getenv("NO_COLOR");
    if ((no_color && *no_color) || colorterm_colors(std::getenv("COLORTERM")) < 16) return type;
    auto colors_of = [fd](const std::string& t) {
        int err = 0;
        if (setupterm(const_cast<char*>(t.c_str()), fd, &err) != OK) return -1;
        int n = tigetnum(const_cast<char*>("colors"));
        del_curterm(cur_term);
        return n;
    };
    int own = colors_of(type);
    if (own < 0 || own >= 16 || type.find("256color") != std::string::npos) return type;
    std::string sibling = type + "-256color";
    return colors_of(sibling) >= 16 ? sibling : type;
}

}  // namespace kelpo::platform::terminfo
