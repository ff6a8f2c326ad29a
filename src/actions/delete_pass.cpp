// The delete pass of one pane, and the deletion of one file whatever its attributes.
#include <array>
#include <string_view>

#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "toolkit/text.h"

namespace kelpo::actions {

platform::DosResult delete_entry_file(panes::Session& s, const std::string& directory, const panes::FileEntry& entry,
                                      bool in_path1) {
    // Only the name goes, and only while it leads to the file listed: a link, or one name of a
    // file that others still show, leaves the file's mode and attributes as they are.
    platform::EntryName name = entry_name(directory, entry, true);
    platform::DosResult removed = s.fs.guarded(name, platform::DiskArea::directory, platform::IoSide::write,
                                               [&] { return s.fs.remove_file(name, true); });
    panes::Pane& own = in_path1 ? s.pane1 : s.pane2;
    panes::Pane& other = in_path1 ? s.pane2 : s.pane1;
    panes::draw_volume_figures(s, own);
    if (!s.pane1.path.empty() && !s.pane2.path.empty() && s.pane1.path[0] == s.pane2.path[0])
        panes::draw_volume_figures(s, other);
    return removed;
}

namespace {

struct DeleteErrorText {
    platform::DosResult result;
    const char* text;
};
// The texts of a delete that failed (any result not here: the last).
constexpr std::array<DeleteErrorText, 2> kDeleteErrorTexts = {{
    {platform::DosResult::entry_changed, "Not the file listed."},
    {platform::DosResult::access_denied, "Error deleting file."},
}};

std::string_view delete_error_text(platform::DosResult r) {
    for (const auto& t : kDeleteErrorTexts)
        if (t.result == r) return t.text;
    return kDeleteErrorTexts.back().text;
}

}  // namespace

PassResult delete_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& path,
                       int pane_number) {
    ProcessingState& st = mp.state;
    if (pane.last_file < 0) return PassResult::done;
    ProgressWindow window(mp, pane_number == 1 ? " Deleting from Input Path " : " Deleting from Destination ");
    int total = pane.stats->deletes;
    int ordinal = 0;
    int last = std::min(pane.last_file, static_cast<int>(files.size()) - 1);
    for (st.entry_index = 0; st.entry_index <= last; ++st.entry_index) {
        panes::FileEntry& entry = *files[static_cast<size_t>(st.entry_index)];
        if (entry.mark != 'D') continue;
        if (check_stop_key(mp)) {
            window.close();
            return PassResult::stopped;
        }
        ++ordinal;
        write_progress_line(mp, "Deleting file " + toolkit::format_figure(static_cast<uint64_t>(ordinal), 6) + " of " +
                                    toolkit::format_figure(static_cast<uint64_t>(std::max(total, 0)), 6) + " : " +
                                    entry.name);
        platform::DosResult r = delete_entry_file(mp.s, path, entry, pane_number == 1);
        panes::uncount_mark(*pane.stats, entry.mark, entry.size);
        if (r == platform::DosResult::ok) {
            pane.dir_space -= std::min(pane.dir_space, entry.size);
        } else {
            entry.mark = kMarkNotDone;
            write_progress_error(mp, delete_error_text(r));
        }
        panes::draw_dir_space(mp.s);
        panes::draw_stats(mp.s);
    }
    window.finish();
    return PassResult::done;
}

}  // namespace kelpo::actions
