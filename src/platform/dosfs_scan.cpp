// The listing of a directory for a walk of a whole tree: kinds and sizes only, so that a tree of
// thousands of directories costs one reading and one stat of each file, and no attribute bits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dosfs_internal.h"

namespace kelpo::platform {

DosResult DosFs::scan_directory(std::string_view dos_dir, std::vector<ScanEntry>& out) {
    out.clear();
    detail::ParsedPath p;
    DosResult r = impl_->parse(dos_dir, p);
    if (r != DosResult::ok) return r;
    detail::Walked dir;
    const detail::NameTable* table = nullptr;
    r = impl_->walk(p, p.comps.size(), dir, &table);
    if (r == DosResult::file_not_found) return DosResult::path_not_found;
    if (r != DosResult::ok) return r;
    if (!dir.is_dir && !dir.is_link) return DosResult::path_not_found;
    const detail::Drive& d = *impl_->drive(p.drive);
    detail::Fd dir_fd(detail::open_beneath(d, dir.rel, O_PATH | O_DIRECTORY));
    if (!dir_fd.ok()) return -dir_fd.get() == EXDEV ? DosResult::path_not_found : dos_result_from_errno(-dir_fd.get());
    if (!table) {
        int err = 0;
        table = impl_->table(d, dir.rel, dir.host, err);
        if (!table) return err == ENOENT || err == ENOTDIR ? DosResult::path_not_found : dos_result_from_errno(err);
    }
    out.reserve(table->entries.size());
    for (const detail::NameEntry& e : table->entries) {
        ScanEntry s;
        s.name = e.dos;
        s.host_name = e.host;
        if (e.is_dir) {
            s.is_dir = true;
        } else {
            struct stat st {};
            if (e.is_link) {
                s.is_link = true;
                detail::Fd fd(detail::open_beneath(d, detail::rel_join(dir.rel, e.host), O_PATH));
                if (fd.ok() && fstat(fd.get(), &st) == 0) {
                    s.is_dir = S_ISDIR(st.st_mode);
                    if (S_ISREG(st.st_mode)) s.size = static_cast<uint64_t>(st.st_size);
                }
            } else if (fstatat(dir_fd.get(), e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                s.is_dir = S_ISDIR(st.st_mode);  // made since the reading
                if (S_ISREG(st.st_mode)) s.size = static_cast<uint64_t>(st.st_size);
            } else {
                continue;  // gone since the reading
            }
        }
        out.push_back(std::move(s));
    }
    return DosResult::ok;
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
