// The main screen's fixed parts, drawn from tables of (row, column, text, colour slots).
#include "panes/main_screen.h"

#include <string>

#include "panes/drives.h"
#include "panes/pane_display.h"
#include "toolkit/function_key_bar.h"
#include "toolkit/text.h"

namespace kelpo::panes {

using namespace config;

namespace {

constexpr const char* kMakerNotice = "(c) 1992 Quillmark";

std::string rep(int n, uint8_t ch) { return std::string(static_cast<size_t>(n), static_cast<char>(ch)); }

struct Label {
    int row, col;
    const char* text;
    const char* netbios_text;  // nullptr: the same in a NetBIOS session
};

constexpr Label kLabels[] = {
    {5, 3, "Path 1 =", "Server ="},
    {6, 3, "Path 2 =", "Client ="},
    {3, 3, "Path1 Vol =     % full", "Server Vol=     % full"},
    {3, 55, "Path2 Vol =     % full", "Client Vol=     % full"},
    {4, 3, "     free =", nullptr},
    {4, 55, "     free =", nullptr},
    {4, 30, "Dir Mask =", nullptr},
    {8, 67, "Dir Space", nullptr},
    {10, 67, "Delete Space", nullptr},
    {12, 67, "Copy Space", nullptr},
    {14, 67, "Move Space", nullptr},
    {17, 67, "Number of:", nullptr},
    {18, 67, "Deletes", nullptr},
    {19, 67, "Copies", nullptr},
    {20, 67, "Moves", nullptr},
};

}  // namespace

unsigned percent_full(uint64_t total, uint64_t free) {
    // Whole hundredths of the total; a disk too small to have one shows as full.
    uint64_t hundredth = total / 100;
    if (hundredth == 0) return 100;
    uint64_t used = free >= total ? 0 : total - free;
    uint64_t pct = used / hundredth;
    return pct > 100 ? 100 : static_cast<unsigned>(pct);
}

void draw_splash(Session& s) {
    auto& scr = s.ui.screen;
    s.ui.windows.wipe_region(8, 0, 0, 1, 1, 25, 80);
    scr.put_text("K E L P O", 8, 37, 15, 0);
    scr.put_text("Quillmark Business Systems", 10, 26, 9, 0);
    scr.put_text("by", 11, 40, 15, 0);
    scr.put_text("Rell Ambry", 12, 36, 12, 0);
    scr.put_text("File management for two panes, marks and a LAN", 14, 18, 15, 0);
}

void draw_outer_frame(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    int ff = c[scrn_border_for], fb = c[scrn_border_bck];
    scr.put_text(rep(25, ' ') + '\xDA' + rep(25, 196) + '\xBF' + rep(28, ' '), 1, 1, ff, fb);
    scr.put_text(std::string(1, '\xC9') + rep(24, 205) + '\xB5' + rep(25, ' ') + '\xC6' + rep(27, 205) + '\xBB', 2, 1, ff, fb);
    scr.put_text(std::string(1, '\xBA') + rep(24, ' ') + '\xC0' + rep(25, 196) + '\xD9' + rep(27, ' ') + '\xBA', 3, 1, ff, fb);
    for (int r = 4; r <= 24; ++r) scr.put_text(std::string(1, '\xBA') + rep(78, ' ') + '\xBA', r, 1, ff, fb);
    scr.put_text(std::string(1, '\xC8') + rep(78, 205) + '\xBC', 25, 1, ff, fb);
    scr.put_text(std::string(1, '\xCC') + rep(64, 205) + '\xCB' + rep(13, 205) + '\xB9', 7, 1, ff, fb);
    scr.put_text(std::string(1, '\xCC') + rep(64, 205) + '\xB9' + rep(13, ' ') + '\xBA', 19, 1, ff, fb);
    scr.put_text(std::string(1, '\xCC') + rep(64, 205) + '\xCA' + rep(13, 205) + '\xB9', 21, 1, ff, fb);
    for (int r = 8; r <= 18; ++r) scr.put_text("\xBA", r, 66, ff, fb);
    scr.put_text("\xBA", 20, 66, ff, fb);
    scr.put_text(kMakerNotice, 1, 3, c[scrn_copy_for], c[scrn_copy_bck]);
    scr.put_text("by - R.A. Ambry", 1, 55, c[scrn_copy_for], c[scrn_copy_bck]);
    scr.put_text(kMajorVersion, 1, 74, c[scrn_ver_for], c[scrn_ver_bck]);
    scr.put_text(".", 1, 77, c[scrn_ver_for], c[scrn_ver_bck]);
    scr.put_text(kMinorVersion, 1, 78, c[scrn_ver_for], c[scrn_ver_bck]);
    scr.put_text("{" + rep(30, ' ') + "}", 25, 24, ff, fb);
    scr.put_caps_text("Quillmark Business Systems", 25, 26);
    s.flavour.draw_frame_label(s);
}

void draw_long_frame(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    int ff = c[scrn_border_for], fb = c[scrn_border_bck];
    scr.put_text(std::string(1, '\xCC') + rep(64, 205) + '\xCB', 7, 1, ff, fb);
    scr.put_text(std::string(1, '\xCC') + rep(64, 205) + '\xB9', 19, 1, ff, fb);
    scr.put_text("{", 7, 20, ff, fb);
    scr.put_text("}", 7, 33, ff, fb);
    scr.put_text("       Dirs ", 7, 21, c[scrn_high_for], c[scrn_high_bck]);
    scr.put_text("{", 7, 47, ff, fb);
    scr.put_text("}", 7, 61, ff, fb);
    scr.put_text("       Files ", 7, 48, c[scrn_high_for], c[scrn_high_bck]);
    scr.put_text("{", 19, 32, ff, fb);
    scr.put_text("}", 19, 47, ff, fb);
    scr.put_text(" Command Line ", 19, 33, c[scrn_heading_for], c[scrn_heading_bck]);
}

void draw_dual_frame(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    int ff = c[scrn_border_for], fb = c[scrn_border_bck];
    int hf = c[scrn_high_for], hb = c[scrn_high_bck];
    scr.put_text(std::string(1, '\xCC') + rep(64, 205) + '\xCB', 7, 1, ff, fb);
    scr.put_text(std::string(1, '\xCC') + rep(64, 205) + '\xB9', 19, 1, ff, fb);
    struct Box {
        int open, close, text_col;
        const char* text;
    };
    constexpr Box kBoxes[] = {{3, 16, 4, "       Dirs "},   {18, 32, 19, "       Files "},
                              {36, 49, 37, "       Dirs "},  {51, 65, 52, "       Files "}};
    for (const Box& b : kBoxes) {
        scr.put_text("{", 7, b.open, ff, fb);
        scr.put_text("}", 7, b.close, ff, fb);
        scr.put_text(b.text, 7, b.text_col, hf, hb);
    }
    scr.put_text("{", 19, 9, ff, fb);
    scr.put_text("}", 19, 24, ff, fb);
    scr.put_text(" Command Line ", 19, 10, c[scrn_heading_for], c[scrn_heading_bck]);
    scr.put_text("\xCB\xCB", 7, 33, ff, fb);
    scr.put_text("\xCA\xCA", 19, 33, ff, fb);
    for (int r = 8; r <= 18; ++r) scr.put_text("\xBA\xBA", r, 33, ff, fb);
}

void draw_main_key_bar(Session& s, int key_number) {
    toolkit::draw_function_key_bar(s.ui, s.fkey_lines, key_number, s.ui.colors[scrn_background]);
}

void draw_main_screen(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    draw_outer_frame(s);
    scr.put_caps_text(" KELPO File Management ", 2, 27);
    draw_main_key_bar(s, 0);
    int hf = c[scrn_heading_for], hb = c[scrn_heading_bck];
    for (const Label& l : kLabels)
        scr.put_text(s.netbios_session && l.netbios_text ? l.netbios_text : l.text, l.row, l.col, hf, hb);
    scr.put_text("{", 21, 34, c[scrn_border_for], c[scrn_border_bck]);
    scr.put_text("}", 21, 45, c[scrn_border_for], c[scrn_border_bck]);
    scr.put_caps_text(" Messages ", 21, 35);
    draw_volume_figures(s, s.pane1);
    draw_volume_figures(s, s.pane2);
    if (s.display_dual)
        draw_dual_frame(s);
    else
        draw_long_frame(s);
}

void draw_header(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    const Pane* panes[] = {&s.pane1, &s.pane2};
    for (int i = 0; i < 2; ++i) {
        int row = 5 + i;
        std::string path = toolkit::pad_right(panes[i]->path, 63);
        if (panes[i] == s.active_pane) {
            scr.put_text(path, row, 12, s.active_high_fg, s.active_high_bg);
            scr.put_text("\x10", row, 2, s.active_high_fg, s.active_high_bg);
        } else {
            scr.put_text(path, row, 12, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
            scr.put_text(" ", row, 2, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
        }
    }
    scr.put_text(toolkit::pad_right(s.dir_mask, 12), 4, 41, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
    draw_dir_space(s);
    draw_stats(s);
}

void draw_volume_figures(Session& s, const Pane& pane) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    bool first = &pane == &s.pane1;
    int fg = c[scrn_oldinfo_for], bg = c[scrn_oldinfo_bck];
    // The file system of the pane's own directory, which need not be the drive root's.
    platform::VolumeInfo v;
    // The server pane's path names no local directory; its free room is not told.
    bool remote = first && s.client_session();
    bool asked = !remote && query_directory(s, pane.path, v) == 0;
    uint64_t free = asked ? v.free_bytes() : 0;
    uint64_t total = asked ? v.total_bytes() : pane.disk_total;
    std::string pct;
    if (first && s.client_session())
        pct = "XXX";
    else if (total == 0)
        pct = "100";
    else
        pct = std::to_string(percent_full(total, free));
    scr.put_text(std::string(3 - pct.size(), ' ') + pct, 3, first ? 16 : 68, fg, bg);
    scr.put_text(remote ? std::string(12, ' ') : toolkit::format_figure(free, 12), 4, first ? 15 : 67, fg, bg);
}

void draw_both_panes(Session& s, Pane* active) {
    s.active_pane = active;
    if (s.display_dual) {
        Pane& other = s.other_pane();
        draw_list(s, other);
        erase_marker(s, other, other.cursor_row);
    }
    draw_header(s);
    draw_list(s);
    draw_volume_figures(s, s.pane1);
    draw_volume_figures(s, s.pane2);
}

}  // namespace kelpo::panes
