// In-place editing of an entry's name, date, time and attribute flags in pane mode. Each editor
// reads keys itself, handles F1 and its own keys, and hands every other key to the dispatcher.
#pragma once

#include "panes/session.h"

namespace kelpo::panes {

void name_field(Session& s, FileEntry* entry);
void date_field(Session& s, FileEntry* entry);
void time_field(Session& s, FileEntry* entry);
// field 5-9: SHR, RDO, HID, SYS, ARC.
void attr_field(Session& s, FileEntry* entry, int field);

}  // namespace kelpo::panes
