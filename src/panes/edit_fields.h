// In-place editing of an entry's name, date, time and attribute flags in pane mode. Each editor
// reads keys itself, handles F1 and its own keys, and hands every other key to the dispatcher.
// Also the display forms of a packed date and time and their way back into a file's stamp.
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

// "MM/DD/YY" with the last two digits of the year, also from 2000 on (as the panes show it).
std::string date_display(uint16_t date);
// "HH:MMam": hours 0-12 as they are with "am", 13-23 as 1-11 with "pm".
std::string time_display(uint16_t time);
// The packed date of a typed "MM/DD/YY" (00-79 are 2000-2079; also a three-digit year less 1900,
// a four-digit year, or ":3" for 2003), or 0 when it is no valid date.
uint16_t parse_date_text(std::string_view text);
// The packed time (seconds 0) of a typed "HH:MMam"/"HH:MMpm"; -1 when it is no valid time.
int parse_time_text(std::string_view text);
// Sets the file's date and/or time from the texts. date and time come in as the values to keep
// and go out as the new ones: an empty text, or one that is no valid date or time, keeps its
// part. Returns 0, or -1 when the file system refused (date and time still give the new values).
int set_file_stamp(platform::DosFs& fs, std::string_view path, std::string_view date_text,
                   std::string_view time_text, uint16_t& date, uint16_t& time);

}  // namespace kelpo::panes
