// The File Exists question for a destination file that is there already, with its three sticky
// modes (add only, refresh, overwrite all).
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/pane_display.h"
#include "platform/ascii.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::actions {

using namespace config;

void clear_pane_marks(panes::Session& s, panes::Pane& pane) {
    for (auto* list : {&pane.dir_list, &pane.file_list})
        for (auto& e : *list) e->mark = ' ';
    pane.stats->clear();
    panes::clear_stats(s, pane);
}

namespace {

constexpr const char* kExistsLines[] = {
    "do you want to Overwrite? .....................,",
    "               Ignore this file? (skip it) ....,",
    "               Suppress warnings? (copy all) ..,",
    "               Add only non-existing files? ...,",
    "               Refresh modified files? ........,",
    "or             Q to exit kelpo ................",
};

bool valid_exists_answer(int c) { return c == 'O' || c == 'I' || c == 'S' || c == 'A' || c == 'R' || c == 'Q'; }

char ask_file_exists(MarkProcessor& mp, panes::Pane& source, const panes::FileEntry& entry) {
    toolkit::Ui& ui = mp.s.ui;
    const auto& c = ui.colors;
    // Inside the window: the file, the six choices, the answer after the last, an error below.
    constexpr layout::Box kWindow = layout::kFileExistsWindow;
    constexpr int kFileRow = kWindow.top + 2, kFirstChoiceRow = kFileRow + 2, kAnswerRow = kFirstChoiceRow + 5;
    constexpr int kErrorRow = kAnswerRow + 2, kTextCol = kWindow.left + 2;
    PopUp window(ui, " File Exists ", kWindow);
    ui.screen.put_caps_text("this file, " + entry.name + " already exists in destination", kFileRow, kTextCol);
    for (int i = 0; i < 6; ++i) ui.screen.put_caps_text(kExistsLines[i], kFirstChoiceRow + i, kTextCol);
    int answer = 0;
    for (;;) {
        answer = read_answer(ui, kAnswerRow, kTextCol + 51, c[windo_newinfo_for], c[windo_newinfo_bck]);
        if (valid_exists_answer(answer)) break;
        ui.screen.put_text("Invalid selection...  Must be O,I,S,A,R or Q....", kErrorRow, kTextCol, c[error_for],
                           c[error_bck]);
    }
    ProcessingState& st = mp.state;
    switch (answer) {
        case 'A': st.add_only_mode = true; break;
        case 'S': st.overwrite_all_mode = true; break;
        case 'R': st.refresh_mode = true; break;
        case 'Q': clear_pane_marks(mp.s, source); break;
        default: break;
    }
    return static_cast<char>(answer);
}

// Whether the existing file's date or time is not the entry's (either way round).
bool stamp_differs(const panes::FileEntry& entry, const platform::FindData& existing) {
    return existing.date != entry.date || existing.time != entry.time;
}

// The file of a pane's listing that bears name (DOS names, any case).
bool listed_file(const panes::Pane& pane, const std::string& name, platform::FindData& out) {
    std::string wanted = platform::upper_ascii(name);
    for (const auto& e : pane.file_list)
        if (platform::upper_ascii(e->name) == wanted) {
            out.attr = e->attr;
            out.date = e->date;
            out.time = e->time;
            out.size = e->size;
            out.name = e->name;
            return true;
        }
    return false;
}

}  // namespace

int confirm_file_exists(MarkProcessor& mp, panes::Pane& source, panes::Pane& destination, panes::FileEntry& entry,
                        char mode) {
    panes::Session& s = mp.s;
    ProcessingState& st = mp.state;
    s.ui.idle.reset_idle();
    st.exists_answer = ' ';
    st.replace_existing = false;

    // A name the destination did not list needs no look: should a file of that name have come
    // since, the copy's output does not take its place, and the copy fails instead.
    if (st.destination_listed && !st.destination_names.count(platform::upper_ascii(entry.host()))) return 0;
    // A file of the entry's host name, normal, hidden or system; a directory of that name does
    // not count (the copy then fails on it).
    platform::FindData existing;
    if (s.client_session() && &destination == &s.pane1) {
        // The server's directory is known by its listing in the server pane, never by a look
        // at a local path of the same name.
        if (!listed_file(destination, entry.name, existing)) return 0;
    } else if (s.fs.entry_info(entry_name(destination.path, entry), existing) != platform::DosResult::ok ||
               (existing.attr & platform::kAttrDirectory)) {
        return 0;
    }

    if (!st.add_only_mode && !st.refresh_mode && !st.overwrite_all_mode) {
        before_prompt(mp);
        s.flavour.pop_up_notice(s);
        st.exists_answer = ask_file_exists(mp, source, entry);
    }
    s.ui.screen.hide_cursor();

    bool replace = st.exists_answer == 'O' || (st.refresh_mode && stamp_differs(entry, existing)) ||
                   st.overwrite_all_mode;
    if (replace) {
        // The old file stays until the new one is complete and takes its place; one that is the
        // source itself (one directory reached by two paths) is never replaced, and the copy
        // then fails. Every engine replaces that way, so mode asks nothing more.
        (void)mode;
        st.replace_existing = true;
        return 0;
    }
    if (st.exists_answer == 'I') entry.mark = ' ';
    return -1;
}

}  // namespace kelpo::actions
