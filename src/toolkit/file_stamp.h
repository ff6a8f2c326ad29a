// Setting a file's date and time from the texts the panes show ("MM/DD/YY", "HH:MMam"), and the
// path of a drive's current directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dosfs/dosfs.h"

namespace kelpo::toolkit {

// Sets the last-write date and time of path from the texts. An empty text keeps that part: the
// value passed in out_date / out_time when it is not 0, else the file's own. On return both out
// values hold what the file now carries. A text that names no possible date or time leaves that
// part as it was and gives invalid_data (the other part is still set).
platform::DosResult set_file_stamp(platform::DosFs& fs, const platform::EntryName& path, std::string_view date_text,
                                   std::string_view time_text, uint16_t& out_date, uint16_t& out_time);

// The packed value of a date text ("01/02/91", "01/01/100") or a time text ("12:30pm"); false
// when the text names no possible date or time.
bool parse_date_text(std::string_view text, uint16_t& packed);
bool parse_time_text(std::string_view text, uint16_t& packed);

// out = "X:\" and the drive's current directory; invalid_drive for a drive without a mapping.
platform::DosResult drive_path(platform::DosFs& fs, int drive, std::string& out);

}  // namespace kelpo::toolkit
