// Unnamed outputs made ahead: while a run copies file after file into one directory, a worker
// thread makes the next unnamed files there, so that the copy of each finds its output ready and
// only fills and names it. Making an unnamed file costs the file system about as much as naming
// it; ahead of time, that cost is off the run's way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "platform/dosfs/dosfs_internal.h"
#include "platform/worker_thread.h"

namespace kelpo::platform {
namespace detail {
namespace {

// Enough to stay ahead of a run that copies small files: making one takes a fraction of what
// copying one does. Few where the run did not say how many it wants, as those not taken when it
// moves on are made for nothing; more where it did, as none is made beyond that.
constexpr size_t kDepth = 6;
constexpr size_t kDepthCounted = 16;
// The worker is woken when this few are left, to make several at a time: a wakeup costs the
// caller a system call (and on a busy machine a good deal more).
constexpr size_t kLowWater = 2;
constexpr size_t kLowWaterCounted = 6;
constexpr size_t kUncounted = static_cast<size_t>(-1);
// Descriptors given to the worker for closing wait for its next wake, unless this many do.
constexpr size_t kDoomedWake = 64;

}  // namespace

struct OutputPool::Shared {
    struct Ready {
        int fd;
        long long made_ns;
        mode_t mode;
    };
    std::mutex mutex;
    std::condition_variable work;
    int dir_fd = -1;  // where outputs are made (-1: nowhere)
    dev_t dev = 0;
    ino_t ino = 0;
    unsigned place = 0;  // counts the moves to another directory
    mode_t mode = 0;     // what the last output asked for
    bool failed = false;  // the last making there failed: none more until the next move
    size_t left = kUncounted;  // outputs the run still wants there, not yet made nor taken
    std::deque<Ready> ready;
    std::vector<int> doomed;  // descriptors for the worker to close, off the caller's way
    bool stopping = false;
    std::thread thread;

    size_t depth() const { return left == kUncounted ? kDepth : kDepthCounted; }
    size_t low_water() const { return left == kUncounted ? kLowWater : kLowWaterCounted; }
    bool wanted() const {
        return !doomed.empty() || (dir_fd >= 0 && !failed && left > 0 && ready.size() < depth());
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return stopping || wanted(); });
            if (stopping) return;
            if (!doomed.empty()) {
                std::vector<int> fds;
                fds.swap(doomed);
                lock.unlock();
                for (int fd : fds) ::close(fd);
                lock.lock();
                continue;
            }
            // The directory descriptor is closed only here (it goes through doomed), so it stays
            // open while a making uses it unlocked.
            int dir = dir_fd;
            unsigned at = place;
            mode_t want = mode;
            lock.unlock();
            int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kOutputMode);
            mode_t made_mode = kOutputMode & ~process_umask();
            if (fd >= 0 && want != made_mode && ::fchmod(fd, want) == 0) made_mode = want;
            long long made = monotonic_ns();
            lock.lock();
            if (at != place) {
                if (fd >= 0) doomed.push_back(fd);
            } else if (fd < 0) {
                failed = true;  // the caller makes its own and meets the error itself
            } else {
                ready.push_back({fd, made, made_mode});
                if (left != kUncounted && left > 0) --left;
            }
        }
    }

    // Under the lock: everything made, and the directory, go to the worker for closing.
    void forget() {
        for (const Ready& r : ready) doomed.push_back(r.fd);
        ready.clear();
        if (dir_fd >= 0) doomed.push_back(dir_fd);
        dir_fd = -1;
        ++place;
    }
};

OutputPool::OutputPool() : shared_(std::make_unique<Shared>()) {
    shared_->doomed.reserve(4 * kDepth);
    shared_->thread = start_worker([s = shared_.get()] { s->run(); });  // none: nothing is made ahead
}

OutputPool::~OutputPool() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->forget();
    }
    shared_->work.notify_all();
    if (shared_->thread.joinable()) shared_->thread.join();
    for (int fd : shared_->doomed) ::close(fd);
}

int OutputPool::take(int dir_fd, const struct stat& dir, mode_t want, mode_t& mode) {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    if (!s.thread.joinable()) return -1;
    s.mode = want;
    if (s.dir_fd >= 0 && s.dev == dir.st_dev && s.ino == dir.st_ino) {
        long long now = monotonic_ns();
        int fd = -1;
        while (fd < 0 && !s.ready.empty()) {
            Shared::Ready r = s.ready.front();
            s.ready.pop_front();
            if (now - r.made_ns <= kLifeMs * 1'000'000LL) {
                fd = r.fd;
                mode = r.mode;
            } else {
                s.doomed.push_back(r.fd);
            }
        }
        // The caller makes this one itself: one fewer for the worker.
        if (fd < 0 && s.left != kUncounted && s.left > 0) --s.left;
        bool low = s.ready.size() <= s.low_water() && s.wanted();
        lock.unlock();
        if (low) s.work.notify_one();
        return fd;
    }
    move_to(dir_fd, dir, kUncounted);
    lock.unlock();
    s.work.notify_one();
    return -1;
}

void OutputPool::expect(int dir_fd, const struct stat& dir, size_t count) {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        if (!s.thread.joinable()) return;
        if (s.dir_fd >= 0 && s.dev == dir.st_dev && s.ino == dir.st_ino) {
            s.left = count > s.ready.size() ? count - s.ready.size() : 0;
        } else {
            move_to(dir_fd, dir, count);
        }
    }
    s.work.notify_one();
}

void OutputPool::move_to(int dir_fd, const struct stat& dir, size_t count) {
    Shared& s = *shared_;
    s.forget();
    s.dir_fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    s.dev = dir.st_dev;
    s.ino = dir.st_ino;
    s.failed = false;
    s.left = count;
}

void OutputPool::dispose(int fd) {
    Shared& s = *shared_;
    bool many;
    {
        std::lock_guard lock(s.mutex);
        if (!s.thread.joinable()) {
            ::close(fd);
            return;
        }
        s.doomed.push_back(fd);
        many = s.doomed.size() >= kDoomedWake;
    }
    if (many) s.work.notify_one();
}

void OutputPool::drop() {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        if (s.dir_fd < 0 && s.ready.empty()) return;
        s.forget();
    }
    s.work.notify_one();
}

}  // namespace detail

detail::OutputPool* DosFs::Impl::output_pool() const {
    if (holds == 0) return nullptr;
    try {
        if (!pool) pool = std::make_unique<detail::OutputPool>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return pool.get();
}

int DosFs::Impl::take_pooled_output(int dir_fd, mode_t want, mode_t& mode) const {
    detail::OutputPool* p = output_pool();
    struct stat dir {};
    if (!p || fstat(dir_fd, &dir) != 0) return -1;
    return p->take(dir_fd, dir, want, mode);
}

}  // namespace kelpo::platform
