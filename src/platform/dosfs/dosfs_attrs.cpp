// Attribute bits of host entries: directory from the file type, read-only from the owner's write
// permission, hidden from a leading dot or the stored bit, and the stored bits (hidden, system,
// archive, shareable) in the extended attribute user.DOSATTRIB as hex text ("0x21"), the form
// Samba reads. Without extended attributes a file reads as archive only and changes of the
// stored bits are accepted but not kept.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dosfs/dosfs_internal.h"

namespace kelpo::platform {
namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive | kAttrShareable;
// The text also carries read-only and directory, as Samba writes it ("0x21"); those two are
// read from the file's mode and type, never from the text.
constexpr uint8_t kWrittenBits = kStoredBits | kAttrReadOnly | kAttrDirectory;

bool xattr_unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

#ifndef __NR_setxattrat
#define __NR_setxattrat 463  // one number on every architecture since Linux 6.13
#endif
#ifndef __NR_getxattrat
#define __NR_getxattrat 464
#endif
#ifndef __NR_fchmodat2
#define __NR_fchmodat2 452   // Linux 6.6
#endif

struct XattrArgs {  // struct xattr_args of the kernel
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Whether the kernel has the *at calls; properties of the running kernel, not of any one view.
std::atomic<bool> g_no_xattrat{false};
std::atomic<bool> g_no_fchmodat2{false};

// The path under /proc that reaches what a descriptor holds (name below it when given), for
// kernels without the *at calls.
std::string fd_path(int fd, const char* name = nullptr) {
    std::string p = "/proc/self/fd/" + std::to_string(fd);
    if (name && *name) {
        p += '/';
        p += name;
    }
    return p;
}

// user.DOSATTRIB of name in the directory dir_fd (name "" or nullptr: of dir_fd itself); a link
// is not followed.
ssize_t get_stored(int dir_fd, const char* name, char* buf, size_t size) {
    bool self = !name || !*name;
    if (!g_no_xattrat.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<uintptr_t>(buf), static_cast<uint32_t>(size), 0};
        long n = syscall(__NR_getxattrat, dir_fd, self ? "" : name, self ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW,
                         kAttrName, &args, sizeof args);
        if (n >= 0 || (errno != ENOSYS && errno != EBADF)) return static_cast<ssize_t>(n);
        // EBADF: a kernel that takes no O_PATH descriptor here; the path below does.
        if (errno == ENOSYS) g_no_xattrat.store(true, std::memory_order_relaxed);
    }
    std::string p = fd_path(dir_fd, name);
    return self ? getxattr(p.c_str(), kAttrName, buf, size) : lgetxattr(p.c_str(), kAttrName, buf, size);
}

int put_stored(int fd, uint8_t bits) {
    char text[8];
    int len = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
    if (!g_no_xattrat.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<uintptr_t>(text), static_cast<uint32_t>(len), 0};
        if (syscall(__NR_setxattrat, fd, "", AT_EMPTY_PATH, kAttrName, &args, sizeof args) == 0) return 0;
        if (errno != ENOSYS && errno != EBADF) return errno;
        if (errno == ENOSYS) g_no_xattrat.store(true, std::memory_order_relaxed);
    }
    return setxattr(fd_path(fd).c_str(), kAttrName, text, static_cast<size_t>(len), 0) == 0 ? 0 : errno;
}

int change_mode(int fd, mode_t mode) {
    if (!g_no_fchmodat2.load(std::memory_order_relaxed)) {
        if (syscall(__NR_fchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOSYS && errno != EBADF && errno != EINVAL) return errno;
        if (errno == ENOSYS) g_no_fchmodat2.store(true, std::memory_order_relaxed);
    }
    return chmod(fd_path(fd).c_str(), mode) == 0 ? 0 : errno;
}

// The bits in user.DOSATTRIB when it holds hex text, else the default (archive for a file,
// nothing for a directory) with the directory bit.
uint8_t stored_text(bool is_dir, int dir_fd, const char* name) {
    uint8_t fallback = is_dir ? kAttrDirectory : kAttrArchive;
    char buf[64];
    ssize_t n = get_stored(dir_fd, name, buf, sizeof buf - 1);
    if (n <= 0) return fallback;
    buf[n] = '\0';  // Samba writes the text with its NUL, others without
    if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return fallback;
    char* end = nullptr;
    unsigned long v = std::strtoul(buf + 2, &end, 16);
    if (end == buf + 2) return fallback;
    return static_cast<uint8_t>(v);
}

}  // namespace

namespace detail {

uint8_t read_stored_bits_fd(int fd, bool is_dir) { return stored_text(is_dir, fd, nullptr); }

uint8_t read_stored_bits_at(int dir_fd, const char* name, bool is_dir) { return stored_text(is_dir, dir_fd, name); }

uint8_t attributes_from(uint8_t stored, const struct stat& st, std::string_view host_name) {
    bool is_dir = S_ISDIR(st.st_mode);
    uint8_t attr = stored & kStoredBits;
    if (is_dir) attr |= kAttrDirectory;
    if (!(st.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
    if (!host_name.empty() && host_name[0] == '.') attr |= kAttrHidden;
    return attr;
}

DosResult write_attributes(int fd, uint8_t attr) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return dos_result_from_errno(errno);
    bool is_dir = S_ISDIR(st.st_mode);
    mode_t mode = st.st_mode & 07777;
    bool want_ro = attr & kAttrReadOnly;
    mode_t new_mode = want_ro ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    uint8_t want = static_cast<uint8_t>((attr & kWrittenBits & ~kAttrDirectory) | (is_dir ? kAttrDirectory : 0));

    // Clear read-only first, so that the extended attribute can be written after it.
    if (!want_ro && new_mode != mode) {
        if (int err = change_mode(fd, new_mode)) return dos_result_from_errno(err, IoSide::write);
        mode = new_mode;
    }
    uint8_t had = stored_text(is_dir, fd, nullptr);
    if ((had & kStoredBits) != (want & kStoredBits) || (had & kAttrReadOnly) != (want & kAttrReadOnly)) {
        int err = put_stored(fd, want);
        if ((err == EACCES || err == EPERM) && !(mode & S_IWUSR)) {
            // Writing a user attribute needs write permission: lend it for the moment.
            if (change_mode(fd, mode | S_IWUSR) == 0) {
                err = put_stored(fd, want);
                change_mode(fd, mode);
            }
        }
        if (err != 0 && !xattr_unsupported(err)) return dos_result_from_errno(err, IoSide::write);
    }
    if (want_ro && new_mode != mode)
        if (int err = change_mode(fd, new_mode)) return dos_result_from_errno(err, IoSide::write);
    return DosResult::ok;
}

mode_t process_umask() {
    static const mode_t mask = [] {
        // From /proc, which reads it without changing it; else set and put back at once (the
        // view's own threads make outputs only with kOutputMode, which no umask can open up).
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

bool copy_extended_attributes(int from_fd, int to_fd) {
    // By the descriptor; an O_PATH one (EBADF) through its path under /proc.
    std::string path;
    auto list = [&](char* buf, size_t size) {
        ssize_t n = flistxattr(from_fd, buf, size);
        if (n < 0 && errno == EBADF) {
            path = fd_path(from_fd);
            n = listxattr(path.c_str(), buf, size);
        }
        return n;
    };
    auto get = [&](const char* name, void* buf, size_t size) {
        return path.empty() ? fgetxattr(from_fd, name, buf, size) : getxattr(path.c_str(), name, buf, size);
    };
    std::vector<char> names;
    ssize_t n = list(nullptr, 0);
    for (int tries = 0; n > 0 && tries < 4; ++tries) {
        names.resize(static_cast<size_t>(n));
        n = list(names.data(), names.size());
        if (n >= 0 || errno != ERANGE) break;
        n = list(nullptr, 0);  // more names meanwhile
    }
    if (n <= 0) return false;
    names.resize(static_cast<size_t>(n));
    bool copied = false;  // the stored bits
    std::vector<char> value;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (!*name) continue;
        ssize_t len = get(name, nullptr, 0);
        if (len < 0) continue;
        value.resize(static_cast<size_t>(len));
        len = get(name, value.data(), value.size());
        // What the process may not set (another's security label, a trusted name) stays behind.
        if (len >= 0 && fsetxattr(to_fd, name, value.data(), static_cast<size_t>(len), 0) == 0 &&
            std::strcmp(name, kAttrName) == 0)
            copied = true;
    }
    return copied;
}

}  // namespace detail

DosResult DosFs::get_attributes(const EntryName& name, uint8_t& attr) const {
    attr = 0;
    FindData d;
    DosResult r = entry_info(name, d);
    if (r == DosResult::ok) attr = d.attr;
    return r;
}

DosResult DosFs::set_attributes(const EntryName& name, uint8_t attr) {
    impl_->drop_seen();
    detail::Target t;
    DosResult r = impl_->target(name, t);
    if (r != DosResult::ok) return r;
    if (t.name.empty()) return DosResult::access_denied;  // a drive's root keeps its attributes
    detail::Fd fd;
    struct stat st {};
    r = impl_->stat_target(t, st, &fd);
    if (r != DosResult::ok) return r;
    r = detail::write_attributes(fd.get(), attr);
    return r;
}

}  // namespace kelpo::platform
