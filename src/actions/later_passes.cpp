// Placeholder; the encrypt, squeeze and directory passes and the NetBIOS transfers are written
// with their own formats and the session. Until then their passes do nothing and their engines
// report an unknown error, so a mark they own is left marked B.
#include "actions/later_passes.h"

namespace kelpo::actions {

int encrypt_pass(MarkProcessor&, panes::Pane&, panes::EntryList&, const std::string&, const std::string&, bool, int) {
    return 0;
}
int squeeze_pass(MarkProcessor&, panes::Pane&, panes::EntryList&, const std::string&, const std::string&, int) {
    return 0;
}
int directory_pass(MarkProcessor&, panes::Pane&, panes::Pane&, panes::EntryList&, int) { return 0; }

int encrypt_file(MarkProcessor&, char, const std::string&, const std::string&) { return 7; }
int squeeze_file(MarkProcessor&, const std::string&, const std::string&) { return 7; }
int unsqueeze_file(MarkProcessor&, const std::string&, const std::string&) { return 7; }
int netbios_copy_file(MarkProcessor&, const panes::FileEntry&, const std::string&, const std::string&, int) {
    return 7;
}

}  // namespace kelpo::actions
