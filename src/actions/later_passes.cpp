// Placeholder; the directory pass and the NetBIOS transfers are written with the session. Until
// then the directory pass does nothing and a transfer reports an unknown error, so its mark is
// left marked B.
#include "actions/later_passes.h"

namespace kelpo::actions {

int directory_pass(MarkProcessor&, panes::Pane&, panes::Pane&, panes::EntryList&, int) { return 0; }

int netbios_copy_file(MarkProcessor&, const panes::FileEntry&, const std::string&, const std::string&, int) {
    return 7;
}

}  // namespace kelpo::actions
