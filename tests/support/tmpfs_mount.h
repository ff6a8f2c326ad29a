// A small tmpfs mounted for one test, so that a full disk can be met for real. Mounting needs
// privileges; where it is not allowed, mounted() is false and the test skips.
#pragma once

#include <cstdint>
#include <string>

namespace kelpo::testing {

class TmpfsMount {
public:
    TmpfsMount(const std::string& directory, uint64_t bytes);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return mounted_; }
    // Makes the mounted file system read-only (files stay readable); false when refused.
    bool remount_read_only();
    // And writable again; false when refused.
    bool remount_writable();
    const std::string& why_not() const { return why_not_; }

private:
    std::string directory_;
    bool mounted_ = false;
    std::string why_not_;
};

}  // namespace kelpo::testing
