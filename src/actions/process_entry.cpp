// The per-file step of the copy, encrypt and squeeze passes: room on the destination drive
// (a later file that fits, or the Disk Full prompt), the work itself, and the figures after it.
#include "actions/later_passes.h"
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "actions/copy_local_file.h"
#include "panes/drives.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "toolkit/text.h"

namespace kelpo::actions {

using panes::FileEntry;
using panes::Pane;

std::string entry_path(const std::string& directory, const std::string& name) {
    return toolkit::join_path(directory, name);
}

platform::EntryName entry_name(const std::string& directory, const FileEntry& entry, bool as_listed) {
    return platform::EntryName::in(toolkit::trim_right(directory), entry.host(), as_listed ? entry.id : platform::FileId{});
}

namespace {

// Why the work on an entry is refused before it begins. In place, and before a move (which ends
// in a delete), the name must still lead to the file that was listed; in place, it must be no
// link and the file's only name, as replacing it would break the link into a copy.
enum class Refusal { none, not_listed, linked };

Refusal refusal(panes::Session& s, const FileEntry& e, const platform::EntryName& in, bool in_place) {
    platform::FindData now;
    if (s.fs.entry_info(in, now) != platform::DosResult::ok) return Refusal::none;  // the work fails on its own
    if (e.id.known() && now.id != e.id) return Refusal::not_listed;
    if (in_place && (now.is_link || now.links > 1)) return Refusal::linked;
    return Refusal::none;
}

// The result code of a refusal, in the codes of the routine that would have done the work.
int refusal_code(char action, Refusal why) {
    bool linked = why == Refusal::linked;
    switch (action) {
        case 'E':
        case 'D': return linked ? kEncryptLinked : kEncryptNotListed;
        case 'S':
        case 'U': return linked ? kSqueezeLinked : kSqueezeNotListed;
        default: return kMoveNotListed;
    }
}

bool output_exists(panes::Session& s, const Pane& destination, const FileEntry& e) {
    platform::FindData found;
    return s.fs.entry_info(entry_name(destination.path, e), found) == platform::DosResult::ok;
}

// The first entry after entry_index marked C or M that is smaller than the free space and not yet
// in the destination; -1 when there is none.
int find_fitting_entry(MarkProcessor& mp, const Pane& destination, const panes::EntryList& list, uint64_t free) {
    for (size_t i = static_cast<size_t>(mp.state.entry_index) + 1; i < list.size(); ++i) {
        const FileEntry& e = *list[i];
        if ((e.mark == 'C' || e.mark == 'M') && e.size < free && !output_exists(mp.s, destination, e))
            return static_cast<int>(i);
    }
    return -1;
}

// Writes the line; returns the column of its size figure, which the figures of a long copy take
// while it runs.
int write_copy_line(MarkProcessor& mp, const FileEntry& e, char mark) {
    ProcessingState& st = mp.state;
    bool move = mark == 'M';
    int ordinal = move ? ++st.move_ordinal : ++st.copy_ordinal;
    int total = move ? st.move_total : st.copy_total;
    std::string line;
    line.reserve(80);
    line += move ? "Moving  " : "Copying ";
    line += toolkit::format_figure(static_cast<uint64_t>(ordinal), 6);
    line += " of ";
    line += toolkit::format_figure(static_cast<uint64_t>(total), 6);
    line += " : ";
    line += e.name;
    line += ", ";
    if (e.name.size() < 13) line.append(13 - e.name.size(), ' ');
    int figure_col = kLineCol + static_cast<int>(line.size());
    line += toolkit::format_figure(e.size, 13);
    line += " bytes.";
    write_progress_line(mp, line);
    return figure_col;
}

// The terminal shows the figures at most every 50 ms (Ui::check_break), and each drawing of the
// volume figures asks the system for the free space, so the figures (volumes, Dir Space, the
// statistics column) are drawn again once that much time has passed; the pass draws them at its
// end and before any prompt (redraw_stale_volume_figures).
constexpr int64_t kFiguresInterval = 50;

void redraw_volume_figures(MarkProcessor& mp) {
    int64_t now = mp.s.ui.system_clock.monotonic_ms();
    if (now - mp.state.figures_drawn_ms < kFiguresInterval) {
        mp.state.figures_stale = true;
        return;
    }
    mp.state.figures_drawn_ms = now;
    mp.state.figures_stale = false;
    panes::draw_volume_figures(mp.s, mp.s.pane1);
    panes::draw_volume_figures(mp.s, mp.s.pane2);
    panes::draw_dir_space(mp.s);
    panes::draw_stats(mp.s);
}

}  // namespace

void redraw_stale_volume_figures(MarkProcessor& mp) {
    if (!mp.state.figures_stale) return;
    mp.state.figures_drawn_ms = -1000;
    redraw_volume_figures(mp);
}

void before_prompt(MarkProcessor& mp) {
    mp.state.room_known = false;  // read afresh after the question
    redraw_stale_volume_figures(mp);
    mp.s.fs.pause_holds();  // nothing stays open on a drive while the user is asked
}

namespace {

// The free room of the destination's file system. Asked once, then counted down by what the run
// writes there, while the figure is far from what a file needs; asked again when it comes near,
// and after any prompt (the user may have changed the disk, others may have used it).
uint64_t free_room(MarkProcessor& mp, const Pane& destination, bool fresh) {
    ProcessingState& st = mp.state;
    constexpr uint64_t kSlack = 64u << 20;
    bool near = st.room_free < st.room_free / 8 + kSlack;
    if (fresh || near || !st.room_known || st.room_path != destination.path) {
        st.room_free = panes::free_bytes(mp.s, destination);
        st.room_path = destination.path;
        st.room_known = true;
    }
    return st.room_free;
}

// What a file written to the destination took of the room counted.
void room_used(MarkProcessor& mp, const Pane& destination, uint64_t bytes) {
    ProcessingState& st = mp.state;
    if (!st.room_known || st.room_path != destination.path) return;
    constexpr uint64_t kBlock = 4096;  // allocation rounds up
    uint64_t used = (bytes + kBlock - 1) / kBlock * kBlock + kBlock;
    st.room_free -= std::min(st.room_free, used);
}

}  // namespace

int process_entry(MarkProcessor& mp, char action, Pane& source, Pane& destination, panes::EntryList& list,
                  int direction) {
    panes::Session& s = mp.s;
    ProcessingState& st = mp.state;
    FileEntry* entry = list[static_cast<size_t>(st.entry_index)].get();
    // The old file that a replacing copy takes the place of goes only when the copy is complete,
    // but its room is counted as free.
    bool replace = st.replace_existing;
    st.replace_existing = false;
    auto room = [&](bool fresh) {
        uint64_t bytes = free_room(mp, destination, fresh);
        if (replace) bytes += s.fs.bytes_freed_by_replacing(entry_name(destination.path, *entry));
        return bytes;
    };
    // The server's free room is not known here: a file it cannot take fails there.
    bool to_server = s.client_session() && &destination == &s.pane1;
    uint64_t free = to_server ? UINT64_MAX : room(false);
    if (entry->size > free) free = room(true);  // nothing is refused on a figure from before

    if (source.path != destination.path && !to_server) {
        while (entry->size > free) {
            if (action == 'C' && !st.add_only_mode) {
                int found = find_fitting_entry(mp, destination, list, free);
                if (found >= 0) {
                    // The entry that did not fit comes again after this one.
                    --st.entry_index;
                    entry = list[static_cast<size_t>(found)].get();
                    replace = false;  // the one found is not in the destination
                    break;
                }
            }
            char mark = entry->mark;  // Q clears the marks
            int answer = prompt_disk_full(mp, source, destination, *entry);
            free = room(true);
            if (answer == -1) {
                // The error text then stands on this file's own line.
                if (action == 'C') write_copy_line(mp, *entry, mark);
                return -1;
            }
        }
    }

    int figures_col = action == 'C' ? write_copy_line(mp, *entry, entry->mark) : kErrorCol;
    FileProgress progress(mp, entry->size, figures_col);
    // The work goes by the host name the source was listed with, and the output takes it too.
    platform::EntryName in = entry_name(source.path, *entry);
    platform::EntryName out = entry_name(destination.path, *entry);
    // Only a finished copy takes the source's attributes (a new file reads as archive only).
    uint8_t attr = static_cast<uint8_t>(entry->attr & ~platform::kAttrDirectory);

    // The encrypt and squeeze outputs take the entry's attributes as they are put in place
    // (in place, so the file keeps them); into Path 2 they are new files.
    std::optional<uint8_t> work_attr;
    if (direction == 0 && !s.netbios_session) work_attr = attr;

    Refusal refused = Refusal::none;
    if (!s.netbios_session && (action != 'C' || entry->mark == 'M')) {
        bool in_place = action != 'C' && s.fs.same_file(in, out);
        // An output in place replaces the file listed, and only while the name leads to it.
        if (in_place) out = entry_name(destination.path, *entry, true);
        refused = refusal(s, *entry, in, in_place);
    }

    int result = 0;
    switch (refused == Refusal::none ? action : 0) {
        case 0: result = refusal_code(action, refused); break;  // nothing is done
        case 'C':
            if (s.netbios_session) {
                result = netbios_copy_file(mp, *entry, source, destination, direction);
            } else {
                CopyOptions options;
                options.replace = replace;
                options.move = entry->mark == 'M';
                if (direction == 0) options.attr = attr;
                result = copy_local_file(s.fs, in, out, options, progress.call());
            }
            break;
        case 'E':
        case 'D': {
            EncryptRequest request;
            request.action = action;
            request.password = mp.password;
            request.key = &mp.crypt_key;
            request.encrypt_again = st.encrypt_again;
            result = encrypt_file(s.fs, in, out, request, work_attr, progress.call());
            break;
        }
        case 'S':
            mp.last_squeeze = {};
            result = squeeze_file(s.fs, in, out, work_attr, &mp.last_squeeze,
                                  [&mp](std::string_view note) { mp.squeeze_notes += note; }, progress.call());
            break;
        case 'U': result = unsqueeze_file(s.fs, in, out, work_attr, progress.call()); break;
        default: result = kCopyOpenInput; break;
    }

    if (result == 0 && !to_server) room_used(mp, destination, entry->size);

    if (entry->mark == 'M' && result == 0 && !s.fs.same_file(in, out)) {
        // A move whose input stays is no success: the file now stands in both places.
        if (delete_entry_file(s, source.path, *entry, &source == &s.pane1) == platform::DosResult::ok)
            source.dir_space -= std::min(source.dir_space, entry->size);
        else
            result = kMoveDeleteInput;
    }
    destination.dir_space += entry->size;
    panes::uncount_mark(*source.stats, entry->mark, entry->size);
    redraw_volume_figures(mp);

    entry->mark = result != 0 ? 'B' : ' ';
    return result;
}

}  // namespace kelpo::actions
