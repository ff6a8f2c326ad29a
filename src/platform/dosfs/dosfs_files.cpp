// Open files of the DOS view: open and create (each path opened beneath its drive's root),
// outputs written under a work name and put in place whole, reading, writing, seeking, stamps on
// a handle, and the data copy that the copy engine uses (copy_file_range, else read and write;
// holes kept).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/dosfs/dosfs_internal.h"

namespace kelpo::platform {
namespace {

constexpr size_t kCopyBuffer = 512 * 1024;

// An output not yet in place: what is done to it changes nothing a listing shows.
bool pending_output(const detail::HostFile& h) { return h.dir_fd >= 0 && (h.unnamed || !h.work.empty()); }

detail::HostFile* host_file(FileHandle& f) {
    auto* h = dynamic_cast<detail::HostFile*>(&f);
    if (!h || h->fd < 0) return nullptr;
    h->seen_valid = false;  // whatever is done with it now makes the last size check older
    return h;
}

// The same for a handle that is only read from: the state seen stays as that of what is read.
detail::HostFile* read_file_of(FileHandle& f) {
    auto* h = dynamic_cast<detail::HostFile*>(&f);
    if (!h || h->fd < 0) return nullptr;
    h->read_since_seen = true;
    return h;
}

DosResult write_all(int fd, const char* p, size_t len, size_t& put) {
    put = 0;
    while (put < len) {
        ssize_t n = ::write(fd, p + put, len - put);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return dos_result_from_errno(errno, IoSide::write);
        if (n == 0) return DosResult::disk_full;
        put += static_cast<size_t>(n);
    }
    return DosResult::ok;
}

std::unique_ptr<FileHandle> wrap(int fd, std::string host) {
    auto f = std::make_unique<detail::HostFile>();
    f->fd = fd;
    f->host = std::move(host);
    return f;
}

// Gives an output a hidden work name in its directory: make(name) tries one (0, EEXIST for a
// name taken, or another errno, which ends the tries); out is the name that took.
template <typename Make>
int take_work_name(Make make, std::string& out) {
    static const std::string prefix = ".~kelpo-" + std::to_string(::getpid()) + "-";
    static std::atomic<unsigned> counter{0};
    int err = EEXIST;
    for (unsigned attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
        std::string name = prefix + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
        err = make(name);
        if (err == 0) out = std::move(name);
    }
    return err;
}

}  // namespace

detail::HostFile::~HostFile() {
    if (fd >= 0) ::close(fd);
    if (like_fd >= 0) ::close(like_fd);
    if (dir_fd >= 0) {
        if (!work.empty()) ::unlinkat(dir_fd, work.c_str(), 0);  // never put in place
        ::close(dir_fd);
    }
}

DosResult DosFs::Impl::new_entry(const EntryName& name, detail::Target& t, detail::Fd& dir) const {
    DosResult r = target(name, t, true);
    if (r != DosResult::ok) return r;
    if (t.name.empty()) return DosResult::access_denied;
    if (name.host.empty() && t.is_new && !is_valid_83(t.name)) return DosResult::path_not_found;
    dir = detail::Fd(open_dir(t));
    if (dir.ok()) return DosResult::ok;
    return -dir.get() == EXDEV || -dir.get() == ENOENT ? DosResult::path_not_found : dos_result_from_errno(-dir.get());
}

DosResult DosFs::open_file(const EntryName& name, OpenMode mode, std::unique_ptr<FileHandle>& out) {
    out.reset();
    detail::Target t;
    DosResult r = impl_->target(name, t);
    if (r != DosResult::ok) return r;
    if (t.name.empty()) return DosResult::access_denied;
    int flags = mode == OpenMode::read ? O_RDONLY : mode == OpenMode::write ? O_WRONLY : O_RDWR;
    if (mode != OpenMode::read) impl_->drop_seen();
    // Non-blocking: a FIFO put in the file's place never holds the program; it is refused below.
    int fd = impl_->open_target(t, flags | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (fd == -EISDIR) return DosResult::access_denied;
        if (fd == -EXDEV) return DosResult::file_not_found;
        if (fd == -EACCES && mode != OpenMode::read) {
            struct stat st {};
            if (impl_->stat_target(t, st) == DosResult::ok && !(st.st_mode & S_IWUSR)) return DosResult::access_denied;
        }
        return dos_result_from_errno(-fd, mode == OpenMode::read ? IoSide::read : IoSide::write);
    }
    detail::Fd guard(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) return dos_result_from_errno(errno);
    if (!S_ISREG(st.st_mode)) return DosResult::access_denied;  // directories, pipes, devices
    if (mode != OpenMode::read && !(st.st_mode & S_IWUSR)) return DosResult::access_denied;
    // O_NONBLOCK stays: it changes nothing for a regular file.
    out = wrap(guard.release(), t.host());
    auto* h = static_cast<detail::HostFile*>(out.get());
    h->seen = st;  // what a size check right after the opening would see
    h->seen_valid = true;
    return DosResult::ok;
}

DosResult DosFs::create_file(const EntryName& name, std::unique_ptr<FileHandle>& out, CreateMode mode) {
    impl_->drop_seen();
    out.reset();
    detail::Target t;
    detail::Fd dir;
    DosResult r = impl_->new_entry(name, t, dir);
    if (r != DosResult::ok) return r;
    bool existing = !t.is_new;
    if (existing || !name.host.empty()) {
        struct stat st {};
        if (fstatat(dir.get(), t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (mode == CreateMode::new_only) return DosResult::file_exists;
            // Emptied in place, through a link only while it stays beneath the root.
            detail::Fd fd(impl_->open_target(t, O_WRONLY | O_NOCTTY | O_NONBLOCK));
            if (!fd.ok()) return -fd.get() == EXDEV ? DosResult::access_denied : dos_result_from_errno(-fd.get(), IoSide::write);
            struct stat now {};
            if (fstat(fd.get(), &now) != 0 || !S_ISREG(now.st_mode) || !(now.st_mode & S_IWUSR))
                return DosResult::access_denied;
            if (ftruncate(fd.get(), 0) != 0) return dos_result_from_errno(errno, IoSide::write);
            out = wrap(fd.release(), t.host());
            return DosResult::ok;
        }
    }
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
    int fd = ::openat(dir.get(), t.name.c_str(), kFlags, 0666);
    if (fd < 0) return dos_result_from_errno(errno, IoSide::write);
    impl_->note_created(t.dir_host, t.name, false);
    out = wrap(fd, t.host());
    return DosResult::ok;
}

namespace {

// Whether an unnamed file can be given its name: through /proc (anyone), or by its descriptor
// (needs a privilege). Looked at once.
bool can_link_unnamed() {
    static const bool yes = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
    return yes;
}

int link_unnamed(int fd, int dir_fd, const std::string& name) {
    // By the descriptor itself where the privilege allows (no walk through /proc), else by its
    // /proc path.
    static std::atomic<bool> by_descriptor{::geteuid() == 0};
    if (by_descriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dir_fd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return errno;
        by_descriptor.store(false, std::memory_order_relaxed);
    }
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

}  // namespace

void DosFs::expect_outputs(std::string_view dos_dir, size_t count) {
    Impl& m = *impl_;
    if (m.holds == 0 || count == 0 || !can_link_unnamed()) return;
    detail::ParsedPath p;
    detail::Walked dir;
    if (m.parse(dos_dir, p) != DosResult::ok || m.walk(p, p.comps.size(), dir) != DosResult::ok) return;
    const detail::Drive* d = m.drive(p.drive);
    if (!d || (!dir.is_dir && !dir.is_link)) return;
    // Resolved as an output's own directory is, beneath the root; an output made ahead is taken
    // only where its directory is the one the output's name leads to then.
    detail::Fd fd(detail::open_beneath(*d, dir.rel, O_PATH | O_DIRECTORY));
    struct stat st {};
    if (!fd.ok() || fstat(fd.get(), &st) != 0) return;
    if (detail::OutputPool* pool = m.output_pool()) pool->expect(fd.get(), st, count);
}

namespace {

bool same_id(const struct stat& st, const FileId& id) { return detail::file_id(st) == id; }

// Gives a finished output its mode, owner, group and extended attributes, and the DOS bits on
// top, before it is put in place; stored: something that a search reads as stored bits may
// have been written.
DosResult give_mode(detail::HostFile& h, const OutputCommit& how, bool& stored) {
    stored = false;
    detail::Fd like(h.like_fd);
    h.like_fd = -1;
    if (!like.ok() && !h.copy_mode && how.replace) {
        // Made from no file: the one it replaces lends it its own, as if in place.
        struct stat there {};
        if (fstatat(h.dir_fd, h.target.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(there.st_mode))
            like = detail::Fd(::openat(h.dir_fd, h.target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }
    mode_t mode = h.copy_mode ? *h.copy_mode : 0666 & ~detail::process_umask();
    struct stat model {}, own {};
    if (like.ok() && fstat(like.get(), &model) == 0 && fstat(h.fd, &own) == 0) {
        mode = model.st_mode & 07777;
        bool owner = own.st_uid == model.st_uid, group = own.st_gid == model.st_gid;
        if (!owner || !group) {
            if (fchown(h.fd, model.st_uid, model.st_gid) == 0)
                owner = group = true;
            else if (!group && fchown(h.fd, static_cast<uid_t>(-1), model.st_gid) == 0)
                group = true;
        }
        // A set-id bit goes only with the owner or the group it was given for.
        if (!owner) mode &= ~mode_t(S_ISUID);
        if (!group) mode &= ~mode_t(S_ISGID);
        stored = detail::copy_extended_attributes(like.get(), h.fd);
    }
    bool mode_as_made = true;  // the output still has h.made_mode
    if (how.attr && *how.attr != kAttrArchive) {
        DosResult r = detail::write_attributes(h.fd, *how.attr);
        if (r != DosResult::ok) return r;
        stored = true;
        mode_as_made = !(*how.attr & kAttrReadOnly);
    }
    if (how.attr) mode = (*how.attr & kAttrReadOnly) ? mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (mode_as_made && !like.ok() && mode == h.made_mode) return DosResult::ok;
    // Where the file system keeps no modes, the output stays as it was made: never more open.
    if (fchmod(h.fd, mode) != 0 && errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

}  // namespace

DosResult DosFs::create_output(const EntryName& target, std::unique_ptr<FileHandle>& out, const OutputFrom& from) {
    out.reset();
    detail::Target t;
    detail::Fd dir;
    DosResult r = impl_->new_entry(target, t, dir);
    if (r != DosResult::ok) return r;
    auto f = std::make_unique<detail::HostFile>();
    f->host = t.host();
    f->target = t.name;
    f->dir_host = t.dir_host;
    // What is at the target now, where it matters: an output in place of the file it is made
    // from, or one that replaces a listed file.
    auto* model = from.file ? dynamic_cast<detail::HostFile*>(from.file) : nullptr;
    if (model && model->fd < 0) model = nullptr;
    struct stat made_from {};
    if (model && !model->seen_valid && fstat(model->fd, &made_from) != 0) return dos_result_from_errno(errno);
    if (model && model->seen_valid) made_from = model->seen;
    bool keeps = model && from.role == OutputFrom::Role::move;
    if ((model && from.role == OutputFrom::Role::made_from) || target.listed.known()) {
        struct stat there {};
        bool exists = fstatat(dir.get(), t.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        if (target.listed.known() && (!exists || !same_id(there, target.listed))) return DosResult::entry_changed;
        if (target.listed.known()) f->replaces = target.listed;
        bool itself = false;
        if (exists && model) {
            struct stat led = there;
            itself = (!S_ISLNK(there.st_mode) || impl_->stat_target(t, led) == DosResult::ok) && same_id(led, detail::file_id(made_from));
        }
        if (itself) {
            // In place: never through a link, nor over one name of several.
            if (S_ISLNK(there.st_mode) || there.st_nlink > 1) return DosResult::access_denied;
            f->replaces = detail::file_id(there);
            keeps = true;
        }
    }
    if (keeps) {
        f->like_fd = ::fcntl(model->fd, F_DUPFD_CLOEXEC, 0);
        if (f->like_fd < 0) return dos_result_from_errno(errno);
    } else if (model) {
        f->copy_mode = made_from.st_mode & 0777 & ~detail::process_umask();
    }
    // An unnamed file where the file system has them: it has no name at all until it is
    // complete, so that not even a kill leaves anything behind. Else a hidden work name. Either
    // is made its owner's alone, and never more open than it will be while it is written.
    const mode_t as_made = detail::kOutputMode & ~detail::process_umask();
    f->made_mode = as_made;
    if (can_link_unnamed()) {
        // One made ahead may have the mode a copy takes already (the one the last copy took);
        // one more open than this output may be while it is written is closed up at once.
        mode_t want = f->copy_mode ? *f->copy_mode : as_made;
        f->fd = impl_->take_pooled_output(dir.get(), want, f->made_mode);
        if (f->fd >= 0 && (f->made_mode & ~want) != 0) {
            if (::fchmod(f->fd, want) != 0) return dos_result_from_errno(errno, IoSide::write);
            f->made_mode = want;
        }
        if (f->fd < 0) {
            f->made_mode = as_made;
            f->fd = ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, detail::kOutputMode);
        }
    }
    if (f->fd >= 0) {
        f->unnamed = true;
    } else {
        int err = take_work_name(
            [&](const std::string& name) {
                f->fd = ::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                                 detail::kOutputMode);
                return f->fd >= 0 ? 0 : errno;
            },
            f->work);
        if (err != 0) return err == EEXIST ? DosResult::file_exists : dos_result_from_errno(err, IoSide::write);
    }
    f->dir_fd = dir.release();
    out = std::move(f);
    return DosResult::ok;
}

DosResult DosFs::commit_output(std::unique_ptr<FileHandle>& out, const OutputCommit& how) {
    auto* h = out ? dynamic_cast<detail::HostFile*>(out.get()) : nullptr;
    if (!h || h->fd < 0 || (h->work.empty() && !h->unnamed)) {
        out.reset();
        return DosResult::invalid_handle;
    }
    DosResult r = DosResult::ok;
    if (h->replaces.known()) {
        // Only over the file it was made to replace.
        struct stat there {};
        if (fstatat(h->dir_fd, h->target.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
            !same_id(there, h->replaces))
            r = DosResult::entry_changed;
    }
    bool wrote_bits = false;
    if (r == DosResult::ok) r = give_mode(*h, how, wrote_bits);
    bool there = false;
    struct stat linked {};  // the new file once linked in (its change time is the link's)
    bool linked_plain = false;
    // Linked in plainly where nothing keeps its state (no seen states noted, no kept names of
    // its directory): there is nothing to note and nothing kept grows stale.
    bool unnoted = false;
    if (r == DosResult::ok && h->unnamed) {
        // Linked in under its name; where a file has that name and may be replaced, under a
        // work name first, renamed over it below.
        int err = link_unnamed(h->fd, h->dir_fd, h->target);
        if (err == EEXIST && how.replace) {
            err = take_work_name([&](const std::string& name) { return link_unnamed(h->fd, h->dir_fd, name); }, h->work);
        } else if (err == 0) {
            h->unnamed = false;  // in place
            unnoted = !wrote_bits && !impl_->noting_seen() && !impl_->cache.find(h->dir_host);
            linked_plain = !wrote_bits && !unnoted && fstat(h->fd, &linked) == 0;
        }
        if (err != 0 && h->work.empty())
            r = err == EEXIST ? DosResult::file_exists : dos_result_from_errno(err, IoSide::write);
    }
    if (::close(h->fd) != 0 && r == DosResult::ok) r = dos_result_from_errno(errno, IoSide::write);
    h->fd = -1;
    if (r == DosResult::ok && !h->work.empty()) {
        // The old file, if any, goes at this rename and not before; a directory in the way
        // stays (EISDIR), as does any file without replace.
        int err = detail::rename_no_replace(h->dir_fd, h->work, h->dir_fd, h->target);
        if (err == EEXIST && how.replace) {
            there = true;
            err = ::renameat(h->dir_fd, h->work.c_str(), h->dir_fd, h->target.c_str()) == 0 ? 0 : errno;
        }
        if (err == 0)
            h->work.clear();
        else
            r = err == EEXIST ? DosResult::file_exists
                : err == EISDIR || err == ENOTEMPTY ? DosResult::access_denied
                                                    : dos_result_from_errno(err, IoSide::write);
    }
    if (r == DosResult::ok) {
        h->unnamed = false;
        if (linked_plain && !there)
            impl_->note_seen(h->dir_host, h->target, linked);  // what a search would now find there
        else if (!unnoted)
            impl_->drop_seen();
        if (there) impl_->note_removed(h->dir_host, h->target);
        impl_->note_created(h->dir_host, h->target, false, linked_plain ? &linked : nullptr);
        // Its directory, opened only to find it (O_PATH), is closed off the run's way.
        if (impl_->pool && impl_->holds > 0) {
            impl_->pool->dispose(h->dir_fd);
            h->dir_fd = -1;
        }
    }
    out.reset();  // removes a work file that was not put in place
    return r;
}

DosResult DosFs::read_file(FileHandle& f, void* buf, size_t len, size_t& got) {
    got = 0;
    detail::HostFile* h = read_file_of(f);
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

DosResult DosFs::write_file(FileHandle& f, const void* buf, size_t len, size_t& put) {
    impl_->drop_seen();
    put = 0;
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    impl_->touched_file(h->host);
    return write_all(h->fd, static_cast<const char*>(buf), len, put);
}

DosResult DosFs::close_file(std::unique_ptr<FileHandle>& f) {
    if (!f) return DosResult::invalid_handle;
    detail::HostFile* h = host_file(*f);
    DosResult r = DosResult::invalid_handle;
    if (h) {
        r = ::close(h->fd) == 0 ? DosResult::ok : dos_result_from_errno(errno, IoSide::write);
        h->fd = -1;
    }
    f.reset();
    return r;
}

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
    auto* seen = dynamic_cast<detail::HostFile*>(&f);
    // Nothing was done with the file since it was looked at, not even a reading.
    bool fresh = seen && seen->seen_valid && !seen->read_since_seen;
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    if (!fresh && fstat(h->fd, &h->seen) != 0) return dos_result_from_errno(errno);
    h->seen_valid = true;
    h->read_since_seen = false;
    size = static_cast<uint64_t>(h->seen.st_size);
    return DosResult::ok;
}

bool DosFs::size_may_be_short(FileHandle& f) {
    auto* h = dynamic_cast<detail::HostFile*>(&f);  // looks, and changes nothing the handle saw
    if (!h || h->fd < 0) return false;
    struct stat st = h->seen;
    if (!h->seen_valid && fstat(h->fd, &st) != 0) return false;
    return S_ISREG(st.st_mode) && st.st_blocks == 0;
}

DosResult DosFs::truncate_file(FileHandle& f, uint64_t size) {
    impl_->drop_seen();
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    impl_->touched_file(h->host);
    if (ftruncate(h->fd, static_cast<off_t>(size)) != 0) return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

namespace {

// Moves both positions past a hole of the input that starts at pos and ends at data (or the
// size), leaving the output as long as the bytes passed so that the hole stays a hole there.
DosResult skip_hole(int in, int out, off_t to) {
    if (::lseek(in, to, SEEK_SET) < 0) return dos_result_from_errno(errno, IoSide::read);
    struct stat st {};
    if (fstat(out, &st) != 0) return dos_result_from_errno(errno, IoSide::write);
    if (st.st_size < to && ftruncate(out, to) != 0) return dos_result_from_errno(errno, IoSide::write);
    if (::lseek(out, to, SEEK_SET) < 0) return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

}  // namespace

DosResult DosFs::copy_data(FileHandle& in, FileHandle& out, uint64_t max_bytes, uint64_t& copied) {
    copied = 0;
    auto* seen = dynamic_cast<detail::HostFile*>(&in);
    bool fresh = seen && seen->seen_valid;  // the size check before saw the input
    detail::HostFile* a = read_file_of(in);
    detail::HostFile* b = host_file(out);
    if (!a || !b) return DosResult::invalid_handle;
    if (!pending_output(*b)) {
        impl_->drop_seen();
        impl_->touched_file(b->host);
    }
    // A file with fewer blocks than its size has holes: the data is copied piece by piece
    // between them, as SEEK_DATA and SEEK_HOLE show them, and the holes are skipped.
    struct stat st = a->seen;
    bool sparse = (fresh || fstat(a->fd, &st) == 0) && S_ISREG(st.st_mode) &&
                  static_cast<uint64_t>(st.st_blocks) * 512 < static_cast<uint64_t>(st.st_size);
    bool in_kernel = true;
    std::unique_ptr<char[]> buffer;  // only when the kernel cannot copy, and never cleared
    while (copied < max_bytes) {
        uint64_t want64 = std::min<uint64_t>(max_bytes - copied, 1u << 30);
        if (sparse) {
            off_t pos = ::lseek(a->fd, 0, SEEK_CUR);
            off_t data = pos < 0 ? -1 : ::lseek(a->fd, pos, SEEK_DATA);
            if (pos >= 0 && data < 0 && errno == ENXIO) {
                // Nothing but a hole up to the end.
                off_t end = st.st_size > pos ? static_cast<off_t>(std::min<uint64_t>(st.st_size - pos, want64)) + pos : pos;
                if (end == pos) break;
                DosResult r = skip_hole(a->fd, b->fd, end);
                if (r != DosResult::ok) return r;
                copied += static_cast<uint64_t>(end - pos);
                continue;
            }
            if (pos >= 0 && data > pos) {
                off_t to = static_cast<off_t>(std::min<uint64_t>(static_cast<uint64_t>(data - pos), want64)) + pos;
                DosResult r = skip_hole(a->fd, b->fd, to);
                if (r != DosResult::ok) return r;
                copied += static_cast<uint64_t>(to - pos);
                continue;
            }
            if (pos >= 0 && data == pos) {
                off_t hole = ::lseek(a->fd, pos, SEEK_HOLE);
                ::lseek(a->fd, pos, SEEK_SET);
                if (hole > pos) want64 = std::min<uint64_t>(want64, static_cast<uint64_t>(hole - pos));
            } else if (pos >= 0) {
                ::lseek(a->fd, pos, SEEK_SET);
                sparse = false;  // the file system cannot tell: copy every byte
            }
        }
        size_t want = static_cast<size_t>(want64);
        if (in_kernel) {
            ssize_t n = copy_file_range(a->fd, nullptr, b->fd, nullptr, want, 0);
            if (n > 0) {
                copied += static_cast<uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) return DosResult::disk_full;
            if (n < 0 && errno == EFBIG) return DosResult::file_too_large;
            // The end of the input (some file systems report 0 for files with content too), or
            // a failure: read and write go on from here and tell which side failed.
            in_kernel = false;
            continue;
        }
        if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
        ssize_t n = ::read(a->fd, buffer.get(), std::min(want, kCopyBuffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return dos_result_from_errno(errno, IoSide::read);
        if (n == 0) break;
        size_t put = 0;
        DosResult r = write_all(b->fd, buffer.get(), static_cast<size_t>(n), put);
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

DosResult DosFs::set_file_stamp(FileHandle& f, uint16_t date, uint16_t time) {
    impl_->drop_seen();
    detail::HostFile* h = host_file(f);
    if (!h) return DosResult::invalid_handle;
    impl_->touched_file(h->host);
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unpack_dos_time(date, time)), 0}};
    if (futimens(h->fd, times) != 0) return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

DosResult DosFs::copy_file_times(FileHandle& from, FileHandle& to) {
    // The last size check saw the copied state: the input's state then, after or before the
    // reading (a copy done in one go takes the file as that look found it, as cp does).
    auto* seen = dynamic_cast<detail::HostFile*>(&from);
    bool fresh = seen && seen->seen_valid;
    detail::HostFile* a = host_file(from);
    detail::HostFile* b = host_file(to);
    if (!a || !b) return DosResult::invalid_handle;
    struct stat st = a->seen;
    if (!fresh && fstat(a->fd, &st) != 0) return dos_result_from_errno(errno);
    if (!pending_output(*b)) {
        impl_->drop_seen();
        impl_->touched_file(b->host);
    }
    struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (futimens(b->fd, times) != 0) return dos_result_from_errno(errno, IoSide::write);
    // The input as the copy ended (it was read, nothing else).
    impl_->note_seen(a->host, st);
    return DosResult::ok;
}

bool DosFs::same_file(FileHandle& a, const EntryName& name) const {
    detail::HostFile* x = host_file(a);
    detail::Target t;
    struct stat sx {}, sy {};
    if (!x || fstat(x->fd, &sx) != 0 || impl_->target(name, t) != DosResult::ok || t.name.empty()) return false;
    detail::Fd dir(impl_->open_dir(t));
    if (!dir.ok() || fstatat(dir.get(), t.name.c_str(), &sy, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(sy.st_mode) && impl_->stat_target(t, sy) != DosResult::ok) return false;
    return sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

bool DosFs::same_file(FileHandle& a, FileHandle& b) const {
    detail::HostFile* x = host_file(a);
    detail::HostFile* y = host_file(b);
    struct stat sx {}, sy {};
    if (!x || !y || fstat(x->fd, &sx) != 0 || fstat(y->fd, &sy) != 0) return false;
    return sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

}  // namespace kelpo::platform
