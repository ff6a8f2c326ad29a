// The main screen's fixed parts, drawn from tables of (row, column, text, colour slots).
#include "panes/main_screen.h"

#include <string>

#include "panes/drives.h"
#include "panes/pane_display.h"
#include "toolkit/function_key_bar.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::panes {

using namespace config;
using namespace layout;

namespace {

// The screen is built by writing texts at fixed positions, and later writes lie over earlier ones,
// so the order of the calls matters. draw_main_screen puts down the outer frame, then labels,
// volume figures and the frame of the long or dual display. draw_header and draw_volume_figures
// fill in what changes, padded to fixed widths so that old text disappears. draw_both_panes makes
// a pane the active one and redraws the lists and figures to match. Positions come from the layout
// constants and, apart from the splash, colours come from the session.
constexpr const char* kMakerNotice = "(c) 1992 Quillmark";

// The count must not be negative: converted to size_t it would become an enormous length.
std::string rep(int n, uint8_t ch) { return std::string(static_cast<size_t>(n), static_cast<char>(ch)); }

// The second text replaces the first when a NetBIOS session runs, where the two sides are the
// server and the client.
struct Label {
    int row, col;
    const char* text;
    const char* netbios_text;  // nullptr: the same in a NetBIOS session
};

// Both texts of a pair have the same length, 8 characters for the paths and 22 for the volumes, so
// either fully covers the other and the figures keep their columns.
constexpr Label kLabels[] = {
    {kPath1Row, kLeftLabelCol, "Path 1 =", "Server ="},
    {kPath2Row, kLeftLabelCol, "Path 2 =", "Client ="},
    {kVolumeRow, kLeftLabelCol, "Path1 Vol =     % full", "Server Vol=     % full"},
    {kVolumeRow, kRightLabelCol, "Path2 Vol =     % full", "Client Vol=     % full"},
    {kFreeRow, kLeftLabelCol, "     free =", nullptr},
    {kFreeRow, kRightLabelCol, "     free =", nullptr},
    {kFreeRow, kDirMaskLabelCol, "Dir Mask =", nullptr},
    {kDirSpaceLabelRow, kStatsCol, "Dir Space", nullptr},
    {kDeleteSpaceLabelRow, kStatsCol, "Delete Space", nullptr},
    {kCopySpaceLabelRow, kStatsCol, "Copy Space", nullptr},
    {kMoveSpaceLabelRow, kStatsCol, "Move Space", nullptr},
    {kNumberOfRow, kStatsCol, "Number of:", nullptr},
    {kDeletesRow, kStatsCol, "Deletes", nullptr},
    {kCopiesRow, kStatsCol, "Copies", nullptr},
    {kMovesRow, kStatsCol, "Moves", nullptr},
};

// A label box of a frame line: the braces in the frame colours, the label in its own.
void put_label_box(toolkit::Screen& scr, int row, LabelBox b, const char* label, int ff, int fb, int lf, int lb) {
    // The box is written over a rule that is already there, so the rule has to be drawn first.
    scr.put_text("{", row, b.open, ff, fb);
    scr.put_text("}", row, b.close, ff, fb);
    scr.put_text(label, row, b.label, lf, lb);
}

// The double rule of rows 7 and 19 from the left frame to the statistics column, ending in end.
std::string pane_rule(uint8_t end) {
    return std::string(1, '\xCC') + rep(kPaneRuleWidth, 205) + static_cast<char>(end);
}

}  // namespace

// Dividing the total before the used amount avoids multiplying by 100, which could overflow. For a
// total of 1000 with 250 free, a hundredth is 10 and the 750 used give 75.
unsigned percent_full(uint64_t total, uint64_t free) {
    // Whole hundredths of the total; a disk too small to have one shows as full.
    uint64_t hundredth = total / 100;
    // Totals below 100 would otherwise lead to a division by zero.
    if (hundredth == 0) return 100;
    // More free than total counts as nothing used, since the unsigned subtraction would wrap
    // round.
    uint64_t used = free >= total ? 0 : total - free;
    uint64_t pct = used / hundredth;
    // The rounded-down hundredth can push the result past 100: a full disk of 199 has a hundredth
    // of 1 and would give 199.
    return pct > 100 ? 100 : static_cast<unsigned>(pct);
}

// The whole screen is wiped before the lines are written. Their colours are fixed numbers on
// background 0, not taken from the session's colour table.
void draw_splash(Session& s) {
    auto& scr = s.ui.screen;
    s.ui.windows.wipe_region(toolkit::Wipe::kGrowFromCentre, 0, kFullScreen);
    struct Line {
        const char* text;
        int row, col, fg;
    };
    constexpr Line kSplash[] = {
        {"K E L P O", 8, 37, 15},
        {"Quillmark Business Systems", 10, 26, 9},
        {"by", 11, 40, 15},
        {"Rell Ambry", 12, 36, 12},
        {"File management for two panes, marks and a LAN", 14, 18, 15},
    };
    for (const Line& l : kSplash) scr.put_text(l.text, l.row, l.col, l.fg, 0);
}

void draw_outer_frame(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    int ff = c[scrn_border_for], fb = c[scrn_border_bck];
    // The box of the title: blanks on either side of its top and bottom, double rules on row 2.
    constexpr int kBeforeBox = kTitleBoxLeft - 1, kInsideBox = kTitleBoxWidth - 2;
    // The added 1 makes the parts fill the screen width exactly: the blanks before the box, its
    // two corners and inside, and this remainder add up to kScreenCols. The next two rows use one
    // column less on each side, because the frame's own corners or walls take those places.
    constexpr int kAfterBox = kScreenCols - kTitleBoxLeft - kTitleBoxWidth + 1;
    constexpr int kInside = kScreenCols - 2;
    scr.put_text(rep(kBeforeBox, ' ') + '\xDA' + rep(kInsideBox, 196) + '\xBF' + rep(kAfterBox, ' '), kNoticeRow,
                 kFrameLeftCol, ff, fb);
    scr.put_text(std::string(1, '\xC9') + rep(kBeforeBox - 1, 205) + '\xB5' + rep(kInsideBox, ' ') + '\xC6' +
                     rep(kAfterBox - 1, 205) + '\xBB',
                 kTitleRow, kFrameLeftCol, ff, fb);
    scr.put_text(std::string(1, '\xBA') + rep(kBeforeBox - 1, ' ') + '\xC0' + rep(kInsideBox, 196) + '\xD9' +
                     rep(kAfterBox - 1, ' ') + '\xBA',
                 kVolumeRow, kFrameLeftCol, ff, fb);
    // These rows are written whole, which also clears what was inside the frame. The horizontal
    // rules and the statistics wall below go over them and have to come later.
    for (int r = kFreeRow; r < kBottomFrameRow; ++r)
        scr.put_text(std::string(1, '\xBA') + rep(kInside, ' ') + '\xBA', r, kFrameLeftCol, ff, fb);
    scr.put_text(std::string(1, '\xC8') + rep(kInside, 205) + '\xBC', kBottomFrameRow, kFrameLeftCol, ff, fb);
    // The three rules cross the pane area alike. Two continue to the right wall, while the one
    // above the command line stops at the statistics column and leaves blanks there, so the
    // statistics form one tall box.
    scr.put_text(pane_rule(203) + rep(kStatsFrameWidth, 205) + '\xB9', kListFrameRow, kFrameLeftCol, ff, fb);
    scr.put_text(pane_rule(185) + rep(kStatsFrameWidth, ' ') + '\xBA', kCommandFrameRow, kFrameLeftCol, ff, fb);
    scr.put_text(pane_rule(202) + rep(kStatsFrameWidth, 205) + '\xB9', kMessageFrameRow, kFrameLeftCol, ff, fb);
    // The wall between lists and statistics is drawn only in the list rows and the command row; on
    // the rules, the end glyph of pane_rule already fills that column.
    for (int r = kFirstListRow; r <= kLastListRow; ++r) scr.put_text("\xBA", r, kStatsFrameCol, ff, fb);
    scr.put_text("\xBA", kCommandRow, kStatsFrameCol, ff, fb);
    scr.put_text(kMakerNotice, kNoticeRow, kNoticeCol, c[scrn_copy_for], c[scrn_copy_bck]);
    scr.put_text("by - R.A. Ambry", kNoticeRow, kAuthorCol, c[scrn_copy_for], c[scrn_copy_bck]);
    scr.put_text(kMajorVersion, kNoticeRow, kMajorVersionCol, c[scrn_ver_for], c[scrn_ver_bck]);
    scr.put_text(".", kNoticeRow, kVersionDotCol, c[scrn_ver_for], c[scrn_ver_bck]);
    scr.put_text(kMinorVersion, kNoticeRow, kMinorVersionCol, c[scrn_ver_for], c[scrn_ver_bck]);
    // The number of blanks puts the closing brace exactly on its column: an open of 2 and a close
    // of 6 give three blanks between them.
    scr.put_text("{" + rep(kMakerBox.close - kMakerBox.open - 1, ' ') + "}", kBottomFrameRow, kMakerBox.open, ff, fb);
    scr.put_caps_text("Quillmark Business Systems", kBottomFrameRow, kMakerBox.label);
    // Called last so that the flavour's label lies on top of the finished bottom rule.
    s.flavour.draw_frame_label(s);
}

void draw_long_frame(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    int ff = c[scrn_border_for], fb = c[scrn_border_bck];
    // Both rules are drawn anew in full, which removes the label boxes and divider pieces of the
    // dual display before the long display's own boxes go on.
    scr.put_text(pane_rule(203), kListFrameRow, kFrameLeftCol, ff, fb);
    scr.put_text(pane_rule(185), kCommandFrameRow, kFrameLeftCol, ff, fb);
    put_label_box(scr, kListFrameRow, kLongDirsBox, "       Dirs ", ff, fb, c[scrn_high_for], c[scrn_high_bck]);
    put_label_box(scr, kListFrameRow, kLongFilesBox, "       Files ", ff, fb, c[scrn_high_for], c[scrn_high_bck]);
    put_label_box(scr, kCommandFrameRow, kLongCommandBox, " Command Line ", ff, fb, c[scrn_heading_for],
                  c[scrn_heading_bck]);
}

void draw_dual_frame(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    int ff = c[scrn_border_for], fb = c[scrn_border_bck];
    int hf = c[scrn_high_for], hb = c[scrn_high_bck];
    scr.put_text(pane_rule(203), kListFrameRow, kFrameLeftCol, ff, fb);
    scr.put_text(pane_rule(185), kCommandFrameRow, kFrameLeftCol, ff, fb);
    // Each pane gets its own boxes for directories and files, while the command line below is
    // shared and has one.
    for (const DualPaneColumns& p : {kDualPane1, kDualPane2}) {
        put_label_box(scr, kListFrameRow, p.dirs, "       Dirs ", ff, fb, hf, hb);
        put_label_box(scr, kListFrameRow, p.files, "       Files ", ff, fb, hf, hb);
    }
    put_label_box(scr, kCommandFrameRow, kDualCommandBox, " Command Line ", ff, fb, c[scrn_heading_for],
                  c[scrn_heading_bck]);
    // The divider goes on after the rules, since drawing a rule again would wipe its joints. It is
    // two columns wide, one wall for each pane.
    scr.put_text("\xCB\xCB", kListFrameRow, kDualDividerCol, ff, fb);
    scr.put_text("\xCA\xCA", kCommandFrameRow, kDualDividerCol, ff, fb);
    for (int r = kFirstListRow; r <= kLastListRow; ++r) scr.put_text("\xBA\xBA", r, kDualDividerCol, ff, fb);
}

// The callers pass 0 for the ordinary bar, whose line changes with the display, and 2 while scan
// mode is on.
void draw_main_key_bar(Session& s, int key_number) {
    toolkit::draw_function_key_bar(s.ui, s.fkey_lines, key_number, s.ui.colors[scrn_background]);
}

void draw_main_screen(Session& s) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    // First, because it blanks the inside of the frame and would erase anything drawn before it.
    draw_outer_frame(s);
    scr.put_caps_text(" KELPO File Management ", kTitleRow, kTitleCol);
    draw_main_key_bar(s, 0);
    int hf = c[scrn_heading_for], hb = c[scrn_heading_bck];
    for (const Label& l : kLabels)
        scr.put_text(s.netbios_session && l.netbios_text ? l.netbios_text : l.text, l.row, l.col, hf, hb);
    scr.put_text("{", kMessageFrameRow, kMessagesBox.open, c[scrn_border_for], c[scrn_border_bck]);
    scr.put_text("}", kMessageFrameRow, kMessagesBox.close, c[scrn_border_for], c[scrn_border_bck]);
    scr.put_caps_text(" Messages ", kMessageFrameRow, kMessagesBox.label);
    // The figures go on after the labels, whose texts have blanks where a percentage belongs and
    // would overwrite it.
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
        int row = i == 0 ? kPath1Row : kPath2Row;
        // Padding to the full width removes the rest of a longer path shown before: "C:\" has to
        // cover an earlier "C:\WORK\TEXTS".
        std::string path = toolkit::pad_right(panes[i]->path, kPathWidth);
        if (panes[i] == s.active_pane) {
            scr.put_text(path, row, kPathCol, s.active_high_fg, s.active_high_bg);
            scr.put_text("\x10", row, kActivePathMarkCol, s.active_high_fg, s.active_high_bg);
        } else {
            scr.put_text(path, row, kPathCol, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
            // The blank erases the mark left from when this pane was the active one.
            scr.put_text(" ", row, kActivePathMarkCol, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
        }
    }
    scr.put_text(toolkit::pad_right(s.dir_mask, kDirMaskWidth), kFreeRow, kDirMaskCol, c[scrn_oldinfo_for],
                 c[scrn_oldinfo_bck]);
    draw_dir_space(s);
    draw_stats(s);
}

void draw_volume_figures(Session& s, const Pane& pane) {
    auto& scr = s.ui.screen;
    const auto& c = s.ui.colors;
    // The pane is recognised by its address, so callers must pass the session's own pane; a copy
    // of the first would be drawn in the place of the second.
    bool first = &pane == &s.pane1;
    int fg = c[scrn_oldinfo_for], bg = c[scrn_oldinfo_bck];
    // The file system of the pane's own directory, which need not be the drive root's.
    platform::VolumeInfo v;
    // The server pane's path names no local directory; its free room is not told.
    bool remote = first && s.client_session();
    bool asked = !remote && query_directory(s, pane.path, v) == 0;
    // When the query fails, free counts as 0 and the total last kept in the pane is used, so the
    // disk shows as 100 percent full with no free room.
    uint64_t free = asked ? v.free_bytes() : 0;
    uint64_t total = asked ? v.total_bytes() : pane.disk_total;
    std::string pct;
    if (first && s.client_session())
        pct = "XXX";
    else if (total == 0)
        pct = "100";
    else
        pct = std::to_string(percent_full(total, free));
    // The text is set flush right. It has at most three characters, because percent_full stops at
    // 100, so the count of blanks does not go below zero as long as kPercentWidth is at least 3.
    scr.put_text(std::string(kPercentWidth - pct.size(), ' ') + pct, kVolumeRow, first ? kPercentCol1 : kPercentCol2,
                 fg, bg);
    scr.put_text(remote ? std::string(kFreeWidth, ' ') : toolkit::format_figure(free, kFreeWidth), kFreeRow,
                 first ? kFreeCol1 : kFreeCol2, fg, bg);
}

void draw_both_panes(Session& s, Pane* active) {
    // Set before anything is drawn, because other_pane and the highlighting in draw_header depend
    // on it.
    s.active_pane = active;
    if (s.display_dual) {
        Pane& other = s.other_pane();
        draw_list(s, other);
        // The other pane's list is drawn first and loses its marker, so only the active list shows
        // a cursor. In the long display only the active pane has a list on the screen.
        erase_marker(s, other, other.cursor_row);
    }
    draw_header(s);
    draw_list(s);
    draw_volume_figures(s, s.pane1);
    draw_volume_figures(s, s.pane2);
}

}  // namespace kelpo::panes
