// What differs between the DOS-flavoured kelpo and the OS/2-flavoured pkelpo. Each flavour lives
// in its own file; the rest of the program reads these values and never asks which one it is.
#pragma once

#include <string_view>

namespace kelpo::panes {

struct Flavour {
    std::string_view program_name;
    std::string_view quit_question;
    bool quit_c_changes_directory;  // "C" at the quit question changes to the active path
    bool os2_label;                 // "OS/2" in the bottom frame
    bool critical_error_window;     // device errors open the Abort/Retry/Ignore window
    bool serves_drive_list;         // a NetBIOS server answers the request for its drive letters
};

const Flavour& dos_flavour();
const Flavour& os2_flavour();

}  // namespace kelpo::panes
