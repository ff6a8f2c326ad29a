// The reading of a directory tree ahead of its walk: worker threads list the directories that
// the walk will come to (their names, kinds and file sizes) while it builds what it has. They
// touch nothing of the view but the kernel: each directory is opened below the base by its host
// names with no link followed, so a link loop or a link to / can never lead a walk astray.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "platform/dosfs/dosfs_internal.h"
#include "platform/worker_thread.h"

namespace kelpo::platform {

struct TreeReader::Impl {
    struct Job {
        std::string rel;  // below the base, host names joined by '/'; "" for the base
        bool done = false;
        DosResult result = DosResult::ok;
        std::vector<ScanEntry> entries;
    };
    DosFs& fs;
    const detail::Drive* drive = nullptr;
    std::string base_rel;  // the base relative to the drive's root
    detail::Fd base;
    DosResult base_result = DosResult::ok;
    std::mutex mutex;
    std::condition_variable work, finished;
    std::deque<Job> jobs;
    std::deque<int> queue;
    bool stopping = false;
    std::vector<std::thread> threads;

    explicit Impl(DosFs& f) : fs(f) {}
    void read(Job& job);
    void run();
};

namespace {

// A directory below the base by host names alone, no link followed anywhere on the way.
int open_below(int base_fd, const std::string& rel) {
    if (rel.empty()) return ::openat(base_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, base_fd, rel.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno != ENOSYS && errno != EAGAIN) return -errno;
    // Without openat2: one name at a time, none of them a link.
    detail::Fd at(::openat(base_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    size_t pos = 0;
    while (at.ok() && pos < rel.size()) {
        size_t end = rel.find('/', pos);
        if (end == std::string::npos) end = rel.size();
        std::string name = rel.substr(pos, end - pos);
        pos = end + 1;
        int flags = (pos >= rel.size() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        at = detail::Fd(::openat(at.get(), name.c_str(), flags));
    }
    return at.ok() ? at.release() : -errno;
}

}  // namespace

void TreeReader::Impl::read(Job& job) {
    detail::Fd dir(open_below(base.get(), job.rel));
    if (!dir.ok()) {
        int err = -dir.get();
        job.result = err == ENOENT || err == ENOTDIR || err == ELOOP || err == EXDEV ? DosResult::path_not_found
                                                                                   : dos_result_from_errno(err);
        return;
    }
    detail::NameTable table;
    if (int err = detail::read_name_table(dir.get(), table)) {
        job.result = dos_result_from_errno(err);
        return;
    }
    job.entries.reserve(table.entries.size());
    for (detail::NameEntry& e : table.entries) {
        ScanEntry s;
        s.name = std::move(e.dos);
        s.host_name = std::move(e.host);
        s.is_link = e.is_link;  // what it leads to is looked at by take
        if (e.is_dir) {
            s.is_dir = true;
        } else if (!e.is_link) {
            struct stat st {};
            if (fstatat(dir.get(), s.host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // gone
                // Names that can be read but not looked at (no search right): not a listing.
                job.entries.clear();
                job.result = dos_result_from_errno(errno);
                return;
            }
            s.is_dir = S_ISDIR(st.st_mode);
            s.is_link = S_ISLNK(st.st_mode);
            if (S_ISREG(st.st_mode)) s.size = static_cast<uint64_t>(st.st_size);
            if (!s.is_dir && !s.is_link) s.id = detail::file_id(st);
        }
        job.entries.push_back(std::move(s));
    }
}

void TreeReader::Impl::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping) return;
        int n = queue.front();
        queue.pop_front();
        Job& job = jobs[static_cast<size_t>(n)];  // a deque keeps its elements in place
        lock.unlock();
        try {
            read(job);
        } catch (const std::bad_alloc&) {
            job.entries.clear();
            job.result = DosResult::out_of_memory;  // the directory counts as empty
        }
        lock.lock();
        job.done = true;
        finished.notify_all();
    }
}

TreeReader::TreeReader(DosFs& fs, std::string_view dos_dir, int workers) : impl_(std::make_unique<Impl>(fs)) {
    Impl& m = *impl_;
    detail::ParsedPath p;
    detail::Walked dir;
    m.base_result = fs.impl_->parse(dos_dir, p);
    if (m.base_result == DosResult::ok) m.base_result = fs.impl_->walk(p, p.comps.size(), dir);
    if (m.base_result == DosResult::file_not_found) m.base_result = DosResult::path_not_found;
    if (m.base_result == DosResult::ok) {
        m.drive = fs.impl_->drive(p.drive);
        m.base_rel = dir.rel;
        // The base itself may be reached through links beneath the drive's root.
        m.base = detail::Fd(detail::open_beneath(*m.drive, dir.rel, O_PATH | O_DIRECTORY));
        if (!m.base.ok()) m.base_result = DosResult::path_not_found;
    }
    m.jobs.emplace_back();
    if (m.base_result != DosResult::ok) {
        m.jobs.back().done = true;
        m.jobs.back().result = m.base_result;
        return;
    }
    m.queue.push_back(0);
    // Fewer workers where no more start (none: take reads in the caller's thread).
    for (int i = 0; i < workers; ++i) {
        std::thread t = detail::start_worker([&m] { m.run(); });
        if (!t.joinable()) break;
        m.threads.push_back(std::move(t));
    }
}

TreeReader::~TreeReader() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->work.notify_all();
    for (std::thread& t : impl_->threads) t.join();
}

int TreeReader::add(int parent, const std::string& host_name) {
    Impl& m = *impl_;
    std::lock_guard lock(m.mutex);
    int n = static_cast<int>(m.jobs.size());
    Impl::Job& job = m.jobs.emplace_back();
    if (m.base_result != DosResult::ok || parent < 0 || parent >= n || host_name.empty() ||
        host_name.find('/') != std::string::npos || host_name == "." || host_name == "..") {
        job.done = true;
        job.result = DosResult::path_not_found;
        return n;
    }
    job.rel = detail::rel_join(m.jobs[static_cast<size_t>(parent)].rel, host_name);
    m.queue.push_back(n);
    m.work.notify_one();
    return n;
}

DosResult TreeReader::take(int n, std::vector<ScanEntry>& out) {
    Impl& m = *impl_;
    out.clear();
    Impl::Job* job = nullptr;
    {
        std::unique_lock lock(m.mutex);
        if (n < 0 || n >= static_cast<int>(m.jobs.size())) return DosResult::path_not_found;
        job = &m.jobs[static_cast<size_t>(n)];
        if (!job->done && m.threads.empty()) {
            // No workers: read it here.
            lock.unlock();
            m.read(*job);
            lock.lock();
            job->done = true;
        }
        m.finished.wait(lock, [job] { return job->done; });
    }
    out = std::move(job->entries);
    job->entries = {};
    // A link is looked at now, beneath the drive's root: it counts as what it leads to, and is
    // never walked into.
    for (ScanEntry& e : out) {
        if (!e.is_link) continue;
        std::string dir_rel = job->rel.empty() ? m.base_rel : detail::rel_join(m.base_rel, job->rel);
        std::string rel = detail::rel_join(dir_rel, e.host_name);
        detail::Fd fd(detail::open_beneath(*m.drive, rel, O_PATH));
        struct stat st {};
        if (fd.ok() && fstat(fd.get(), &st) == 0) {
            e.is_dir = S_ISDIR(st.st_mode);
            e.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
        }
    }
    return job->result;
}

}  // namespace kelpo::platform
