#include "support/permission_bits.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelpo::testing {

namespace {

// Reading, searching and writing against the bits; changing modes (CAP_FOWNER) stays, so a
// test can give a directory its rights back.
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The raw calls act on the calling thread alone, which is what a scope of one test wants.
bool set_effective(bool with_overrides, std::string& why) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        why = std::string("capget: ") + std::strerror(errno);
        return false;
    }
    data[0].effective = with_overrides ? data[0].effective | (data[0].permitted & kOverrides)
                                       : data[0].effective & ~kOverrides;
    if (syscall(SYS_capset, &header, data) != 0) {
        why = std::string("capset: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

PermissionBitsHold::PermissionBitsHold() {
    if (geteuid() != 0) {
        holding_ = true;
        return;
    }
    dropped_ = holding_ = set_effective(false, why_not_);
}

PermissionBitsHold::~PermissionBitsHold() {
    std::string why;
    if (dropped_) set_effective(true, why);
}

}  // namespace kelpo::testing
