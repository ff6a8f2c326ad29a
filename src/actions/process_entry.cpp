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
int refusal_code(EntryAction action, Refusal why) {
    bool linked = why == Refusal::linked;
    switch (action) {
        case EntryAction::encrypt:
        case EntryAction::decrypt: return linked ? kEncryptLinked : kEncryptNotListed;
        case EntryAction::squeeze:
        case EntryAction::unsqueeze: return linked ? kSqueezeLinked : kSqueezeNotListed;
        case EntryAction::copy: break;
    }
    return kMoveNotListed;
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

// The entry that process_entry works on and where its output goes.
struct EntryWork {
    EntryAction action = EntryAction::copy;
    CopyDirection direction = CopyDirection::path1_to_path2;  // of a copy
    bool takes_attributes = false;  // the output takes the entry's attributes
    FileEntry* entry = nullptr;
    // The old file that a replacing copy takes the place of goes only when the copy is complete,
    // but its room is counted as free.
    bool replace = false;
    bool to_server = false;  // the server's free room is not known here: a file it cannot take fails there
};

// The names the work goes by and the attributes its output takes.
struct WorkNames {
    platform::EntryName in, out;
    uint8_t attr = 0;                   // the source's attributes, for a finished copy
    std::optional<uint8_t> work_attr;  // those the encrypt and squeeze outputs take
    Refusal refused = Refusal::none;
};

// Room for the entry on the destination drive: while it does not fit, a later entry that does
// takes its turn (a copy outside add-only mode), or the Disk Full prompt asks for another disk.
// False after I or Q there.
bool make_room(MarkProcessor& mp, Pane& source, Pane& destination, panes::EntryList& list,
               EntryWork& w) {
    panes::Session& s = mp.s;
    ProcessingState& st = mp.state;
    auto room = [&](bool fresh) {
        uint64_t bytes = free_room(mp, destination, fresh);
        if (w.replace) bytes += s.fs.bytes_freed_by_replacing(entry_name(destination.path, *w.entry));
        return bytes;
    };
    uint64_t free = w.to_server ? UINT64_MAX : room(false);
    if (w.entry->size > free) free = room(true);  // nothing is refused on a figure from before
    if (source.path == destination.path || w.to_server) return true;

    while (w.entry->size > free) {
        if (w.action == EntryAction::copy && !st.add_only_mode) {
            int found = find_fitting_entry(mp, destination, list, free);
            if (found >= 0) {
                // The entry that did not fit comes again after this one.
                --st.entry_index;
                w.entry = list[static_cast<size_t>(found)].get();
                w.replace = false;  // the one found is not in the destination
                return true;
            }
        }
        char mark = w.entry->mark;  // Q clears the marks
        int answer = prompt_disk_full(mp, source, destination, *w.entry);
        free = room(true);
        if (answer == -1) {
            // The error text then stands on this file's own line.
            if (w.action == EntryAction::copy) write_copy_line(mp, *w.entry, mark);
            return false;
        }
    }
    return true;
}

// The names and attributes of the work on w's entry, and whether it is refused before it begins.
WorkNames settle_names(MarkProcessor& mp, const Pane& source, const Pane& destination, const EntryWork& w) {
    panes::Session& s = mp.s;
    const FileEntry& entry = *w.entry;
    // The work goes by the host name the source was listed with, and the output takes it too.
    // Only a finished copy takes the source's attributes (a new file reads as archive only).
    WorkNames n{entry_name(source.path, entry), entry_name(destination.path, entry),
                static_cast<uint8_t>(entry.attr & ~platform::kAttrDirectory), std::nullopt, Refusal::none};

    // The encrypt and squeeze outputs take the entry's attributes as they are put in place
    // (in place, so the file keeps them); into Path 2 they are new files.
    if (w.takes_attributes && !s.netbios_session) n.work_attr = n.attr;

    bool copy = w.action == EntryAction::copy;
    if (!s.netbios_session && (!copy || entry.mark == 'M')) {
        bool in_place = !copy && s.fs.same_file(n.in, n.out);
        // An output in place replaces the file listed, and only while the name leads to it.
        if (in_place) n.out = entry_name(destination.path, entry, true);
        n.refused = refusal(s, entry, n.in, in_place);
    }
    return n;
}

// The work itself, by the routine of the action; its result code.
int carry_out(MarkProcessor& mp, const Pane& source, const Pane& destination, const EntryWork& w,
              const WorkNames& n, FileProgress& progress) {
    panes::Session& s = mp.s;
    const FileEntry& entry = *w.entry;
    switch (w.action) {
        case EntryAction::copy: {
            if (s.netbios_session) return netbios_copy_file(mp, entry, source, destination, w.direction);
            CopyOptions options;
            options.replace = w.replace;
            options.move = entry.mark == 'M';
            if (w.takes_attributes) options.attr = n.attr;
            return copy_local_file(s.fs, n.in, n.out, options, progress.call());
        }
        case EntryAction::encrypt:
        case EntryAction::decrypt: {
            EncryptRequest request;
            request.action = w.action == EntryAction::encrypt ? CryptAction::encrypt : CryptAction::decrypt;
            request.password = mp.password;
            request.key = &mp.crypt_key;
            request.encrypt_again = mp.state.encrypt_again;
            return encrypt_file(s.fs, n.in, n.out, request, n.work_attr, progress.call());
        }
        case EntryAction::squeeze:
            mp.last_squeeze = {};
            return squeeze_file(s.fs, n.in, n.out, n.work_attr, &mp.last_squeeze,
                                [&mp](std::string_view note) { mp.squeeze_notes += note; }, progress.call());
        case EntryAction::unsqueeze: return unsqueeze_file(s.fs, n.in, n.out, n.work_attr, progress.call());
    }
    return kCopyOpenInput;
}

// After the work: the room it took, the input of a move deleted, the figures and the entry's
// mark (B: not done). Returns the result, which a move whose input stays turns into a failure.
int settle_entry(MarkProcessor& mp, Pane& source, Pane& destination, const EntryWork& w, const WorkNames& n,
                 int result) {
    panes::Session& s = mp.s;
    FileEntry& entry = *w.entry;
    if (result == 0 && !w.to_server) room_used(mp, destination, entry.size);

    if (entry.mark == 'M' && result == 0 && !s.fs.same_file(n.in, n.out)) {
        // A move whose input stays is no success: the file now stands in both places.
        if (delete_entry_file(s, source.path, entry, &source == &s.pane1) == platform::DosResult::ok)
            source.dir_space -= std::min(source.dir_space, entry.size);
        else
            result = kMoveDeleteInput;
    }
    destination.dir_space += entry.size;
    panes::uncount_mark(*source.stats, entry.mark, entry.size);
    redraw_volume_figures(mp);

    entry.mark = result != 0 ? kMarkNotDone : ' ';
    return result;
}

// The step itself, for every action.
int process_entry(MarkProcessor& mp, EntryWork w, Pane& source, Pane& destination, panes::EntryList& list) {
    panes::Session& s = mp.s;
    ProcessingState& st = mp.state;
    w.entry = list[static_cast<size_t>(st.entry_index)].get();
    w.replace = st.replace_existing;
    st.replace_existing = false;
    w.to_server = s.client_session() && &destination == &s.pane1;
    if (!make_room(mp, source, destination, list, w)) return -1;

    bool copy = w.action == EntryAction::copy;
    int figures_col = copy ? write_copy_line(mp, *w.entry, w.entry->mark) : kErrorCol;
    FileProgress progress(mp, w.entry->size, figures_col);
    WorkNames names = settle_names(mp, source, destination, w);
    // A refused entry is left as it is, with the code that the routine would have given.
    int result = names.refused == Refusal::none ? carry_out(mp, source, destination, w, names, progress)
                                                : refusal_code(w.action, names.refused);
    return settle_entry(mp, source, destination, w, names, result);
}

}  // namespace

int process_entry(MarkProcessor& mp, Pane& source, Pane& destination, panes::EntryList& list,
                  CopyDirection direction) {
    EntryWork w;
    w.action = EntryAction::copy;
    w.direction = direction;
    w.takes_attributes = direction == CopyDirection::path1_to_path2;
    return process_entry(mp, w, source, destination, list);
}

int process_entry(MarkProcessor& mp, EntryAction action, Pane& source, Pane& destination, panes::EntryList& list,
                  OutputAttributes attributes) {
    EntryWork w;
    w.action = action;
    w.takes_attributes = attributes == OutputAttributes::from_entry;
    return process_entry(mp, w, source, destination, list);
}

}  // namespace kelpo::actions
