// The squeeze pass of the S and U marks: the progress lines, the compression figure, the plain
// copy of a file that is not squeezed (or whose squeezed form came out larger), and the texts of
// the coder's result codes.
#include "actions/copy_local_file.h"
#include "actions/later_passes.h"
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "actions/squeezed_file.h"
#include "panes/pane_display.h"
#include "toolkit/text.h"

namespace kelpo::actions {

using namespace config;

namespace {

panes::Pane& pane_of_path(MarkProcessor& mp, panes::Pane& pane, const std::string& path) {
    if (pane.path == path) return pane;
    return mp.s.pane1.path == path ? mp.s.pane1 : mp.s.pane2;
}

// The file unchanged at the output, replacing what is there once complete; the input itself is
// never replaced (the copy then fails).
int plain_copy(MarkProcessor& mp, const std::string& input_path, const std::string& output_path,
               const panes::FileEntry& entry) {
    CopyOptions options;
    options.replace = true;
    FileProgress progress(mp, entry.size);
    return copy_local_file(mp.s.fs, entry_name(input_path, entry), entry_name(output_path, entry), options,
                           progress.call());
}

// The part of the input that squeezing saved, in percent (0 for an empty input).
int64_t compression_percent(uint64_t input, uint64_t output) {
    if (input == 0) return 0;
    return (static_cast<int64_t>(input) - static_cast<int64_t>(output)) * 100 / static_cast<int64_t>(input);
}

}  // namespace

PassResult squeeze_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& input_path,
                        const std::string& output_path, OutputAttributes attributes) {
    ProcessingState& st = mp.state;
    if (pane.last_file < 0) return PassResult::done;
    panes::Session& s = mp.s;
    const auto& c = s.ui.colors;
    panes::Pane& output = pane_of_path(mp, pane, output_path);
    ProgressWindow window(mp, " Squeezing / Un-squeezing ");
    int total = pane.stats->squeezes;
    int ordinal = 0;

    platform::DirectoryHold hold(s.fs);
    int last = std::min(pane.last_file, static_cast<int>(files.size()) - 1);
    for (st.entry_index = 0; st.entry_index <= last; ++st.entry_index) {
        panes::FileEntry& entry = *files[static_cast<size_t>(st.entry_index)];
        char mark = entry.mark;
        if (mark != 'S' && mark != 'U') continue;
        ++ordinal;
        uint64_t input_size = entry.size;
        int row = next_progress_row(mp);
        s.ui.screen.put_text(std::string(mark == 'S' ? "  S" : "Uns") + "queezing" +
                                 toolkit::format_figure(static_cast<uint64_t>(ordinal), 6, false) + " of" +
                                 toolkit::format_figure(static_cast<uint64_t>(total), 6, false) + " :" + entry.name,
                             row, kInsideCol, c[windo_oldinfo_for], c[windo_oldinfo_bck]);
        if (confirm_file_exists(mp, pane, output, entry, 'Y') == -1) {
            panes::uncount_mark(*pane.stats, mark, entry.size);
            entry.mark = ' ';
        } else {
            mp.squeeze_notes.clear();
            EntryAction action = mark == 'S' ? EntryAction::squeeze : EntryAction::unsqueeze;
            int result = process_entry(mp, action, pane, output, files, attributes);
            if (result != 0) write_progress_error(mp, squeeze_error_text(result));
            if (mark == 'U' && result == kUnsqueezeNotSqueezed) {
                // Not squeezed: the file goes over unchanged (never over itself).
                if (plain_copy(mp, input_path, output_path, entry) == kCopyOk) entry.mark = ' ';
            } else if (mark == 'S' && result == 0) {
                const SqueezeFileReport& rep = mp.last_squeeze;
                uint64_t new_size = rep.output_bytes;
                if (rep.larger) {
                    // Never kept larger than the input: in place the input stays, elsewhere a
                    // plain copy takes the place of the squeezed form.
                    if (!rep.in_place) {
                        int copied = plain_copy(mp, input_path, output_path, entry);
                        if (copied != kCopyOk) {
                            write_progress_error(mp, copy_error_text(copied));
                            entry.mark = kMarkNotDone;
                        }
                    }
                    new_size = input_size;
                }
                std::string figure = toolkit::format_figure(
                    static_cast<uint64_t>(std::max<int64_t>(0, compression_percent(input_size, new_size))), 3, false);
                s.ui.screen.put_text(figure + "% compression", st.progress_row, kErrorCol, c[windo_oldinfo_for],
                                     c[windo_oldinfo_bck]);
                if (!mp.squeeze_notes.empty()) write_progress_line(mp, mp.squeeze_notes);
            }
        }
        if (st.exists_answer == 'Q') {
            return window.end(PassResult::quit);
        }
        if (check_stop_key(mp)) {
            return window.end(PassResult::stopped);
        }
    }
    return window.end(PassResult::done);
}

}  // namespace kelpo::actions
