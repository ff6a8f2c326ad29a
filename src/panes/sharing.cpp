// The sharing of entries and statistics between the panes: while both show the same path they
// hold the same FileEntry records and use one PaneStats record. Pane 1 owns stats1, pane 2 stats2.
#include "panes/directory.h"

namespace kelpo::panes {

namespace {

PaneStats* own_record(Session& s, const Pane& pane) { return &pane == &s.pane1 ? &s.stats1 : &s.stats2; }

// The parts that make two panes share: the entry references, their counts, the Dir Space figure
// and the statistics record.
void share_entries(const Pane& from, Pane& to) {
    to.dir_list = from.dir_list;
    to.file_list = from.file_list;
    to.last_dir = from.last_dir;
    to.last_file = from.last_file;
    to.dir_space = from.dir_space;
    to.stats = from.stats;
}

}  // namespace

void copy_pane(Pane& from, Pane& to) {
    share_entries(from, to);
    to.cursor_index = from.cursor_index;
    to.cursor_row = from.cursor_row;
    to.field = from.field;
    to.disk_total = from.disk_total;
}

void copy_pane1_to_pane2(Session& s) { copy_pane(s.pane1, s.pane2); }

void take_other_entries(Session& s, Pane& pane) {
    free_entries(pane);
    share_entries(s.other_pane(pane), pane);  // cursor and field stay
}

void settle_stats(Session& s, Pane& pane) {
    Pane& other = s.other_pane(pane);
    // The server's pane never shares with the client's, whatever their paths.
    if (pane.path != other.path || s.client_session()) {
        PaneStats* mine = own_record(s, pane);
        if (other.stats == mine) {
            // The other pane still counts its marks in this record: it keeps them in its own.
            PaneStats* theirs = own_record(s, other);
            *theirs = *mine;
            other.stats = theirs;
        }
        pane.stats = mine;
        mine->clear();
    } else {
        other.stats = pane.stats;
    }
}

void rearrange_stats(Session& s, Pane& pane) {
    Pane* panes[] = {&s.pane1, &s.pane2};
    PaneStats* shared = pane.stats;
    for (Pane* p : panes) {
        PaneStats* own = own_record(s, *p);
        if (p->stats == shared && own != shared) {
            *own = *shared;
            p->stats = own;
        }
    }
    settle_stats(s, pane);
}

}  // namespace kelpo::panes
