// Placeholder; the NetBIOS transfers are written with the session. Until then a transfer
// reports an unknown error, so its mark is left marked B.
#include "actions/later_passes.h"

namespace kelpo::actions {

int netbios_copy_file(MarkProcessor&, const panes::FileEntry&, const std::string&, const std::string&, int) {
    return 7;
}

}  // namespace kelpo::actions
