// F10: the flavour lets the user choose a drive (kelpo's " Change Drive " window asks for a
// letter until a usable drive or Esc; pkelpo lists the drives), and the active pane moves to
// that drive's current directory.
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/pane_display.h"
#include "panes/pane_messages.h"
#include "platform/ascii.h"
#include "toolkit/function_key_bar.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"

namespace kelpo::panes {

using config::ColorSlot;

namespace {
constexpr int kF10Number = 10;
constexpr layout::Box kWindow = layout::kChangeDriveWindow;
// Inside the window: two lines of text, the letter after the second, an error below them.
constexpr int kActiveRow = kWindow.top + 2, kAskRow = kWindow.top + 4, kErrorRow = kWindow.top + 6;
constexpr int kTextCol = kWindow.left + 2, kLetterCol = kWindow.left + 19;
}  // namespace

int ask_drive_letter(Session& s) {
    toolkit::Ui& ui = s.ui;
    const auto& c = ui.colors;
    ui.windows.open_window(" Change Drive ", c[ColorSlot::windo_title], kWindow.top, kWindow.left, kWindow.bottom,
                           kWindow.right, c[ColorSlot::windo_border_for],
                           c[ColorSlot::windo_border_bck], c[ColorSlot::windo_background]);
    int hf = c[ColorSlot::windo_heading_for], hb = c[ColorSlot::windo_heading_bck];
    ui.screen.put_text("Active drive is " + s.active_pane->path.substr(0, 2), kActiveRow, kTextCol, hf, hb);
    ui.screen.put_text("Change drive to:", kAskRow, kTextCol, hf, hb);
    int drive = 0;
    for (;;) {
        std::string text;
        ui.editor.take_mouse = true;
        int key = ui.editor.edit_field('A', 1, text, toolkit::kFieldUpper, kAskRow, kLetterCol,
                                       c[ColorSlot::windo_newinfo_for], c[ColorSlot::windo_newinfo_bck]);
        if (key == keys::Mouse) {
            // A click outside the window leaves it as Esc does; nothing else of the mouse acts here.
            const platform::MouseEvent& e = ui.mouse();
            bool outside = !kWindow.contains(e.row, e.col);
            if (e.kind == platform::MouseEvent::Kind::kClick && e.button == 0 && outside) break;
            continue;
        }
        if (key == keys::Esc) break;
        int ch = text.empty() ? ' ' : platform::upper_ascii(int{static_cast<unsigned char>(text[0])});
        int typed = ch - 64;
        // The server checks its own drives; locally the drive must answer a disk query.
        if (s.client_session() && s.pane1_active()) {
            drive = typed;
            break;
        }
        if (query_disk(s, typed) == 0) {
            drive = typed;
            break;
        }
        ui.screen.put_text(msg::kInputDrive, kErrorRow, kTextCol, c[ColorSlot::error_for], c[ColorSlot::error_bck]);
    }
    ui.windows.close_window();
    return drive;
}

void change_drive(Session& s) {
    toolkit::Ui& ui = s.ui;
    const auto& c = ui.colors;
    toolkit::draw_function_key_bar(ui, s.fkey_lines, kF10Number, c[ColorSlot::scrn_background]);
    ui.windows.set_shadow_style(c[ColorSlot::windo_shadow]);
    int drive = s.flavour.choose_drive(s);
    ui.windows.set_standard_style();
    toolkit::draw_function_key_bar(ui, s.fkey_lines, 0, c[ColorSlot::scrn_background]);
    if (drive == 0) return;

    Pane& pane = *s.active_pane;
    std::string path;
    if (s.client_session() && s.pane1_active()) {
        platform::VolumeInfo figures;
        if (!s.remote_change_drive || s.remote_change_drive(drive, path, figures) != 0) {
            ui.screen.show_error_line(layout::kMessageRow, msg::kServerDrive);
            return;
        }
        s.disk_figures = figures;
    } else {
        path = s.fs.drive_path(drive);
    }
    if (path.size() > platform::kMaxDosPath) {
        ui.screen.show_error_line(layout::kMessageRow, msg::kPathTooLong);
        return;
    }
    pane.drive = drive;
    pane.disk_total = s.disk_figures.total_bytes();
    redraw_volume_figures(s, pane);
    // A diskette is always read anew: it may have been changed.
    move_pane_to(s, path, drive <= 2);
    reset_cursor(s);
    redraw_header(s);
    draw_list(s);
}

}  // namespace kelpo::panes
