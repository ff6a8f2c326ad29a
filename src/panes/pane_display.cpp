// Drawing the active pane's list: one line per entry in the Long form (mark, name, size, date,
// time, attribute flags) or the Dual form (mark, name, size), the entry counts and the markers.
#include "panes/pane_display.h"

#include "panes/main_screen.h"

#include <cstdio>

#include "panes/pane_messages.h"
#include "toolkit/text.h"

namespace kelpo::panes {

namespace {

using config::ColorSlot;

struct AttributeFlag {
    uint8_t bit;
    const char* text;
    int col;
};
// Each flag has its own column, so an entry without one shows a gap there and the others stay in
// line. The directory bit is absent because the size column shows it.
constexpr AttributeFlag kAttributeFlags[] = {
    {platform::kAttrShareable, "SHR", layout::kLongShareableCol},
    {platform::kAttrReadOnly, "RDO", layout::kLongReadOnlyCol},
    {platform::kAttrHidden, "HID", layout::kLongHiddenCol},
    {platform::kAttrSystem, "SYS", layout::kLongSystemCol},
    {platform::kAttrArchive, "ARC", layout::kLongArchiveCol},
};

constexpr char kMarkerRight = 0x10;  // right-pointing triangle, at the left edge
constexpr char kMarkerLeft = 0x11;   // left-pointing triangle, at the right edge
// The frame character that a marker covers; erase_marker puts it back.
constexpr char kFrameVertical = static_cast<char>(186);

// Takes colour slots, not colours, and looks both up in the current colour table.
void put(Session& s, std::string_view text, int row, int col, int fg_slot, int bg_slot) {
    s.ui.screen.put_text(text, row, col, s.ui.colors[fg_slot], s.ui.colors[bg_slot]);
}

// The 11 equals the length of "<Directory>", which stands in the same column for directories.
std::string size_text(const FileEntry& e) { return toolkit::format_figure(e.size, 11); }

// An 8.3 name takes at most 12 columns; a longer one (a damaged record) never runs into the size.
std::string_view name_text(const FileEntry& e) { return std::string_view(e.name).substr(0, 12); }

}  // namespace

// Unpacks month, day and two-digit year. For example 22639 is 44 x 512 + 3 x 32 + 15 and gives
// "03/15/24". A date of 0 gives "00/00/80", since nothing is checked here.
std::string pane_date_text(uint16_t date) {
    int year = 1980 + (date >> 9);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", (date >> 5) & 0x0F, date & 0x1F, year % 100);
    return buf;
}

// Unpacks hours and minutes and drops the seconds. For example 29792 is 14 x 2048 + 35 x 32 and
// gives "02:35pm".
std::string pane_time_text(uint16_t time) {
    int hour = time >> 11;
    int minute = (time >> 5) & 0x3F;
    bool pm = hour > 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d%s", pm ? hour - 12 : hour, minute, pm ? "pm" : "am");
    return buf;
}

// Writes over the row without clearing it first, so the row must already be blank, as draw_list
// leaves it. In batch mode the mark column is not written.
void draw_entry_long(Session& s, const FileEntry& e, int row) {
    if (!s.batch_mode)
        put(s, std::string(1, e.mark), row, layout::kLongMarkCol, ColorSlot::scrn_high_for, ColorSlot::scrn_high_bck);
    put(s, name_text(e), row, layout::kLongNameCol, ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
    if (e.is_directory())
        put(s, "<Directory>", row, layout::kLongSizeCol, ColorSlot::scrn_high_for, ColorSlot::scrn_high_bck);
    else
        put(s, size_text(e), row, layout::kLongSizeCol, ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
    put(s, pane_date_text(e.date), row, layout::kLongDateCol, ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
    put(s, pane_time_text(e.time), row, layout::kLongTimeCol, ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
    // A flag that is not set writes nothing, so one left on the row by an earlier entry would stay
    // visible.
    for (const AttributeFlag& f : kAttributeFlags)
        if (e.attr & f.bit) put(s, f.text, row, f.col, ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
}

// The columns come from the pane passed in, so a pane can be drawn whether or not it is the active
// one.
void draw_entry_dual(Session& s, const Pane& p, const FileEntry& e, int row) {
    if (!s.batch_mode) put(s, std::string(1, e.mark), row, p.mark_col, ColorSlot::scrn_high_for, ColorSlot::scrn_high_bck);
    put(s, name_text(e), row, p.name_col, ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
    if (e.is_directory())
        put(s, "<Directory>", row, p.size_col, ColorSlot::scrn_high_for, ColorSlot::scrn_high_bck);
    else
        put(s, size_text(e), row, p.size_col, ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
}

// The markers stand on the frame itself, so erasing one means drawing the frame again in the
// border colours. The columns must be the ones draw_marker uses, and a row of 0 or less is
// ignored.
void erase_marker(Session& s, const Pane& p, int row) {
    if (row <= 0) return;
    int left = s.display_dual ? p.marker_left : layout::kLongMarkerLeft;
    int right = s.display_dual ? p.marker_right : layout::kLongMarkerRight;
    std::string bar(1, kFrameVertical);
    put(s, bar, row, left, ColorSlot::scrn_border_for, ColorSlot::scrn_border_bck);
    put(s, bar, row, right, ColorSlot::scrn_border_for, ColorSlot::scrn_border_bck);
}

void draw_marker(Session& s, const Pane& p, int row) {
    if (row <= 0) return;
    int left = s.display_dual ? p.marker_left : layout::kLongMarkerLeft;
    int right = s.display_dual ? p.marker_right : layout::kLongMarkerRight;
    put(s, std::string(1, kMarkerRight), row, left, ColorSlot::scrn_high_for, ColorSlot::scrn_high_bck);
    put(s, std::string(1, kMarkerLeft), row, right, ColorSlot::scrn_high_for, ColorSlot::scrn_high_bck);
}

// Redraws the whole list around the cursor, first correcting a cursor that no longer fits, for
// instance after the list became shorter. The corrected index and row are stored in the pane.
void draw_list(Session& s, Pane& p) {
    // The old marker goes first, while cursor_row still tells where it was drawn.
    erase_marker(s, p, p.cursor_row);
    // With last_dir 2 and last_file 4 there are 8 entries and the last index is 7. In an empty
    // pane the sum is -1, so the cursor returns to 0.
    if (p.cursor_index > p.last_dir + p.last_file + 1 || p.cursor_index < 0) {
        p.cursor_row = kFirstListRow;
        p.cursor_index = 0;
    }
    // The first entry shown is cursor_index - (cursor_row - kFirstListRow); keep that inside the list.
    if (p.cursor_row < kFirstListRow || p.cursor_row > kLastListRow) p.cursor_row = kFirstListRow;
    // With index 2 on the sixth row the list would start at -3; the cursor moves up to the third
    // row and the list starts at entry 0.
    if (p.cursor_row - kFirstListRow > p.cursor_index) p.cursor_row = kFirstListRow + p.cursor_index;

    int left = s.display_dual ? p.list_left : layout::kLongListLeft;
    int right = s.display_dual ? p.list_right : layout::kLongListRight;
    int bg = s.ui.colors[ColorSlot::scrn_background];
    // Both edges belong to the list, hence the + 1.
    std::string blanks(static_cast<size_t>(right - left + 1), ' ');
    for (int row = kFirstListRow; row <= kLastListRow; ++row) s.ui.screen.put_text(blanks, row, left, 0, bg);

    if (!p.has_entries()) {
        s.ui.screen.show_error_line(layout::kMessageRow, msg::kNoFiles);
    } else {
        // With index 20 on the fifth row, the first row shows entry 16.
        int index = p.cursor_index - (p.cursor_row - kFirstListRow);
        for (int row = kFirstListRow; row <= kLastListRow; ++row, ++index) {
            const FileEntry* e = p.entry_at(index);
            // The rows below the last entry are already blank.
            if (!e) break;
            if (s.display_dual)
                draw_entry_dual(s, p, *e, row);
            else
                draw_entry_long(s, *e, row);
        }
    }

    int dirs_col = s.display_dual ? p.dirs_count_col : layout::kLongDirsBox.count_col();
    int files_col = s.display_dual ? p.files_count_col : layout::kLongFilesBox.count_col();
    // The last indexes are -1 for an empty list, so adding 1 before the conversion gives 0 and not
    // a huge unsigned number.
    put(s, toolkit::format_figure(static_cast<uint64_t>(p.last_dir + 1), 5), layout::kListFrameRow, dirs_col,
        ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
    put(s, toolkit::format_figure(static_cast<uint64_t>(p.last_file + 1), 5), layout::kListFrameRow, files_col,
        ColorSlot::scrn_oldinfo_for, ColorSlot::scrn_oldinfo_bck);
    // Drawn last, on the corrected row, and also when the pane is empty.
    draw_marker(s, p, p.cursor_row);
}

void redraw_header(Session& s) { draw_header(s); }

void redraw_volume_figures(Session& s, Pane& pane) { draw_volume_figures(s, pane); }

}  // namespace kelpo::panes
