// In-place editing of an entry's name, date, time and attribute flags in pane mode. Each editor
// reads keys itself, handles F1 and its own keys, and hands every other key to the dispatcher.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "panes/session.h"

namespace kelpo::panes {

void name_field(Session& s, FileEntry* entry);
void date_field(Session& s, FileEntry* entry);
void time_field(Session& s, FileEntry* entry);
// field 5-9: SHR, RDO, HID, SYS, ARC.
void attr_field(Session& s, FileEntry* entry, int field);

// The help window of a field (2 name, 3-4 date and time, 5-9 attributes), opened near the
// cursor row; waits for one key.
void field_help(Session& s, int field);

}  // namespace kelpo::panes
