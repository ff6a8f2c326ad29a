// The delete pass of one pane, and the deletion of one file whatever its attributes.
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "toolkit/text.h"

namespace kelpo::actions {

bool delete_entry_file(panes::Session& s, const std::string& directory, const panes::FileEntry& entry,
                       bool in_path1) {
    // Only the name goes: a link, or one name of a file that others still show, leaves the
    // file's mode and attributes as they are.
    platform::EntryName name = entry_name(directory, entry);
    bool removed = s.fs.guarded(name, platform::DiskArea::directory, platform::IoSide::write,
                                [&] { return s.fs.remove_file(name, true); }) == platform::DosResult::ok;
    panes::Pane& own = in_path1 ? s.pane1 : s.pane2;
    panes::Pane& other = in_path1 ? s.pane2 : s.pane1;
    panes::draw_volume_figures(s, own);
    if (!s.pane1.path.empty() && !s.pane2.path.empty() && s.pane1.path[0] == s.pane2.path[0])
        panes::draw_volume_figures(s, other);
    return removed;
}

int delete_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& path,
                int pane_number) {
    ProcessingState& st = mp.state;
    if (pane.last_file < 0) return kPassDone;
    ProgressWindow window(mp, pane_number == 1 ? " Deleting from Input Path " : " Deleting from Destination ");
    int total = pane.stats->deletes;
    int ordinal = 0;
    int last = std::min(pane.last_file, static_cast<int>(files.size()) - 1);
    for (st.entry_index = 0; st.entry_index <= last; ++st.entry_index) {
        panes::FileEntry& entry = *files[static_cast<size_t>(st.entry_index)];
        if (entry.mark != 'D') continue;
        if (check_stop_key(mp)) {
            window.close();
            return kPassStopped;
        }
        ++ordinal;
        write_progress_line(mp, "Deleting file " + toolkit::format_figure(static_cast<uint64_t>(ordinal), 6) + " of " +
                                    toolkit::format_figure(static_cast<uint64_t>(std::max(total, 0)), 6) + " : " +
                                    entry.name);
        // The file stays, without a message; the pane shows it again when it is read.
        if (!delete_entry_file(mp.s, path, entry, pane_number == 1)) count_failure(mp, "Error deleting file.");
        panes::uncount_mark(*pane.stats, entry.mark, entry.size);
        pane.dir_space -= std::min(pane.dir_space, entry.size);
        panes::draw_dir_space(mp.s);
        panes::draw_stats(mp.s);
    }
    window.finish();
    return kPassDone;
}

}  // namespace kelpo::actions
