/*
 * Mounts a size-limited tmpfs over a directory and detaches it at the end; the remounts and the
 * destructor act only if the first mount succeeded.
 */
#include "support/tmpfs_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kelpo::testing {

TmpfsMount::TmpfsMount(const std::string& directory, uint64_t bytes) : directory_(directory) {
    std::error_code ec;
    // If the directory cannot be made, the mount below fails too and its reason ends up in
    // why_not_.
    std::filesystem::create_directories(directory, ec);
    std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("kelpo-test", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        mounted_ = true;
    else
        why_not_ = std::string("mounting a tmpfs is not allowed here: ") + std::strerror(errno);
}

bool TmpfsMount::remount_read_only() {
    // A remount sets the flags anew, so nosuid and nodev are repeated to keep them.
    return mounted_ && ::mount("kelpo-test", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                               nullptr) == 0;
}

bool TmpfsMount::remount_writable() {
    return mounted_ &&
           ::mount("kelpo-test", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

TmpfsMount::~TmpfsMount() {
    // MNT_DETACH takes the mount out of the tree even while files on it are still open.
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
}

}  // namespace kelpo::testing
