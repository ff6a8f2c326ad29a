// The listing of a directory read ahead: while a run works in one directory, a worker thread
// reads the names, states and stored bits of the directory it goes to next, and the search there
// takes them instead of asking the kernel again, as long as nothing can have changed them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/dosfs/dosfs_internal.h"
#include "platform/worker_thread.h"

namespace kelpo::platform {
namespace detail {
namespace {

// A change this long before a reading shows in the directory's times whatever clock the file
// system stamps them with (a coarse one ticks at least every 10 ms).
constexpr long kSettledNs = 20'000'000;

bool read_listing(int dir_fd, AheadListing& out) {
    if (!stamp_of_fd(dir_fd, out.stamp)) return false;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &out.started);
    clock_gettime(CLOCK_REALTIME, &now);
    out.settled = ns_of(out.stamp.ctime) + kSettledNs < ns_of(now);  // every change of names sets the change time
    if (read_name_table(dir_fd, out.table) != 0) return false;
    out.states.assign(out.table.entries.size(), {});
    for (size_t i = 0; i < out.table.entries.size(); ++i) {
        NameEntry& e = out.table.entries[i];
        if (e.is_link) continue;
        struct stat st {};
        if (fstatat(dir_fd, e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) continue;
        e.stored = read_stored_bits_at(dir_fd, e.host.c_str(), S_ISDIR(st.st_mode));
        e.stored_known = true;
        e.stored_dev = st.st_dev;
        e.stored_ino = st.st_ino;
        e.stored_ctime = st.st_ctim;
        out.states[i] = st;
    }
    return true;
}

}  // namespace

struct ReadAhead::Shared {
    std::mutex mutex;
    std::condition_variable work, done;
    int pending_fd = -1;     // asked for, not yet begun
    unsigned pending = 0;    // its number
    unsigned wanted = 0;     // the number of the reading asked last (0: none wanted)
    unsigned finished = 0;   // the number of the reading in result
    bool result_ok = false;
    AheadListing result;
    bool stopping = false;
    std::thread thread;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return stopping || pending_fd >= 0; });
            if (stopping) return;
            int fd = pending_fd;
            unsigned number = pending;
            pending_fd = -1;
            lock.unlock();
            AheadListing listing;
            bool ok = false;
            try {
                ok = read_listing(fd, listing);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            ::close(fd);
            lock.lock();
            if (number == wanted) {
                result = std::move(listing);
                result_ok = ok;
                finished = number;
                done.notify_all();
            }
        }
    }
};

ReadAhead::ReadAhead() : shared_(std::make_unique<Shared>()) {
    shared_->thread = start_worker([s = shared_.get()] { s->run(); });  // none: nothing is read ahead
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        if (shared_->pending_fd >= 0) ::close(shared_->pending_fd);
        shared_->pending_fd = -1;
    }
    shared_->work.notify_all();
    if (shared_->thread.joinable()) shared_->thread.join();
}

void ReadAhead::start(int dir_fd) {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    if (!s.thread.joinable()) {
        ::close(dir_fd);
        s.wanted = 0;
        return;
    }
    if (s.pending_fd >= 0) ::close(s.pending_fd);
    s.pending_fd = dir_fd;
    s.pending = s.pending + 1 == 0 ? 1 : s.pending + 1;
    s.wanted = s.pending;
    s.result = AheadListing{};
    s.work.notify_one();
}

bool ReadAhead::take(AheadListing& out) {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    if (s.wanted == 0) return false;
    s.done.wait(lock, [&s] { return s.finished == s.wanted; });
    s.wanted = 0;
    if (!s.result_ok) return false;
    out = std::move(s.result);
    s.result = AheadListing{};
    return true;
}

void ReadAhead::cancel() {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    if (s.pending_fd >= 0) ::close(s.pending_fd);
    s.pending_fd = -1;
    s.wanted = 0;
    s.result = AheadListing{};
}

}  // namespace detail

void DosFs::read_ahead(std::string_view dos_dir) {
    Impl& m = *impl_;
    m.drop_ahead();
    m.ahead_dir.clear();
    if (m.holds == 0) return;
    detail::ParsedPath p;
    detail::Walked dir;
    if (m.parse(dos_dir, p) != DosResult::ok || m.walk(p, p.comps.size(), dir) != DosResult::ok) return;
    if (!dir.is_dir && !dir.is_link) return;
    const detail::Drive* d = m.drive(p.drive);
    if (!d) return;
    int fd = detail::open_beneath(*d, dir.rel, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    try {
        if (!m.reader) m.reader = std::make_unique<detail::ReadAhead>();
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return;
    }
    m.ahead_dir = dir.host;
    m.reader->start(fd);
}

bool DosFs::Impl::take_ahead(const std::string& host_dir, int dir_fd, detail::AheadListing& out) const {
    if (!reader || ahead_dir.empty() || host_dir != ahead_dir || dir_fd < 0) return false;
    if (!reader->take(out)) return false;
    if (!out.settled) return false;
    if (detail::monotonic_ns() - detail::ns_of(out.started) > kAheadLifeMs * 1'000'000LL) return false;
    detail::DirStamp stamp;
    return detail::stamp_of_fd(dir_fd, stamp) && stamp.same(out.stamp);
}

}  // namespace kelpo::platform
