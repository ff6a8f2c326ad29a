// The editors of fields 2-9 of pane mode (name, date, time and the five attribute flags), their
// help windows, and the date and time texts of the panes with their way back into a stamp.
#include "panes/edit_fields.h"

#include <array>

#include "panes/drives.h"
#include "panes/main_loop.h"
#include "panes/pane_display.h"
#include "toolkit/file_stamp.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::panes {

using namespace config;

namespace {

using layout::kLongDateCol, layout::kLongTimeCol, layout::kLongNameCol;

// Each editor follows one course: begin_field settles scan mode, the field is edited in place on
// the cursor row, the result goes to the file and the entry, and end_field passes on the key that
// ended the edit. That key travels in s.last_key, which the editors write and the dispatcher
// reads. An editor handles one field once and returns, and pane_mode calls the next one. Date and
// time share stamp_field, while names and flags have editors of their own because they also open
// directories or act on single keys.
struct AttrField {
    uint8_t bit;
    const char* on;
    const char* off;
    int col;
};

// Fields 5 to 9.
constexpr std::array<AttrField, 5> kAttrFields = {{
    {platform::kAttrShareable, "SHR", "shr", layout::kLongShareableCol},
    {platform::kAttrReadOnly, "RDO", "rdo", layout::kLongReadOnlyCol},
    {platform::kAttrHidden, "HID", "hid", layout::kLongHiddenCol},
    {platform::kAttrSystem, "SYS", "sys", layout::kLongSystemCol},
    {platform::kAttrArchive, "ARC", "arc", layout::kLongArchiveCol},
}};

// rows_below leaves two rows above the text and one below it: three lines need 5, eight need 10.
// rise is one more than rows_below, so a window opened upwards ends just above the cursor row:
// name help at row 15 covers rows 9 to 14.
struct HelpText {
    const char* title;
    int rows_below;   // bottom row = top + rows_below
    int rise;         // top = cursor row - rise in the lower half
    // Slots without a text are null pointers, which field_help skips.
    std::array<const char*, 8> lines;
};

constexpr HelpText kNameHelp = {"File Name help", 5, 6, {
    "The file name field may be any standard DOS file or directory     ",
    "name including the extension.  Files or directories may be renamed",
    "by simply typing over the old name with the new name.             "}};
constexpr HelpText kDateHelp = {"Date and Time help", 5, 6, {
    "Date and time are live fields that may be changed.  The file dates",
    "are displayed in the MM/DD/YY fashion and the times are displayed ",
    "as HH:MMxx (xx = am or pm).                                       "}};
constexpr HelpText kAttrHelp = {"File Attribute help", 10, 11, {
    "The DOS file attributes may be turned on or off by using the 'TAB'",
    "key to position over the attribute to be changed and using the    ",
    "gray '-' and gray '+' keys to turn off or on the attribute.  An   ",
    "attribute displayed in lower case is off and upper case is on.    ",
    "The attributes are:                                               ",
    "  SHR  =  NOVELL share flag.      RDO  =  read only file.         ",
    "  HID  =  hidden file.            SYS  =  system file.            ",
    "  ARC  =  archive file.                                           "}};

// With edit the caller still has to read a key, with scanned the key is already in s.last_key, and
// with stay the caller returns at once so that pane_mode comes round again.
enum class Start { edit, scanned, stay };

// Scan mode first: stay when it is still on; scanned when it ended, with the entry now under the
// cursor and the key that ended it in last_key.
Start begin_field(Session& s, FileEntry*& entry) {
    if (!s.scan_mode) return Start::edit;
    scan_key(s);
    if (s.scan_mode) return Start::stay;
    // The scan may have moved the cursor, so the caller's pointer is replaced; otherwise the edit
    // would go to the entry the pass began with. The result can be null, which is why callers test
    // entry after this call.
    entry = s.active_pane->entry_at(s.active_pane->cursor_index);
    return Start::scanned;
}

// F1 is taken here because the dispatcher does not know which field's help to show and has no case
// for it.
void end_field(Session& s, FileEntry* entry, int field) {
    if (s.last_key == keys::F1)
        field_help(s, field);
    else
        dispatch_pane_key(s, entry);
}

// The entry by the host name it was listed with.
platform::EntryName entry_file(Session& s, const FileEntry& e) {
    return platform::EntryName::in(toolkit::trim_right(s.active_pane->path), e.host());
}

// A separator or a drive colon would make join_path name a place outside the pane's directory, so
// that a rename became a move: "SUB\A.TXT" is refused before the file system is asked. A field
// blanked out completely is refused as well.
bool usable_name(std::string_view name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos && name != "." && name != "..";
}

// Renames the entry's file; false (nothing changed) when the system refuses, and when the new
// name is taken by another file, which a rename must never replace.
bool rename_entry(Session& s, FileEntry& e, const std::string& new_name) {
    if (!usable_name(new_name)) return false;
    return s.fs.rename(entry_file(s, e), toolkit::join_path(s.active_pane->path, new_name)) == platform::DosResult::ok;
}

void stamp_field(Session& s, FileEntry* entry, bool is_date) {
    Start start = begin_field(s, entry);
    if (start == Start::stay) return;
    if (!entry) {
        // With no entry there is nothing to edit, yet a key must be read, or the previous one
        // would be dispatched again. After a scan the key is already there.
        if (start == Start::edit) s.last_key = s.ui.read_key(true);
        end_field(s, entry, is_date ? 3 : 4);
        return;
    }
    const auto& c = s.ui.colors;
    int row = s.active_pane->cursor_row;
    int col = is_date ? kLongDateCol : kLongTimeCol;
    std::string old = is_date ? pane_date_text(entry->date) : pane_time_text(entry->time);
    // After a scan nothing is edited, so typed stays equal to old and the code below only redraws
    // the text in its normal colours.
    std::string typed = old;
    if (start == Start::edit) {
        s.ui.editor.take_mouse = true;
        s.last_key = s.ui.editor.edit_field('A', is_date ? 8 : 7, typed, 0, row, col, c[scrn_newinfo_for],
                                            c[scrn_newinfo_bck]);
        s.ui.screen.clear_message_row(layout::kMessageRow);
        // Padding to the old length keeps a text that comes back without its trailing blanks from
        // counting as a change.
        typed = toolkit::pad_right(typed, old.size());
    }
    // The server check comes second, so merely passing through the field does not call it. A
    // refused change puts the old text back.
    if (typed != old && !server_pane_refuses(s)) {
        // The call works on local copies, and only the edited half is stored in the entry: a new
        // date leaves entry->time as it was.
        uint16_t date = entry->date, time = entry->time;
        toolkit::set_file_stamp(s.fs, entry_file(s, *entry), is_date ? typed : "", is_date ? "" : typed, date, time);
        (is_date ? entry->date : entry->time) = is_date ? date : time;
    } else {
        s.ui.screen.put_text(old, row, col, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
    }
    end_field(s, entry, is_date ? 3 : 4);
}

}  // namespace

void name_field(Session& s, FileEntry* entry) {
    Start start = begin_field(s, entry);
    if (start == Start::stay) return;
    if (!entry) {
        if (start == Start::edit) s.last_key = s.ui.read_key(true);
        end_field(s, entry, 2);
        return;
    }
    const auto& c = s.ui.colors;
    Pane& pane = *s.active_pane;
    int row = pane.cursor_row;
    // In the dual display each pane has its own name column; the long display has a single fixed
    // one.
    int col = s.display_dual ? pane.name_col : kLongNameCol;
    std::string old = entry->name;
    std::string typed = old;
    if (start == Start::edit) {
        s.ui.editor.take_mouse = true;
        s.last_key = s.ui.editor.edit_field('A', 12, typed, 0, row, col, c[scrn_newinfo_for], c[scrn_newinfo_bck]);
        s.ui.screen.clear_message_row(layout::kMessageRow);
        typed = toolkit::trim_right(typed);
    }
    if (typed != old && server_pane_refuses(s)) {
        // Padding to the field's 12 columns wipes what was typed: without it, "A.TXT" put over
        // "LONGNAME.TXT" would read "A.TXTAME.TXT".
        s.ui.screen.put_text(toolkit::pad_right(old, 12), row, col, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
    } else if (typed != old) {
        if (rename_entry(s, *entry, typed)) {
            // Both names change together, since entry_file finds the file by its host name and
            // later operations on this entry would otherwise look for the old one.
            entry->name = entry->host_name = typed;
        } else {
            // The name the file still has, not the one typed.
            s.ui.screen.put_text(toolkit::pad_right(old, 12), row, col, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
            s.ui.screen.show_error_line(layout::kMessageRow, "Error during rename");
        }
    } else {
        s.ui.screen.put_text(old, row, col, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
        // Enter opens a directory only when its name was left unchanged; after a rename it just
        // ends the edit. The return skips end_field, which would act on the same Enter again and
        // step the cursor down.
        if (s.last_key == keys::Enter && entry->is_directory()) {
            enter_directory(s, *entry);
            return;
        }
    }
    end_field(s, entry, 2);
}

void date_field(Session& s, FileEntry* entry) { stamp_field(s, entry, true); }
void time_field(Session& s, FileEntry* entry) { stamp_field(s, entry, false); }

void attr_field(Session& s, FileEntry* entry, int field) {
    Start start = begin_field(s, entry);
    if (start == Start::stay) return;
    // The range test guards the table index below: field 5 is element 0 and field 9 is element 4.
    if (field < 5 || field > 9 || !entry) {
        if (start == Start::edit) s.last_key = s.ui.read_key(true);
        end_field(s, entry, field);
        return;
    }
    const auto& c = s.ui.colors;
    const AttrField& f = kAttrFields[static_cast<size_t>(field - 5)];
    int row = s.active_pane->cursor_row;
    bool was_on = (entry->attr & f.bit) != 0;
    std::string typed;
    if (start == Start::edit) {
        s.ui.screen.show_prompt_line(layout::kMessageRow, "HIT < + > to turn on attribute  OR  < - > to turn off");
        s.ui.screen.put_text(was_on ? f.on : f.off, row, f.col, c[scrn_newinfo_for], c[scrn_newinfo_bck]);
        s.ui.editor.take_mouse = true;
        // The flag itself is already on the screen, so the one-character edit runs on a hidden row
        // and serves only to fetch a key.
        s.last_key = s.ui.editor.edit_field('A', 1, typed, 0, layout::kHiddenCursorRow, 1, c[scrn_newinfo_for],
                                            c[scrn_newinfo_bck]);
        s.ui.screen.clear_message_row(layout::kMessageRow);
        // A plus or minus can arrive as the typed character or as the ending key; both are brought
        // into typed, so the code below looks in one place.
        if (typed.empty() || typed[0] == ' ') {
            // The key that ended a one-character field is its character.
            if (s.last_key == '+' || s.last_key == '-') typed = std::string(1, static_cast<char>(s.last_key));
        }
    }
    char key = typed.empty() ? ' ' : typed[0];
    // The server's files are changed by nothing but copies.
    bool remote = s.client_session() && s.pane1_active();
    // Blanking the key after the refusal lets the rest run as for any other key: the entry keeps
    // its flags and the field is redrawn as it was.
    if (remote && (key == '+' || key == '-')) {
        server_pane_refuses(s);
        key = ' ';
    }
    // Outside the edit, a flag that is off shows as three blanks, not in lower case. HID that is
    // on stays "HID" unless minus was hit, and plus shows it whatever it was before.
    std::string shown = was_on && key != '-' ? f.on : "   ";
    if (key == '+') {
        entry->attr = static_cast<uint8_t>(entry->attr | f.bit);
        shown = f.on;
    } else if (key == '-') {
        entry->attr = static_cast<uint8_t>(entry->attr & ~f.bit);
    }
    s.ui.screen.put_text(shown, row, f.col, c[scrn_oldinfo_for], c[scrn_oldinfo_bck]);
    // This runs whether or not a flag changed. The directory bit stays in the entry, where
    // is_directory belongs to its kind, but is left out of what is written to the file.
    if (!remote)
        s.fs.set_attributes(entry_file(s, *entry), static_cast<uint8_t>(entry->attr & ~platform::kAttrDirectory));
    // Turned into Tab, plus and minus move on to the next flag, so several can be set in a row;
    // from field 9 the dispatcher wraps to field 1.
    if (s.last_key == '+' || s.last_key == '-') s.last_key = keys::Tab;
    end_field(s, entry, field);
}

void field_help(Session& s, int field) {
    const HelpText& h = field == 2 ? kNameHelp : field <= 4 ? kDateHelp : kAttrHelp;
    const auto& c = s.ui.colors;
    int r = s.active_pane->cursor_row;
    // Up to row 12 the window opens below the cursor, beyond that above it, so the edited row
    // stays visible. Attribute help at row 12 covers rows 13 to 23, at row 13 rows 2 to 12.
    int top = r <= 12 ? r + 1 : r - h.rise;
    constexpr int left = layout::kFieldHelpLeft;
    bool opened = s.ui.windows.open_window(h.title, c[help_title_for], top, left, top + h.rows_below,
                                           layout::kFieldHelpRight, c[help_border_for], c[help_border_bck],
                                           c[help_background]) == 0;
    int row = top + 2;
    for (const char* line : h.lines)
        if (line) s.ui.screen.put_text(line, row++, left + 2, c[help_item], c[help_background]);
    // The key that ends the help is dropped, so it does not act on the pane. Closing only what was
    // opened here keeps opens and closes paired.
    s.ui.read_key();
    if (opened) s.ui.windows.close_window();
}

}  // namespace kelpo::panes
