// Permission bits that hold for a test running as root: root passes every check of the bits by
// the capabilities that override them, so a test that needs a directory it cannot read drops
// those capabilities for its scope (this thread and the threads it starts meanwhile) and takes
// them back at the end. For any other user the bits hold already.
#pragma once

#include <string>

namespace kelpo::testing {

class PermissionBitsHold {
public:
    PermissionBitsHold();
    ~PermissionBitsHold();
    PermissionBitsHold(const PermissionBitsHold&) = delete;
    PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;
    // Whether the bits hold now; when not, why_not says why (the test skips).
    bool holding() const { return holding_; }
    const std::string& why_not() const { return why_not_; }

private:
    bool dropped_ = false;
    bool holding_ = false;
    std::string why_not_;
};

}  // namespace kelpo::testing
