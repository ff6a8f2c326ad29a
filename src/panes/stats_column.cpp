// The statistics column at the right of the pane area: Dir Space, the byte sums of the D, C and
// M marks and their counts; and the counting of marks into a pane's PaneStats record.
#include "panes/pane_display.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::panes {

namespace {

using config::ColorSlot;

void put_figure(Session& s, uint64_t value, int width, int row, int col) {
    s.ui.screen.put_text(toolkit::format_figure(value, width), row, col, s.ui.colors[ColorSlot::scrn_oldinfo_for],
                         s.ui.colors[ColorSlot::scrn_oldinfo_bck]);
}

uint64_t count_value(int count) { return count > 0 ? static_cast<uint64_t>(count) : 0; }

// The counter of a letter, nullptr for letters that are not counted (blank, T, X, B ...).
int* counter(PaneStats& st, char mark) {
    switch (mark) {
    case 'C': return &st.copies;
    case 'D': return &st.deletes;
    case 'M': return &st.moves;
    case 'E': case 'N': return &st.crypts;
    case 'S': case 'U': return &st.squeezes;
    case 'H': return &st.modes;
    case 'P': return &st.prints;
    default: return nullptr;
    }
}

uint64_t* byte_sum(PaneStats& st, char mark) {
    switch (mark) {
    case 'C': return &st.copy_bytes;
    case 'D': return &st.delete_bytes;
    case 'M': return &st.move_bytes;
    default: return nullptr;
    }
}

void redraw_if_shown(Session& s, const Pane& pane) {
    if (pane.stats == s.active_pane->stats) draw_stats(s);
}

}  // namespace

void draw_dir_space(Session& s, const Pane& pane) {
    put_figure(s, pane.dir_space, layout::kSumWidth, layout::kDirSpaceLabelRow + 1, layout::kStatsCol);
}

void draw_stats(Session& s) {
    const PaneStats& st = *s.active_pane->stats;
    using namespace layout;
    put_figure(s, st.delete_bytes, kSumWidth, kDeleteSpaceLabelRow + 1, kStatsCol);
    put_figure(s, st.copy_bytes, kSumWidth, kCopySpaceLabelRow + 1, kStatsCol);
    put_figure(s, st.move_bytes, kSumWidth, kMoveSpaceLabelRow + 1, kStatsCol);
    put_figure(s, count_value(st.deletes), kCountWidth, kDeletesRow, kStatsCountCol);
    put_figure(s, count_value(st.copies), kCountWidth, kCopiesRow, kStatsCountCol);
    put_figure(s, count_value(st.moves), kCountWidth, kMovesRow, kStatsCountCol);
}

void uncount_mark(PaneStats& st, char old_mark, uint64_t size) {
    if (int* c = counter(st, old_mark)) --*c;
    // Never below zero, so a figure cannot wrap round to an absurd value.
    if (uint64_t* b = byte_sum(st, old_mark)) *b = *b >= size ? *b - size : 0;
}

void count_mark(PaneStats& st, char old_mark, char new_mark, uint64_t size) {
    if (old_mark == new_mark) return;
    if (old_mark != ' ') uncount_mark(st, old_mark, size);
    if (int* c = counter(st, new_mark)) ++*c;
    if (uint64_t* b = byte_sum(st, new_mark)) *b += size;
}

void count_mark(Session& s, Pane& pane, char old_mark, char new_mark, uint64_t size) {
    if (old_mark == new_mark) return;
    count_mark(*pane.stats, old_mark, new_mark, size);
    redraw_if_shown(s, pane);
}

void uncount_mark(Session& s, Pane& pane, char old_mark, uint64_t size) {
    uncount_mark(*pane.stats, old_mark, size);
    redraw_if_shown(s, pane);
}

void clear_stats(Session& s, Pane& pane) {
    pane.stats->clear();
    redraw_if_shown(s, pane);
}

}  // namespace kelpo::panes
