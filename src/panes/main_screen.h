// The splash and the main screen: outer frame, title, labels, the two display frames, the header
// with both paths, and the volume figures.
#pragma once

#include "panes/session.h"

namespace kelpo::panes {

// The version shown at the top right of the main screen ("002" "." "001").
inline constexpr const char* kMajorVersion = "002";
inline constexpr const char* kMinorVersion = "001";

void draw_splash(Session& s);
void draw_main_screen(Session& s);
void draw_outer_frame(Session& s);
void draw_long_frame(Session& s);
void draw_dual_frame(Session& s);
void draw_header(Session& s);
void draw_volume_figures(Session& s, const Pane& pane);
// Both panes drawn again, active the active one: in the dual display the other pane's list
// without its marker, then the header, the active list and both volume figures.
void draw_both_panes(Session& s, Pane* active);
// The bar of the main screen with one key highlighted (0: none).
void draw_main_key_bar(Session& s, int key_number);
// Percent full from the disk total and the free bytes (100 when the total is unknown).
unsigned percent_full(uint64_t total, uint64_t free);

}  // namespace kelpo::panes
