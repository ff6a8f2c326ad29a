// The listing of one directory with kinds and sizes only (no attribute bits), and whether one
// directory lies within another.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfs/dosfs_internal.h"

namespace kelpo::platform {

DosResult DosFs::scan_directory(std::string_view dos_dir, std::vector<ScanEntry>& out) {
    out.clear();
    TreeReader reader(*this, dos_dir, 0);
    return reader.take(0, out);
}

bool DosFs::directory_within(const EntryName& inner, const EntryName& outer) const {
    detail::Target ti, to;
    struct stat want {}, st {};
    detail::Fd at;
    if (impl_->target(inner, ti) != DosResult::ok || impl_->target(outer, to) != DosResult::ok ||
        impl_->stat_target(to, want) != DosResult::ok || impl_->stat_target(ti, st, &at) != DosResult::ok)
        return false;
    // Up through the parents of the directory itself (only looked at, never opened for more),
    // until the top of the host's tree.
    for (int level = 0; level < 4096; ++level) {
        if (st.st_dev == want.st_dev && st.st_ino == want.st_ino) return true;
        detail::Fd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat parent {};
        if (!up.ok() || fstat(up.get(), &parent) != 0) return false;
        if (parent.st_dev == st.st_dev && parent.st_ino == st.st_ino) return false;  // the top
        st = parent;
        at = std::move(up);
    }
    return false;
}

}  // namespace kelpo::platform
