#include "panes/session.h"

namespace kelpo::panes {

const std::string FunctionKeyLines::kSecondLine = [] {
    std::string s = "24,c:F9=Tree;F10=Drive;";
    const char* items[] = {"F5=NetBios", "F6=Sort", "F7=UnMark", "F8=Del", "F9=Copy", "F10=Move"};
    for (size_t i = 0; i < 6; ++i) {
        s += kShiftMark;
        s += items[i];
        if (i < 5) s += ';';
    }
    return s;
}();

Session::Session(toolkit::Ui& u, platform::DosFs& f, const Flavour& fl) : ui(u), fs(f), flavour(fl) {
    fkey_lines = {FunctionKeyLines::kLongLine, FunctionKeyLines::kSecondLine};
    pane1.stats = &stats1;
    pane2.stats = &stats2;
    pane2.list_left = 35;
    pane2.list_right = 65;
    pane2.marker_left = 34;
    pane2.marker_right = 66;
    pane2.mark_col = 36;
    pane2.name_col = 38;
    pane2.size_col = 51;
    pane2.dirs_count_col = 38;
    pane2.files_count_col = 53;
}

}  // namespace kelpo::panes
