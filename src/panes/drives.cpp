// Moving the active pane: into a directory, up to its parent, to another drive typed on the
// command line or chosen in the tree; and the disk figures of a drive.
#include "panes/drives.h"

#include <cctype>

#include "panes/directory.h"
#include "panes/pane_display.h"
#include "panes/pane_messages.h"
#include "platform/ascii.h"
#include "toolkit/function_key_bar.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::panes {

namespace {

using config::ColorSlot;

// Cursor on the first entry, header and list drawn again: the end of every change of directory.
void show_new_directory(Session& s) {
    // move_pane_to leaves the cursor where it stood in the old directory, so it is reset before
    // the new list is drawn.
    reset_cursor(s);
    redraw_header(s);
    draw_list(s);
}

// Shows the message itself, so a caller only has to stop. A path of exactly kMaxDosPath characters
// still fits.
bool path_fits(Session& s, const std::string& path) {
    if (path.size() <= platform::kMaxDosPath) return true;
    s.ui.screen.show_error_line(layout::kMessageRow, msg::kPathTooLong);
    return false;
}

}  // namespace

int query_disk(Session& s, int drive, platform::VolumeInfo& out) {
    platform::VolumeInfo v;
    // The range is checked first, so the file system is not asked about a number outside 1 to
    // kDriveCount. The answer goes into a local, which keeps both out and the session's figures
    // untouched on failure.
    if (drive < 1 || drive > platform::kDriveCount || s.fs.volume_info(drive, v) != platform::DosResult::ok) return -1;
    s.disk_figures = v;
    out = v;
    return 0;
}

int query_disk(Session& s, int drive) {
    platform::VolumeInfo v;
    return query_disk(s, drive, v);
}

// Unlike query_disk this leaves s.disk_figures alone, so asking for free space does not replace
// the figures that change_drive takes over for the pane.
uint64_t free_bytes(Session& s, int drive) {
    platform::VolumeInfo v;
    if (drive < 1 || drive > platform::kDriveCount || s.fs.volume_info(drive, v) != platform::DosResult::ok) return 0;
    return v.free_bytes();
}

int query_directory(Session& s, const std::string& path, platform::VolumeInfo& out) {
    // Cleared first: unlike with query_disk, the caller's earlier figures do not survive a
    // failure.
    out = {};
    return s.fs.volume_info(toolkit::trim_right(path), out) == platform::DosResult::ok ? 0 : -1;
}

uint64_t free_bytes(Session& s, const Pane& pane) {
    platform::VolumeInfo v;
    return query_directory(s, pane.path, v) == 0 ? v.free_bytes() : 0;
}

bool go_down(Session& s, const std::string& name) {
    std::string path = toolkit::join_path(s.active_pane->path, name);
    // Must come before move_pane_to, which stores the path in the pane at once.
    if (!path_fits(s, path)) return false;
    move_pane_to(s, path);
    return true;
}

bool go_up(Session& s) {
    std::string path = toolkit::trim_right(s.active_pane->path);
    // "C:\A\B" becomes "C:\A". "C:\A" is cut to "C:" and gets its backslash back below, and so
    // does "C:\", so going up from the root stays at the root.
    size_t cut = path.rfind('\\');
    if (cut != std::string::npos) path.resize(cut);
    if (!path.empty() && path.back() == ':') path += '\\';
    move_pane_to(s, path);
    return true;
}

void enter_directory(Session& s, FileEntry& entry) {
    // The name is copied: reading the new directory releases the entry.
    std::string name = entry.name;
    // When go_down refuses a path, its message is already on the screen and the old list stays as
    // it is.
    bool moved = name == ".." ? go_up(s) : go_down(s, name);
    if (moved) show_new_directory(s);
}

bool typed_drive_change(Session& s, const std::string& line) {
    // Only a drive letter and a colon: any other line ending in ':' is a command.
    std::string text = toolkit::trim_right(toolkit::trim_left(line));
    // "C:\" has three characters and is therefore left to be a command. The cast matters because
    // isalpha is undefined for negative values.
    if (text.size() != 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    int drive = platform::upper_ascii(int{static_cast<unsigned char>(text[0])}) - 'A' + 1;
    platform::VolumeInfo v;
    std::string path;
    // Pane 1 of a client shows the server's drives, while query_disk would ask the local file
    // system.
    if (s.client_session() && s.pane1_active()) {
        // The server's drive, as F10 asks for it.
        if (!s.remote_change_drive || s.remote_change_drive(drive, path, v) != 0) {
            s.ui.screen.show_error_line(layout::kMessageRow, msg::kServerDrive);
            return true;
        }
        // The local branch gets this from query_disk; here the figures have to be kept by hand.
        s.disk_figures = v;
    } else if (query_disk(s, drive, v) == 0) {
        path = s.fs.drive_path(drive);
    }
    // path is still empty when the local disk query failed.
    if (path.empty()) {
        s.ui.screen.show_error_line(layout::kMessageFrameRow,
                                    s.pane1_active() ? msg::kInputDrive : msg::kDestinationDrive);
        return false;
    }
    // Checked before the pane's fields change, so a refused path leaves its drive and total in
    // place, although s.disk_figures already describes the new drive.
    if (!path_fits(s, path)) return false;
    Pane& pane = *s.active_pane;
    pane.drive = drive;
    pane.disk_total = v.total_bytes();
    redraw_volume_figures(s, pane);
    move_pane_to(s, path);
    show_new_directory(s);
    return true;
}

void tree_select(Session& s, const std::string& start) {
    if (!s.tree_view_hook) return;
    const auto& c = s.ui.colors;
    toolkit::draw_function_key_bar(s.ui, s.fkey_lines, 9, c[ColorSlot::scrn_background]);
    s.ui.screen.show_error_line(layout::kMessageRow, msg::kTreeReading);
    Pane& pane = *s.active_pane;
    // The tree starts at the pane's directory for an empty start, at its parent for "..", and
    // otherwise at the named directory below it.
    std::string from = start.empty() ? toolkit::trim_right(pane.path)
                       : start == ".." ? cut_last_component(toolkit::trim_right(pane.path))
                                       : toolkit::join_path(pane.path, start);
    // Without a value the pane stays where it is and only the message row and key bar are
    // restored.
    std::optional<std::string> chosen = s.tree_view_hook(from);
    bool too_long = chosen && chosen->size() > platform::kMaxDosPath;
    if (chosen && !too_long) {
        move_pane_to(s, *chosen);
        show_new_directory(s);
    }
    s.ui.screen.clear_message_row(layout::kMessageRow);
    // Called only for its message, since the length is already known. It has to follow the
    // clearing of the row, which would otherwise wipe that message.
    if (too_long) path_fits(s, *chosen);
    toolkit::draw_function_key_bar(s.ui, s.fkey_lines, 0, c[ColorSlot::scrn_background]);
}

}  // namespace kelpo::panes
