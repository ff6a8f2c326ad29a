// Open files of the DOS view: open and create by DOS path (new files take the DOS name, or the
// source's host name, as their host name), reading, writing, seeking, stamps on a handle, and
// the data copy that the copy engine uses (copy_file_range, else read and write).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/dosfs_internal.h"

namespace kelpo::platform {
namespace {

// Carries out DOS file calls on host descriptors. A DOS path is first turned into a host path by
// Impl (walk, resolve or prepare_new), then opened, and the descriptor passes to a HostFile that
// owns it until close_file or its destructor. Calls on a handle go through host_file, which
// refuses closed or foreign handles and invalidates the stat kept by file_size. For that reason
// copy_file_times can reuse the stat only when file_size was the last call on the source handle.
// Transfers report how many bytes moved even when they fail.
constexpr size_t kCopyBuffer = 512 * 1024;

// Yields nullptr for a handle of another class or one whose descriptor is closed, which callers
// report as invalid_handle. Since it also clears seen_valid, code that wants that flag must read
// it before calling here.
detail::HostFile* host_file(FileHandle& f) {
    auto* h = dynamic_cast<detail::HostFile*>(&f);
    if (!h || h->fd < 0) return nullptr;
    h->seen_valid = false;  // whatever is done with it now makes the last size check older
    return h;
}

// Repeats write until the whole length is out, since one call may take less. put stays exact on
// failure: with len 100, a call that takes 60 and a next one that fails with ENOSPC leave put at
// 60 and return disk_full.
DosResult write_all(int fd, const char* p, size_t len, size_t& put) {
    put = 0;
    while (put < len) {
        ssize_t n = ::write(fd, p + put, len - put);
        // A signal that came before any byte was written is no error, so the same range is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return dos_result_from_errno(errno, IoSide::write);
        // A write that takes nothing without an error would make this loop spin for ever, so it
        // counts as a full disk.
        if (n == 0) return DosResult::disk_full;
        put += static_cast<size_t>(n);
    }
    return DosResult::ok;
}

// The handle owns fd from here on, so callers must not close it themselves. dos stays empty for
// created files.
std::unique_ptr<FileHandle> wrap(int fd, std::string host, std::string dos = {}) {
    auto f = std::make_unique<detail::HostFile>();
    f->fd = fd;
    f->host = std::move(host);
    f->dos = std::move(dos);
    return f;
}

// Opens host (one name below its directory) relative to the directory's held descriptor when
// there is one, which spares the walk of the whole path.
int open_in_held(const DosFs::Impl& impl, const std::string& host, int flags) {
    // For "/srv/c/A.TXT" the held directory asked for is "/srv/c" and the name opened is "A.TXT".
    // A file directly below "/" or a path ending in a slash goes by the full path. No mode is
    // passed to open, so flags must not contain O_CREAT.
    size_t slash = host.rfind('/');
    if (slash != std::string::npos && slash > 0 && slash + 1 < host.size()) {
        int dir_fd = impl.held_fd(host.substr(0, slash));
        if (dir_fd >= 0) return ::openat(dir_fd, host.c_str() + slash + 1, flags);
    }
    return ::open(host.c_str(), flags);
}

// Truncates the existing file the DOS name stands for, or creates a new one. prepare_new decides
// which, and supplies the host directory and the preferred host name. out is null after each
// failure.
DosResult create_like(const DosFs::Impl& impl, std::string_view dos_path, const detail::LikeSource& like,
                      std::unique_ptr<FileHandle>& out, CreateMode mode) {
    out.reset();
    std::string host_name, dir;
    bool existing = false;
    detail::ParsedPath p;
    DosResult r = impl.prepare_new(dos_path, like, host_name, dir, existing, p);
    if (r != DosResult::ok) return r;
    if (existing) {
        if (mode == CreateMode::new_only) return DosResult::file_exists;
        std::string host = detail::host_join(dir, host_name);
        struct stat st {};
        if (stat(host.c_str(), &st) != 0) return dos_result_from_errno(errno);
        // The owner's write bit is tested by hand because a privileged process could open a 0444
        // file for writing regardless. It must come before the open below, whose O_TRUNC empties
        // the file at once.
        if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return DosResult::access_denied;
        int fd = ::open(host.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return dos_result_from_errno(errno, IoSide::write);
        out = wrap(fd, host);
        return DosResult::ok;
    }
    // A descriptor of -1 means that the directory is not held, and the full path is used instead.
    int dir_fd = impl.held_fd(dir);
    for (const std::string& name : detail::host_name_candidates(host_name, p.comps.back())) {
        std::string host = detail::host_join(dir, name);
        // O_EXCL makes the test for an existing name and the creation one step, and it does not
        // follow a link at that name. Without it, an entry made since prepare_new looked could be
        // opened and overwritten.
        constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
        int fd = dir_fd >= 0 ? ::openat(dir_fd, name.c_str(), kFlags, 0666) : ::open(host.c_str(), kFlags, 0666);
        // This spelling is taken on the host, so the next candidate is tried; when all are taken
        // the result is file_exists.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return dos_result_from_errno(errno, IoSide::write);
        // Tells the name tables about the spelling really created, which need not be the preferred
        // host_name.
        impl.note_created(dir, name, false);
        out = wrap(fd, host);
        return DosResult::ok;
    }
    return DosResult::file_exists;
}

}  // namespace

// Covers handles dropped without close_file. An error from close is lost here, so a writer that
// needs to know about it must call close_file.
detail::HostFile::~HostFile() {
    if (fd >= 0) ::close(fd);
}

// Opens an existing file; it never creates one. Reading first tries a short way that needs no stat
// by path, while writing goes straight to resolve and the checks on its result.
DosResult DosFs::open_file(std::string_view dos_path, OpenMode mode, std::unique_ptr<FileHandle>& out) {
    out.reset();
    detail::Walked w;
    struct stat st {};
    if (mode == OpenMode::read) {
        // A name that its directory's (unchanged) table shows as a regular file is opened at
        // once and looked at through the handle; opening one has no effect of its own. Anything
        // else, or a failure, goes the way below, which looks before it opens.
        detail::ParsedPath p;
        if (impl_->parse(dos_path, p) == DosResult::ok && !p.comps.empty() &&
            impl_->walk(p, p.comps.size(), w) == DosResult::ok && w.is_file) {
            int fd = open_in_held(*impl_, w.host, O_RDONLY | O_CLOEXEC | O_NOCTTY);
            if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                out = wrap(fd, w.host, w.dos.back());
                return DosResult::ok;
            }
            // The entry changed since the table was read, so this descriptor is given up. resolve
            // then starts afresh, overwriting both w and st.
            if (fd >= 0) ::close(fd);
        }
    }
    DosResult r = impl_->resolve(dos_path, w, st);
    if (r != DosResult::ok) return r;
    if (!S_ISREG(st.st_mode)) return DosResult::access_denied;  // directories, pipes, devices
    // The owner's write bit acts as the DOS read-only state, so mode 0444 refuses write and
    // read-write opens whatever rights the process has.
    if (mode != OpenMode::read && !(st.st_mode & S_IWUSR)) return DosResult::access_denied;
    int flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
    int fd = ::open(w.host.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return dos_result_from_errno(errno, mode == OpenMode::read ? IoSide::read : IoSide::write);
    out = wrap(fd, w.host, w.dos.empty() ? std::string() : w.dos.back());
    return DosResult::ok;
}

DosResult DosFs::create_file(std::string_view dos_path, std::unique_ptr<FileHandle>& out, CreateMode mode) {
    return create_file_like(dos_path, {}, out, mode);
}

DosResult DosFs::create_file_like(std::string_view dos_path, std::string_view source_dos_path,
                                  std::unique_ptr<FileHandle>& out, CreateMode mode) {
    return create_like(*impl_, dos_path, {source_dos_path, {}, {}}, out, mode);
}

// Takes the source's names from its handle, so its path need not be walked again.
DosResult DosFs::create_file_like(std::string_view dos_path, FileHandle& source, std::unique_ptr<FileHandle>& out,
                                  CreateMode mode) {
    detail::HostFile* h = host_file(source);
    if (!h) {
        out.reset();
        return DosResult::invalid_handle;
    }
    std::string_view host = h->host;
    // A source that was itself created through this class has an empty dos name; prepare_new then
    // finds nothing to compare and keeps the name as given. The views point into h->host and
    // h->dos, so source must outlive the call.
    return create_like(*impl_, dos_path, {{}, h->dos, host.substr(host.rfind('/') + 1)}, out, mode);
}

// Reads until len bytes are in or the file ends. The end is no error: asking for 100 bytes with 30
// left gives ok and got 30, and a further call gives ok and 0.
DosResult DosFs::read_file(FileHandle& f, void* buf, size_t len, size_t& got) {
    got = 0;
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    char* p = static_cast<char*>(buf);
    while (got < len) {
        ssize_t n = ::read(h->fd, p + got, len - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return dos_result_from_errno(errno, IoSide::read);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return DosResult::ok;
}

// A len of 0 writes nothing and returns ok; it does not cut the file at the current position.
DosResult DosFs::write_file(FileHandle& f, const void* buf, size_t len, size_t& put) {
    put = 0;
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    return write_all(h->fd, static_cast<const char*>(buf), len, put);
}

// Closes and reports what the destructor would swallow, such as a delayed write error. f is null
// afterwards even when the close failed, so a second call returns invalid_handle.
DosResult DosFs::close_file(std::unique_ptr<FileHandle>& f) {
    if (!f) return DosResult::invalid_handle;
    detail::HostFile* h = host_file(*f);
    DosResult r = DosResult::invalid_handle;
    if (h) {
        r = ::close(h->fd) == 0 ? DosResult::ok : dos_result_from_errno(errno, IoSide::write);
        // Must precede the reset below, or the destructor would close the same number again, which
        // by then may belong to another file.
        h->fd = -1;
    }
    f.reset();
    return r;
}

// position is set only on success. A target before the start of the file makes lseek fail with
// EINVAL, which becomes access_denied.
DosResult DosFs::seek_file(FileHandle& f, int64_t offset, SeekFrom from, uint64_t& position) {
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
    off_t at = ::lseek(h->fd, static_cast<off_t>(offset), whence);
    if (at < 0) return dos_result_from_errno(errno);
    position = static_cast<uint64_t>(at);
    return DosResult::ok;
}

DosResult DosFs::file_size(FileHandle& f, uint64_t& size) {
    size = 0;
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    if (fstat(h->fd, &h->seen) != 0) return dos_result_from_errno(errno);
    // Set after host_file has cleared it and only once fstat succeeded, so a failed call leaves no
    // stale stat marked as valid.
    h->seen_valid = true;
    size = static_cast<uint64_t>(h->seen.st_size);
    return DosResult::ok;
}

// Cuts or extends the file without moving the handle's position, so a later write still starts
// where the last transfer or seek left off.
DosResult DosFs::truncate_file(FileHandle& f, uint64_t size) {
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    if (ftruncate(h->fd, static_cast<off_t>(size)) != 0) return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

// Copies from the current position of in to that of out, up to max_bytes. Reaching the end of the
// input earlier is ok, with copied telling how much there was.
DosResult DosFs::copy_data(FileHandle& in, FileHandle& out, uint64_t max_bytes, uint64_t& copied) {
    copied = 0;
    detail::HostFile* a = host_file(in);
    detail::HostFile* b = host_file(out);
    if (!a || !b) return DosResult::invalid_handle;
    bool in_kernel = true;
    std::unique_ptr<char[]> buffer;  // only when the kernel cannot copy, and never cleared
    while (copied < max_bytes) {
        // One round takes at most 1 GiB: a max_bytes of 3 GiB needs at least three rounds.
        size_t want = static_cast<size_t>(std::min<uint64_t>(max_bytes - copied, 1u << 30));
        if (in_kernel) {
            // Null offsets make the kernel use and advance both handles' own positions. The read
            // and write below can therefore continue at the exact byte where this stopped.
            ssize_t n = copy_file_range(a->fd, nullptr, b->fd, nullptr, want, 0);
            if (n > 0) {
                copied += static_cast<uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) return DosResult::disk_full;
            // The end of the input (some file systems report 0 for files with content too), or
            // a failure: read and write go on from here and tell which side failed.
            in_kernel = false;
            // With 10 bytes of input and max_bytes 100, the first round copies 10, the second gets
            // 0 and comes here, and a read of 0 then confirms the end.
            continue;
        }
        if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
        ssize_t n = ::read(a->fd, buffer.get(), std::min(want, kCopyBuffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return dos_result_from_errno(errno, IoSide::read);
        if (n == 0) break;
        size_t put = 0;
        DosResult r = write_all(b->fd, buffer.get(), static_cast<size_t>(n), put);
        // Counted before the result is checked, so a partly written block still shows in copied.
        copied += put;
        if (r != DosResult::ok) return r;
    }
    return DosResult::ok;
}

DosResult DosFs::get_file_stamp(FileHandle& f, uint16_t& date, uint16_t& time) {
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    struct stat st {};
    if (fstat(h->fd, &st) != 0) return dos_result_from_errno(errno);
    pack_dos_time(static_cast<int64_t>(st.st_mtim.tv_sec), date, time);
    return DosResult::ok;
}

// Only the modification time changes: UTIME_OMIT keeps the access time, and the nanoseconds become
// 0.
DosResult DosFs::set_file_stamp(FileHandle& f, uint16_t date, uint16_t time) {
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unpack_dos_time(date, time)), 0}};
    if (futimens(h->fd, times) != 0) return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

// Gives to the modification time of from at full precision, where a trip through get_file_stamp
// and set_file_stamp would lose the nanoseconds.
DosResult DosFs::copy_file_times(FileHandle& from, FileHandle& to) {
    auto* seen = dynamic_cast<detail::HostFile*>(&from);
    // Has to be read before host_file(from), which clears seen_valid.
    bool fresh = seen && seen->seen_valid;  // the size check just before saw the copied state
    detail::HostFile* a = host_file(from);
    detail::HostFile* b = host_file(to);
    if (!a || !b) return DosResult::invalid_handle;
    struct stat st = a->seen;
    if (!fresh && fstat(a->fd, &st) != 0) return dos_result_from_errno(errno);
    struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (futimens(b->fd, times) != 0) return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

// Compares device and inode, so two hard links to one file count as the same. A handle that cannot
// be examined gives false.
bool DosFs::same_file(FileHandle& a, FileHandle& b) const {
    detail::HostFile* x = host_file(a);
    detail::HostFile* y = host_file(b);
    struct stat sx {}, sy {};
    if (!x || !y || fstat(x->fd, &sx) != 0 || fstat(y->fd, &sy) != 0) return false;
    return sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

}  // namespace kelpo::platform
