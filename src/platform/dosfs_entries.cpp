// Directory entries by DOS path: making and removing directories, removing and renaming files,
// and the date and time stamp of an entry.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dosfs_internal.h"

namespace kelpo::platform {
namespace {

// Keeps at least one character, so the parent of "/a" is "/" and not an empty string; "/c/GAMES"
// gives "/c".
std::string parent_of(const std::string& host) { return host.substr(0, std::max<size_t>(host.rfind('/'), 1)); }
std::string base_of(const std::string& host) { return host.substr(host.rfind('/') + 1); }

// rename that never replaces an existing entry; EEXIST when one is in the way.
int rename_no_replace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Any other error is final. EINVAL also comes when a directory would move below itself; the
    // plain rename further down then fails with it again.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat st {};  // a file system without the flag: look first
    // lstat rather than stat, so that a link leading nowhere still counts as an entry in the way.
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

DosResult DosFs::make_directory(std::string_view dos_path) { return make_directory_like(dos_path, {}); }

DosResult DosFs::make_directory_like(std::string_view dos_path, std::string_view source_dos_path) {
    std::string host_name, dir;
    bool existing = false;
    detail::ParsedPath p;
    DosResult r = impl_->prepare_new(dos_path, {source_dos_path, {}, {}}, host_name, dir, existing, p);
    if (r != DosResult::ok) return r;
    if (existing) return DosResult::file_exists;
    // A directory that could not be entered is not made.
    if (detail::dos_text('C', p.comps).size() > kMaxDosPath) return DosResult::path_too_long;
    // The candidates are tried in order, and a name already taken on the host moves on to the next
    // one. Any other error ends the attempt, and file_exists is returned only when every candidate
    // was taken.
    for (const std::string& name : detail::host_name_candidates(host_name, p.comps.back())) {
        if (::mkdir(detail::host_join(dir, name).c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            return dos_result_from_errno(errno, IoSide::write);
        }
        // Noted only after mkdir succeeded, and with the candidate really made, which may differ
        // from host_name.
        impl_->note_created(dir, name, true);
        return DosResult::ok;
    }
    return DosResult::file_exists;
}

DosResult DosFs::remove_directory(std::string_view dos_path) {
    detail::Walked w;
    struct stat st {};
    DosResult r = impl_->resolve(dos_path, w, st);
    // A missing last name counts as a missing path here, and so does a name that turns out to be a
    // file.
    if (r != DosResult::ok) return r == DosResult::file_not_found ? DosResult::path_not_found : r;
    if (!S_ISDIR(st.st_mode)) return DosResult::path_not_found;
    if (w.dos.empty()) return DosResult::access_denied;
    detail::ParsedPath p;
    impl_->parse(dos_path, p);
    // The second parse supplies the drive. The components are replaced by those the walk arrived
    // at, so the check against the current directory does not hang on how the caller spelled the
    // path.
    p.comps = w.dos;
    if (impl_->is_current_dir(p)) return DosResult::current_directory;
    if (::rmdir(w.host.c_str()) != 0) return dos_result_from_errno(errno, IoSide::write);
    impl_->release_held();  // a held descriptor may be the directory gone, or below it
    impl_->note_removed(parent_of(w.host), base_of(w.host));
    return DosResult::ok;
}

DosResult DosFs::remove_file(std::string_view dos_path) {
    detail::Walked w;
    struct stat st {};
    DosResult r = impl_->resolve(dos_path, w, st);
    if (r != DosResult::ok) return r;
    if (S_ISDIR(st.st_mode) || w.dos.empty()) return DosResult::access_denied;
    // The host's unlink asks for write permission on the directory, not on the file, so it would
    // not refuse this by itself.
    if (!(st.st_mode & S_IWUSR)) return DosResult::access_denied;  // read-only, as DOS has it
    if (::unlink(w.host.c_str()) != 0) return dos_result_from_errno(errno, IoSide::write);
    impl_->note_removed(parent_of(w.host), base_of(w.host));
    return DosResult::ok;
}

DosResult DosFs::rename(std::string_view from, std::string_view to) {
    detail::ParsedPath pf;
    DosResult r = impl_->parse(from, pf);
    if (r != DosResult::ok) return r;
    detail::Walked w;
    struct stat st {};
    r = impl_->resolve(from, w, st);
    if (r != DosResult::ok) return r;
    if (w.dos.empty()) return DosResult::access_denied;
    std::string host_name, dir;
    bool existing = false;
    detail::ParsedPath pt;
    std::string from_host = base_of(w.host);
    r = impl_->prepare_new(to, {from, w.dos.back(), from_host}, host_name, dir, existing, pt);
    if (r != DosResult::ok) return r;
    // Drives are compared as DOS sees them: two drives are refused even if both lie on one host
    // file system.
    if (pt.drive != pf.drive) return DosResult::not_same_device;
    if (existing) {
        struct stat target {};
        // Device and inode decide, so another spelling of the source, or a hard link to it,
        // succeeds with nothing renamed. If the target cannot be looked at, it counts as a
        // different entry.
        bool itself = stat(detail::host_join(dir, host_name).c_str(), &target) == 0 &&
                      target.st_dev == st.st_dev && target.st_ino == st.st_ino;
        return itself ? DosResult::ok : DosResult::file_exists;
    }
    bool is_dir = S_ISDIR(st.st_mode);
    // Only the length matters, so 'C' can stand for any drive letter.
    if (is_dir && detail::dos_text('C', pt.comps).size() > kMaxDosPath) return DosResult::path_too_long;
    for (const std::string& name : detail::host_name_candidates(host_name, pt.comps.back())) {
        int err = rename_no_replace(w.host, detail::host_join(dir, name));
        if (err == EEXIST) continue;
        if (err != 0) return dos_result_from_errno(err, IoSide::write);
        if (is_dir) impl_->release_held();  // held paths below it now lead elsewhere
        // Both calls belong together. The rename is already done when the first one refreshes the
        // directory's stamp, so within one directory a kept table would pass as current while
        // lacking the new name until the second call adds it.
        impl_->note_removed(parent_of(w.host), base_of(w.host));
        impl_->note_created(dir, name, is_dir);
        return DosResult::ok;
    }
    return DosResult::file_exists;
}

DosResult DosFs::get_stamp(std::string_view dos_path, uint16_t& date, uint16_t& time) const {
    // Cleared first, so a failed lookup leaves zeros and not the caller's old values.
    date = time = 0;
    detail::Walked w;
    struct stat st {};
    DosResult r = impl_->resolve(dos_path, w, st);
    if (r != DosResult::ok) return r;
    pack_dos_time(static_cast<int64_t>(st.st_mtim.tv_sec), date, time);
    return DosResult::ok;
}

DosResult DosFs::set_stamp(std::string_view dos_path, uint16_t date, uint16_t time) {
    detail::Walked w;
    struct stat st {};
    DosResult r = impl_->resolve(dos_path, w, st);
    if (r != DosResult::ok) return r;
    // UTIME_OMIT leaves the access time alone; only the modification time is set, in whole
    // seconds. Fields out of range are clamped in unpacking: date 0 and time 0 become midnight on
    // 1 January 1980, local time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unpack_dos_time(date, time)), 0}};
    if (utimensat(AT_FDCWD, w.host.c_str(), times, 0) != 0) return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

}  // namespace kelpo::platform
