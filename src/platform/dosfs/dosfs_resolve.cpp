// Host paths resolved beneath a drive's root at the moment of use. The kernel does it in one
// call (openat2 with RESOLVE_BENEATH from a descriptor of the root; for the root "/" nothing
// can lead outside, and RESOLVE_IN_ROOT reads absolute links as the host does). RESOLVE_BENEATH
// refuses every absolute link, also one whose target lies below the root; such a path, and any
// path on a kernel without openat2, is walked here one name at a time through descriptors,
// each name opened without following it, so a link swapped meanwhile is still looked at before
// it is followed and can never lead out.
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>

#include "platform/dosfs/dosfs_internal.h"

namespace kelpo::platform::detail {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows on one path
constexpr int kRetries = 8;    // openat2 gives EAGAIN when a rename raced the resolution

std::atomic<bool> g_no_openat2{false};  // a property of the running kernel

int root_descriptor(const Drive& d, Fd& owned) {
    if (d.held_root >= 0) return d.held_root;
    int fd = ::open(d.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    if (d.hold) {
        d.held_root = fd;
        return fd;
    }
    owned = Fd(fd);
    return fd;
}

int kernel_open(int root_fd, bool root_is_slash, std::string_view rel, int flags, mode_t mode) {
    std::string path = rel.empty() ? std::string(".") : std::string(rel);
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = (root_is_slash ? RESOLVE_IN_ROOT : RESOLVE_BENEATH) | RESOLVE_NO_MAGICLINKS;
    for (int i = 0; i < kRetries; ++i) {
        long fd = syscall(SYS_openat2, root_fd, path.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != EAGAIN) return -errno;
    }
    return -EAGAIN;
}

void split_into(std::string_view path, std::deque<std::string>& out, bool front) {
    std::deque<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    if (front)
        out.insert(out.begin(), parts.begin(), parts.end());
    else
        out.insert(out.end(), parts.begin(), parts.end());
}

// The step-by-step resolution: a stack of open directories from the root down, '..' popping
// (never above the root), each link read and its target put in front of the names still to go.
int step_open(const Drive& d, int root_fd, std::string_view rel, int flags, mode_t mode) {
    std::vector<Fd> stack;  // directories below the root; empty: at the root
    auto here = [&] { return stack.empty() ? root_fd : stack.back().get(); };
    std::deque<std::string> todo;
    split_into(rel, todo, false);
    if (todo.empty()) {
        int fd = ::openat(root_fd, ".", flags | O_CLOEXEC, mode);
        return fd >= 0 ? fd : -errno;
    }
    bool follow_last = !(flags & O_NOFOLLOW);
    int links = 0;
    while (!todo.empty()) {
        std::string name = std::move(todo.front());
        todo.pop_front();
        if (name == "." || name == "..") {
            if (name == ".." && !stack.empty()) stack.pop_back();
            if (todo.empty()) {
                int fd = ::openat(here(), ".", (flags & ~O_NOFOLLOW) | O_CLOEXEC, mode);
                return fd >= 0 ? fd : -errno;
            }
            continue;
        }
        bool last = todo.empty();
        // Each name is looked at without following it, so a link is read before it is used.
        int probe = ::openat(here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (probe >= 0 && fstat(probe, &st) != 0) st.st_mode = 0;
        bool is_link = probe >= 0 && S_ISLNK(st.st_mode);
        if (last && !(is_link && follow_last)) {
            if (probe >= 0) ::close(probe);
            if (probe < 0 && errno != ENOENT) return -errno;
            int fd = ::openat(here(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
            return fd >= 0 ? fd : -errno;
        }
        if (probe < 0) return -errno;
        if (!is_link) {
            if (!S_ISDIR(st.st_mode)) {
                ::close(probe);
                return -ENOTDIR;
            }
            stack.emplace_back(probe);
            continue;
        }
        ::close(probe);
        // A link: its target, read now through the directory that holds it.
        if (++links > kMaxLinks) return -ELOOP;
        char buf[4096];
        ssize_t n = ::readlinkat(here(), name.c_str(), buf, sizeof buf);
        if (n < 0) return -errno;
        if (static_cast<size_t>(n) >= sizeof buf) return -ENAMETOOLONG;
        std::string_view target(buf, static_cast<size_t>(n));
        if (!target.empty() && target.front() == '/') {
            // Absolute: below the root it is a path from the root, anywhere else it leads out.
            std::string t(target);
            while (t.size() > 1 && t.back() == '/') t.pop_back();
            if (!below_root(d.root, t)) return -EXDEV;
            stack.clear();
            target = std::string_view(buf, static_cast<size_t>(n)).substr(d.root == "/" ? 0 : d.root.size());
        }
        split_into(target, todo, true);
        if (todo.empty()) todo.emplace_back(".");
    }
    return -ENOENT;
}

}  // namespace

void Fd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int open_beneath(const Drive& d, std::string_view rel, int flags, mode_t mode) {
    Fd owned;
    int root_fd = root_descriptor(d, owned);
    if (root_fd < 0) return root_fd;
    if (!g_no_openat2.load(std::memory_order_relaxed)) {
        int fd = kernel_open(root_fd, d.root == "/", rel, flags, mode);
        if (fd >= 0 || (fd != -EXDEV && fd != -ENOSYS)) return fd;
        if (fd == -ENOSYS) g_no_openat2.store(true, std::memory_order_relaxed);
    }
    return step_open(d, root_fd, rel, flags, mode);
}

}  // namespace kelpo::platform::detail
