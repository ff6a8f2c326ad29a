/*
 * Builds the second key-bar line once at program start and wires a new session's panes to their
 * statistics and screen columns.
 */
#include "panes/session.h"

namespace kelpo::panes {

const std::string FunctionKeyLines::kSecondLine = [] {
    std::string s = "24,c:F9=Tree;F10=Drive;";
    const char* items[] = {"F5=NetBios", "F6=Sort", "F7=UnMark", "F8=Del", "F9=Copy", "F10=Move"};
    for (size_t i = 0; i < 6; ++i) {
        // The mark goes before each item and the semicolon only between items, so the line ends in
        // "F10=Move".
        s += kShiftMark;
        s += items[i];
        if (i < 5) s += ';';
    }
    return s;
}();

Session::Session(toolkit::Ui& u, platform::DosFs& f, const Flavour& fl) : ui(u), fs(f), flavour(fl) {
    fkey_lines = {FunctionKeyLines::kLongLine, FunctionKeyLines::kSecondLine};
    // These point into this same object, so a copied session would share them; copying is deleted.
    pane1.stats = &stats1;
    pane2.stats = &stats2;
    constexpr const layout::DualPaneColumns& kRight = layout::kDualPane2;
    pane2.list_left = kRight.list_left;
    pane2.list_right = kRight.list_right;
    pane2.marker_left = kRight.marker_left;
    pane2.marker_right = kRight.marker_right;
    pane2.mark_col = kRight.mark;
    pane2.name_col = kRight.name;
    pane2.size_col = kRight.size;
    pane2.dirs_count_col = kRight.dirs.count_col();
    pane2.files_count_col = kRight.files.count_col();
}

}  // namespace kelpo::panes
