// The control loop of the session: command-line mode and pane mode, and the key dispatch of both.
#pragma once

#include "panes/session.h"

namespace kelpo::panes {

void main_loop_step(Session& s);
void pane_mode(Session& s);
// Acts on s.last_key in pane mode; the field editors hand it every key they do not handle.
void dispatch_pane_key(Session& s, FileEntry* entry);
void toggle_display(Session& s);
void toggle_scan(Session& s);
// Acts on the mouse event just read (s.last_key is keys::Mouse), in pane mode or, with
// from_command_line, from the command line (mouse.cpp).
void pane_mouse(Session& s, bool from_command_line);

}  // namespace kelpo::panes
