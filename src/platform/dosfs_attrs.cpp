// Attribute bits of host entries: directory from the file type, read-only from the owner's write
// permission, hidden from a leading dot or the stored bit, and the stored bits (hidden, system,
// archive, shareable) in the extended attribute user.DOSATTRIB as hex text ("0x21"), the form
// Samba reads. Without extended attributes a file reads as archive only and changes of the
// stored bits are accepted but not kept.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dosfs_internal.h"

namespace kelpo::platform {
namespace {

constexpr const char* kAttrName = "user.DOSATTRIB";
constexpr uint8_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive | kAttrShareable;
// The text also carries read-only and directory, as Samba writes it ("0x21"); those two are
// read from the file's mode and type, never from the text.
constexpr uint8_t kWrittenBits = kStoredBits | kAttrReadOnly | kAttrDirectory;

bool xattr_unsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

#ifndef __NR_getxattrat
#define __NR_getxattrat 464  // one number on every architecture since Linux 6.13
#endif

struct XattrArgs {  // struct xattr_args of the kernel
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Whether the kernel has getxattrat; a property of the running kernel, not of any one view.
std::atomic<bool> g_no_getxattrat{false};

// user.DOSATTRIB of name in the directory dir_fd (by the name, so the directory's path is not
// walked again), or of host by its path where the kernel cannot do that.
ssize_t get_stored(int dir_fd, const char* name, const std::string& host, char* buf, size_t size) {
    if (dir_fd >= 0 && !g_no_getxattrat.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<uintptr_t>(buf), static_cast<uint32_t>(size), 0};
        long n = syscall(__NR_getxattrat, dir_fd, name, 0, kAttrName, &args, sizeof args);
        if (n >= 0 || errno != ENOSYS) return static_cast<ssize_t>(n);
        g_no_getxattrat.store(true, std::memory_order_relaxed);
    }
    return getxattr(host.c_str(), kAttrName, buf, size);
}

// The bits in user.DOSATTRIB when it holds hex text, else the default (archive for a file,
// nothing for a directory) with the directory bit.
uint8_t stored_text(const std::string& host, bool is_dir, int dir_fd = -1, const char* name = nullptr) {
    uint8_t fallback = is_dir ? kAttrDirectory : kAttrArchive;
    char buf[64];
    ssize_t n = get_stored(dir_fd, name, host, buf, sizeof buf - 1);
    if (n <= 0) return fallback;
    buf[n] = '\0';  // Samba writes the text with its NUL, others without
    if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return fallback;
    char* end = nullptr;
    unsigned long v = std::strtoul(buf + 2, &end, 16);
    if (end == buf + 2) return fallback;
    return static_cast<uint8_t>(v);
}

int put_stored(const std::string& host, uint8_t bits) {
    char text[8];
    int len = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
    return setxattr(host.c_str(), kAttrName, text, static_cast<size_t>(len), 0) == 0 ? 0 : errno;
}

}  // namespace

namespace detail {

uint8_t read_stored_bits(const std::string& host, const struct stat& st, int dir_fd) {
    return stored_text(host, S_ISDIR(st.st_mode), dir_fd, dir_fd >= 0 ? host.c_str() + host.rfind('/') + 1 : nullptr);
}

uint8_t read_attributes(const std::string& host, const struct stat& st, std::string_view host_name, int dir_fd) {
    return attributes_from(read_stored_bits(host, st, dir_fd), st, host_name);
}

uint8_t attributes_from(uint8_t stored, const struct stat& st, std::string_view host_name) {
    bool is_dir = S_ISDIR(st.st_mode);
    uint8_t attr = stored & kStoredBits;
    if (is_dir) attr |= kAttrDirectory;
    if (!(st.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
    if (!host_name.empty() && host_name[0] == '.') attr |= kAttrHidden;
    return attr;
}

DosResult write_attributes(const std::string& host, uint8_t attr) {
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) return dos_result_from_errno(errno);
    bool is_dir = S_ISDIR(st.st_mode);
    mode_t mode = st.st_mode & 07777;
    bool want_ro = attr & kAttrReadOnly;
    mode_t new_mode = want_ro ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    uint8_t want = static_cast<uint8_t>((attr & kWrittenBits & ~kAttrDirectory) | (is_dir ? kAttrDirectory : 0));

    // Clear read-only first, so that the extended attribute can be written after it.
    if (!want_ro && new_mode != mode) {
        if (chmod(host.c_str(), new_mode) != 0) return dos_result_from_errno(errno, IoSide::write);
        mode = new_mode;
    }
    uint8_t had = stored_text(host, is_dir);
    if ((had & kStoredBits) != (want & kStoredBits) || (had & kAttrReadOnly) != (want & kAttrReadOnly)) {
        int err = put_stored(host, want);
        if ((err == EACCES || err == EPERM) && !(mode & S_IWUSR)) {
            // Writing a user attribute needs write permission: lend it for the moment.
            if (chmod(host.c_str(), mode | S_IWUSR) == 0) {
                err = put_stored(host, want);
                chmod(host.c_str(), mode);
            }
        }
        if (err != 0 && !xattr_unsupported(err)) return dos_result_from_errno(err, IoSide::write);
    }
    if (want_ro && new_mode != mode && chmod(host.c_str(), new_mode) != 0)
        return dos_result_from_errno(errno, IoSide::write);
    return DosResult::ok;
}

}  // namespace detail

DosResult DosFs::get_attributes(std::string_view dos_path, uint8_t& attr) const {
    attr = 0;
    detail::Walked w;
    struct stat st {};
    DosResult r = impl_->resolve(dos_path, w, st);
    if (r != DosResult::ok) return r;
    std::string name = w.dos.empty() ? std::string() : w.host.substr(w.host.rfind('/') + 1);
    attr = detail::read_attributes(w.host, st, name);
    return DosResult::ok;
}

DosResult DosFs::set_attributes(std::string_view dos_path, uint8_t attr) {
    detail::Walked w;
    struct stat st {};
    DosResult r = impl_->resolve(dos_path, w, st);
    if (r != DosResult::ok) return r;
    if (w.dos.empty()) return DosResult::access_denied;  // a drive's root keeps its attributes
    return detail::write_attributes(w.host, attr);
}

}  // namespace kelpo::platform
