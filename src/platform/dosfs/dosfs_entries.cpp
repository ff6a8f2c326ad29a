// Directory entries: making and removing directories, removing and renaming files, and the date
// and time stamp of an entry. Each works through its directory's descriptor, opened beneath the
// drive's root, on the entry's host name there.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dosfs/dosfs_internal.h"

#include "platform/ascii.h"

namespace kelpo::platform {
namespace {

DosResult dir_failure(int neg_errno) {
    int err = -neg_errno;
    return err == ENOENT || err == ENOTDIR || err == EXDEV ? DosResult::path_not_found : dos_result_from_errno(err);
}

// The DOS path text a new entry would have, to keep directories within reach.
size_t new_dos_length(const detail::Target& t) {
    std::vector<std::string> comps = t.dos;
    comps.push_back(t.is_new ? upper_ascii(t.name) : dos_alias(t.name));
    return detail::dos_text('C', comps).size();
}

}  // namespace

namespace detail {

int rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to) {
    if (renameat2(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};  // a file system without the flag: look first
    if (fstatat(to_dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0 ? 0 : errno;
}

// The modification time set, the access time kept, on an entry open as fd (O_PATH too).
int set_times_fd(int fd, const struct timespec times[2]) {
    if (utimensat(fd, "", times, AT_EMPTY_PATH) == 0) return 0;
    if (errno != EINVAL && errno != EBADF && errno != ENOENT) return errno;
    std::string p = "/proc/self/fd/" + std::to_string(fd);  // kernels without AT_EMPTY_PATH here
    return utimensat(AT_FDCWD, p.c_str(), times, 0) == 0 ? 0 : errno;
}

}  // namespace detail

DosResult DosFs::make_directory(const EntryName& name, const EntryName* like) {
    impl_->drop_seen();
    detail::Target t;
    DosResult r = impl_->target(name, t, true);
    if (r != DosResult::ok) return r;
    if (t.name.empty() || (name.host.empty() && !t.is_new)) return t.name.empty() ? DosResult::access_denied : DosResult::file_exists;
    if (name.host.empty() && !is_valid_83(t.name)) return DosResult::path_not_found;
    // A directory that could not be entered is not made.
    if (new_dos_length(t) > kMaxDosPath) return DosResult::path_too_long;
    // Made with like's permission bits (the umask takes its share), its owner's own kept so that
    // the directory can be filled.
    mode_t mode = 0777;
    detail::Target from;
    struct stat model {};
    if (like && impl_->target(*like, from) == DosResult::ok && impl_->stat_target(from, model) == DosResult::ok &&
        S_ISDIR(model.st_mode))
        mode = (model.st_mode & (0777 | S_ISVTX)) | S_IRWXU;
    detail::Fd dir(impl_->open_dir(t));
    if (!dir.ok()) return dir_failure(dir.get());
    if (::mkdirat(dir.get(), t.name.c_str(), mode) != 0) return dos_result_from_errno(errno, IoSide::write);
    impl_->note_created(t.dir_host, t.name, true);
    return DosResult::ok;
}

DosResult DosFs::remove_directory(const EntryName& name) {
    impl_->drop_seen();
    detail::Target t;
    DosResult r = impl_->target(name, t);
    if (r != DosResult::ok) return r == DosResult::file_not_found ? DosResult::path_not_found : r;
    if (t.name.empty()) return DosResult::access_denied;
    detail::Fd dir(impl_->open_dir(t));
    if (!dir.ok()) return dir_failure(dir.get());
    struct stat st {};
    if (fstatat(dir.get(), t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return DosResult::path_not_found;
    // The current directory of its drive is never removed.
    detail::ParsedPath cwd;
    cwd.drive = static_cast<int>(t.drive->letter - 'A' + 1);
    cwd.comps = t.drive->cwd;
    detail::Walked w;
    if (impl_->walk(cwd, cwd.comps.size(), w) == DosResult::ok && w.rel == t.rel()) return DosResult::current_directory;
    if (::unlinkat(dir.get(), t.name.c_str(), AT_REMOVEDIR) != 0) return dos_result_from_errno(errno, IoSide::write);
    impl_->forget_known_below(t.host());
    impl_->note_removed(t.dir_host, t.name);
    return DosResult::ok;
}

DosResult DosFs::remove_file(const EntryName& name, bool even_read_only) {
    impl_->drop_seen();
    detail::Target t;
    DosResult r = impl_->target(name, t);
    if (r != DosResult::ok) return r;
    if (t.name.empty()) return DosResult::access_denied;
    detail::Fd dir(impl_->open_dir(t));
    if (!dir.ok()) return dir_failure(dir.get());
    struct stat st {};
    if (fstatat(dir.get(), t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return dos_result_from_errno(errno);
    if (name.listed.known() && detail::file_id(st) != name.listed) return DosResult::entry_changed;  // another file took the name since the listing
    if (S_ISDIR(st.st_mode)) return DosResult::access_denied;
    // Read-only, as DOS has it; a link is only a name and always goes.
    if (!even_read_only && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return DosResult::access_denied;
    if (::unlinkat(dir.get(), t.name.c_str(), 0) != 0) return dos_result_from_errno(errno, IoSide::write);
    impl_->note_removed(t.dir_host, t.name);
    return DosResult::ok;
}

DosResult DosFs::rename(const EntryName& from, const EntryName& to) {
    impl_->drop_seen();
    detail::Target src;
    DosResult r = impl_->target(from, src);
    if (r != DosResult::ok) return r;
    if (src.name.empty()) return DosResult::access_denied;
    detail::Target dst;
    r = impl_->target(to, dst, true);
    if (r != DosResult::ok) return r;
    if (dst.drive != src.drive) return DosResult::not_same_device;
    if (dst.name.empty()) return DosResult::access_denied;
    if (to.host.empty() && dst.is_new && !is_valid_83(dst.name)) return DosResult::path_not_found;
    detail::Fd from_dir(impl_->open_dir(src));
    if (!from_dir.ok()) return dir_failure(from_dir.get());
    struct stat st {};
    if (fstatat(from_dir.get(), src.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return dos_result_from_errno(errno);
    detail::Fd to_dir(impl_->open_dir(dst));
    if (!to_dir.ok()) return dir_failure(to_dir.get());
    bool is_dir = S_ISDIR(st.st_mode);
    if (is_dir && new_dos_length(dst) > kMaxDosPath) return DosResult::path_too_long;
    // A typed name that is the entry's own DOS name in another directory moves it with its host
    // name; in its own directory it changes the host name's case only.
    std::string new_name = dst.name;
    if (to.host.empty() && dst.is_new) {
        const detail::NameTable* names = impl_->kept_table(src.dir_host);
        const detail::NameEntry* e = names ? detail::find_host(*names, src.name) : nullptr;
        if (upper_ascii(dst.name) == (e ? e->dos : dos_alias(src.name))) new_name = src.name;
    }
    if (to.host.empty() && !dst.is_new) {
        struct stat there {};
        bool itself = fstatat(to_dir.get(), dst.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                      there.st_dev == st.st_dev && there.st_ino == st.st_ino;
        if (!itself) return DosResult::file_exists;
        const std::string& typed = to.path.substr(std::min(to.path.find_last_of("\\/:") + 1, to.path.size()));
        new_name = typed;
        if (new_name == src.name) return DosResult::ok;
    }
    if (new_name.empty()) return DosResult::path_not_found;
    int err = detail::rename_no_replace(from_dir.get(), src.name, to_dir.get(), new_name);
    if (err == EEXIST) {
        // On a file system that ignores case the new name may be the entry itself.
        struct stat there {};
        if (fstatat(to_dir.get(), new_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == st.st_dev &&
            there.st_ino == st.st_ino && there.st_nlink == 1)
            err = ::renameat(from_dir.get(), src.name.c_str(), to_dir.get(), new_name.c_str()) == 0 ? 0 : errno;
        else
            return DosResult::file_exists;
    }
    if (err != 0) return dos_result_from_errno(err, IoSide::write);
    if (is_dir) impl_->forget_known_below(src.host());
    impl_->note_removed(src.dir_host, src.name);
    impl_->note_created(dst.dir_host, new_name, is_dir);
    return DosResult::ok;
}

DosResult DosFs::get_stamp(const EntryName& name, uint16_t& date, uint16_t& time) const {
    date = time = 0;
    FindData d;
    DosResult r = entry_info(name, d);
    if (r != DosResult::ok) return r;
    date = d.date;
    time = d.time;
    return DosResult::ok;
}

DosResult DosFs::set_stamp(const EntryName& name, uint16_t date, uint16_t time) {
    impl_->drop_seen();
    detail::Target t;
    DosResult r = impl_->target(name, t);
    if (r != DosResult::ok) return r;
    detail::Fd fd;
    struct stat st {};
    r = impl_->stat_target(t, st, &fd);
    if (r != DosResult::ok) return r;
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unpack_dos_time(date, time)), 0}};
    if (int err = detail::set_times_fd(fd.get(), times)) return dos_result_from_errno(err, IoSide::write);
    return DosResult::ok;
}

}  // namespace kelpo::platform
