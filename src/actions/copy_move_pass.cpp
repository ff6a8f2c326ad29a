// The copy/move pass: every file marked C or M goes to the other pane's directory, with the File
// Exists question for a file that is there already; and the texts of the copy result codes.
#include <array>

#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/pane_display.h"
#include "platform/ascii.h"
#include "toolkit/text.h"

namespace kelpo::actions {

namespace {

struct CopyErrorText {
    int code;
    const char* text;
};

constexpr std::array<CopyErrorText, 8> kCopyErrorTexts = {{
    {1, "Error opening Input.  "},
    {2, "Error opening Output. "},
    {3, "Error Writing file.   "},
    {4, "Error Closing Input.  "},
    {5, "Error Reading Input.  "},
    {6, "Error Closing Output. "},
    {7, "Error deleting Input. "},
    {8, "Not the file listed.  "},
}};

}  // namespace

std::string copy_error_text(int code) {
    for (const auto& t : kCopyErrorTexts)
        if (t.code == code) return t.text;
    return "Unknown Error = " + std::to_string(code) + "  ";
}

void show_copy_error(MarkProcessor& mp, int code) {
    // -1 is the Disk Full prompt's I or Q, which the line shows as an unknown error.
    write_progress_error(mp, copy_error_text(code), code == -1 ? "Disk full" : "");
}

PassResult copy_move_pass(MarkProcessor& mp, panes::Pane& source, panes::Pane& destination,
                          panes::EntryList& files, CopyDirection direction) {
    ProcessingState& st = mp.state;
    if (source.last_file < 0) return PassResult::done;
    ProgressWindow window(mp, " Copying / Moving ");
    st.copy_ordinal = st.move_ordinal = 0;
    st.copy_total = source.stats->copies;
    st.move_total = source.stats->moves;

    // The drive roots stay open for the pass, so each file costs no opening of them.
    platform::DirectoryHold hold(mp.s.fs);
    struct Listed {
        ProcessingState& st;
        ~Listed() {
            st.destination_listed = false;
            st.destination_names.clear();
        }
    } listed{st};
    if (!mp.s.netbios_session) {
        st.destination_listed = true;
        for (const auto* list : {&destination.dir_list, &destination.file_list})
            for (const auto& e : *list) st.destination_names.insert(platform::upper_ascii(e->host()));
    }
    int last = std::min(source.last_file, static_cast<int>(files.size()) - 1);
    for (st.entry_index = 0; st.entry_index <= last; ++st.entry_index) {
        if (check_stop_key(mp)) {
            return window.end(PassResult::stopped);
        }
        panes::FileEntry& entry = *files[static_cast<size_t>(st.entry_index)];
        char mark = entry.mark;
        if (mark != 'C' && mark != 'M') continue;
        if (confirm_file_exists(mp, source, destination, entry, 'N') == -1) {
            panes::uncount_mark(*source.stats, mark, entry.size);
            entry.mark = ' ';
            ++(mark == 'C' ? st.copy_ordinal : st.move_ordinal);
        } else {
            int result = process_entry(mp, source, destination, files, direction);
            if (result != 0) show_copy_error(mp, result);
        }
        if (st.exists_answer == 'Q') {
            return window.end(PassResult::quit);
        }
    }
    return window.end(PassResult::done);
}

}  // namespace kelpo::actions
