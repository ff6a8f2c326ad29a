// What the DOS view keeps between calls: the name tables of directories (least recently used
// ones go first once the bound is reached) and the directories walked to before.
//
// A kept table is trusted while its directory's device, inode, modification and change times
// stay the same; changes made through this view update it in place, every other name keeping its
// DOS name, so that a run's own work moves no alias (a search reads the names anew). A
// known directory is trusted while its host path still reaches the directory of its kept table
// unchanged (one stat), so the directories on the way are not looked at again. Both only say
// which host names the DOS names stand for: every use opens its path anew beneath the drive's
// root, so nothing kept here can lead outside a drive. A change within the same clock tick as a
// reading, or made between a change by this view and the next use of the names, can go unseen
// until the directory changes again or is searched (a search always reads anew). The stored attribute bits that searches read are kept with each name, and
// trusted while the entry's inode and change time stay the same (writing the bits changes the
// change time).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "platform/dosfs/dosfs_internal.h"

namespace kelpo::platform {

namespace detail {

KeptTables::Kept* KeptTables::find(const std::string& dir) {
    auto it = slots_.find(dir);
    if (it == slots_.end()) return nullptr;
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return &it->second.kept;
}

KeptTables::Kept& KeptTables::put(const std::string& dir, const DirStamp& stamp, NameTable table) {
    auto it = slots_.find(dir);
    if (it == slots_.end()) {
        it = slots_.emplace(dir, Slot{}).first;
        ages_.push_front(dir);
        it->second.age = ages_.begin();
    } else {
        names_ -= it->second.kept.table.entries.size();
        ages_.splice(ages_.begin(), ages_, it->second.age);
    }
    it->second.kept.stamp = stamp;
    it->second.kept.stamp_pending = false;
    it->second.kept.table = std::move(table);
    names_ += it->second.kept.table.entries.size();
    while (ages_.size() > 1 && (ages_.size() > max_tables_ || names_ > max_names_)) erase(ages_.back());
    return it->second.kept;
}

void KeptTables::erase(const std::string& dir) {
    auto it = slots_.find(dir);
    if (it == slots_.end()) return;
    names_ -= it->second.kept.table.entries.size();
    ages_.erase(it->second.age);
    slots_.erase(it);
}

}  // namespace detail

namespace {

// The stored bits read before go over to a new reading of the same directory, each with the
// inode and change time it was read at, so they hold only while those stay the same.
// to is a fresh reading, in byte order of the names; from is too unless the view added names to
// it since (at its end).
void carry_stored_bits(const detail::NameTable& from, detail::NameTable& to) {
    auto carry = [](const detail::NameEntry& f, detail::NameEntry& e) {
        if (e.stored_known) return;  // read with the reading itself
        e.stored_known = true;
        e.stored = f.stored;
        e.stored_dev = f.stored_dev;
        e.stored_ino = f.stored_ino;
        e.stored_ctime = f.stored_ctime;
    };
    auto by_name = [](const detail::NameEntry& a, const detail::NameEntry& b) { return a.host < b.host; };
    if (std::is_sorted(from.entries.begin(), from.entries.end(), by_name)) {
        // One walk through both.
        size_t i = 0;
        for (detail::NameEntry& e : to.entries) {
            while (i < from.entries.size() && from.entries[i].host < e.host) ++i;
            if (i == from.entries.size()) break;
            if (from.entries[i].stored_known && from.entries[i].host == e.host) carry(from.entries[i], e);
        }
        return;
    }
    std::unordered_map<std::string_view, const detail::NameEntry*> known;
    for (const detail::NameEntry& e : from.entries)
        if (e.stored_known) known.emplace(e.host, &e);
    if (known.empty()) return;
    for (detail::NameEntry& e : to.entries) {
        auto it = known.find(e.host);
        if (it != known.end()) carry(*it->second, e);
    }
}

// Whether a fresh reading of a directory leads down the same ways as its kept table: the same
// directories (by inode) under the same host and DOS names, in the same order, and no links.
// A table the view added names to since its reading is not compared.
bool same_ways_down(const detail::NameTable& kept, const detail::NameTable& fresh) {
    if (kept.unsettled != 0) return false;
    auto next_way = [](const std::vector<detail::NameEntry>& list, size_t& i) -> const detail::NameEntry* {
        while (i < list.size() && !list[i].is_dir && !list[i].is_link) ++i;
        return i < list.size() ? &list[i++] : nullptr;
    };
    size_t i = 0, j = 0;
    for (;;) {
        const detail::NameEntry* a = next_way(kept.entries, i);
        const detail::NameEntry* b = next_way(fresh.entries, j);
        if (!a || !b) return a == b;
        if (a->is_link || b->is_link || !a->is_dir || !b->is_dir || a->ino == 0 || a->ino != b->ino ||
            a->host != b->host || a->dos != b->dos)
            return false;
    }
}

}  // namespace

void DosFs::Impl::note_stored_bits(const std::string& host_dir, size_t index, const std::string& host,
                                   uint8_t stored, const struct stat& st) const {
    detail::KeptTables::Kept* k = cache.find(host_dir);
    if (!k || index >= k->table.entries.size() || k->table.entries[index].host != host) return;
    detail::NameEntry& e = k->table.entries[index];
    e.stored_known = true;
    e.stored = stored;
    e.stored_dev = st.st_dev;
    e.stored_ino = st.st_ino;
    e.stored_ctime = st.st_ctim;
}

void DosFs::Impl::release_roots() const {
    for (const auto& d : drives) {
        if (!d || d->held_root < 0) continue;
        ::close(d->held_root);
        d->held_root = -1;
    }
    for (const HeldVolume& v : held_volumes) ::close(v.fd);
    held_volumes.clear();
    ++hold_epoch;
}

void DosFs::take_hold() {
    if (impl_->holds++ == 0) {
        ++impl_->hold_epoch;
        for (auto& d : impl_->drives)
            if (d) d->hold = true;
    }
}

void DosFs::drop_hold() {
    if (impl_->holds > 0 && --impl_->holds == 0) {
        impl_->drop_ahead();
        impl_->drop_pool();
        for (auto& d : impl_->drives)
            if (d) d->hold = false;
        impl_->release_roots();
    }
}

void DosFs::pause_holds() {
    impl_->release_roots();
    impl_->drop_seen();  // the user may take any time to answer, and others may change things
    impl_->drop_ahead();
    impl_->drop_pool();
}

void DosFs::keep_seen_states(bool on) {
    impl_->keep_seen = on;
    impl_->seen.clear();
    impl_->last_seen = nullptr;
    impl_->seen_count = 0;
    ++impl_->seen_changes;
}

void DosFs::pause_seen_states(bool paused) { impl_->seen_paused = paused; }

void DosFs::Impl::note_seen(std::string_view dir_host, std::string_view name, const struct stat& st) const {
    if (!noting_seen()) return;
    ++seen_count;
    ++seen_changes;
    if (!last_seen || last_seen_dir != dir_host) {
        auto it = seen.find(dir_host);
        if (it == seen.end()) it = seen.emplace(std::string(dir_host), SeenDir{}).first;
        last_seen = &it->second;
        last_seen_dir = dir_host;
    }
    auto& files = last_seen->files;
    if (!files.empty() && !(files.back().first < name)) last_seen->sorted = false;
    files.emplace_back(std::string(name), st);
}

const DosFs::Impl::SeenDir* DosFs::Impl::seen_in(std::string_view dir_host) const {
    auto it = seen.find(dir_host);
    if (it == seen.end()) return nullptr;
    SeenDir& d = it->second;
    if (!d.sorted) {
        std::stable_sort(d.files.begin(), d.files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        d.sorted = true;
    }
    return &d;
}

const detail::NameTable* DosFs::Impl::kept_table(const std::string& host_dir) const {
    detail::KeptTables::Kept* k = kept_holding(host_dir);
    if (!k) return nullptr;
    detail::settle_names(k->table);  // its DOS names are what is wanted
    return &k->table;
}

detail::KeptTables::Kept* DosFs::Impl::kept_holding(const std::string& host_dir) const {
    detail::KeptTables::Kept* k = cache.find(host_dir);
    if (!k) return nullptr;
    detail::DirStamp now;
    if (!detail::stamp_of(host_dir, now)) return nullptr;
    if (k->stamp_pending) {
        // The view changed the directory itself and updated the names in place: times up to the
        // moment after its last change are its own; a later time is someone else's change.
        k->stamp_pending = false;
        auto not_after = [](const timespec& a, const timespec& b) {
            return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
        };
        if (now.dev == k->stamp.dev && now.ino == k->stamp.ino && not_after(now.mtime, k->changed_until) &&
            not_after(now.ctime, k->changed_until))
            k->stamp = now;
    }
    if (!now.same(k->stamp)) return nullptr;
    return k;
}

void DosFs::Impl::forget_table(const std::string& host_dir) const { cache.erase(host_dir); }

void DosFs::Impl::forget_known_below(const std::string& host_dir) const {
    if (known_dirs.empty()) return;
    std::string prefix = host_dir.back() == '/' ? host_dir : host_dir + '/';
    auto below = known_hosts.lower_bound(prefix);
    if (below == known_hosts.end() || below->first.compare(0, prefix.size(), prefix) != 0) return;
    std::erase_if(known_dirs, [&](const auto& k) {
        if (k.second.host.compare(0, prefix.size(), prefix) != 0) return false;
        uncount_known(k.second.host);
        return true;
    });
    ++known_version;
}

void DosFs::Impl::note_known(std::string_view key, const detail::Walked& w) const {
    auto it = known_dirs.find(key);
    // Just walked to: looked at in this hold.
    ++known_version;
    if (it != known_dirs.end()) {
        uncount_known(it->second.host);
        it->second = KnownDir{w.host, w.rel, w.dos, hold_epoch};
        count_known(w.host);
        return;
    }
    if (known_dirs.size() >= kMaxKnownDirs) {
        known_dirs.clear();
        known_hosts.clear();
    }
    known_dirs.emplace(std::string(key), KnownDir{w.host, w.rel, w.dos, hold_epoch});
    count_known(w.host);
}

const detail::NameTable* DosFs::Impl::table(const detail::Drive& d, const std::string& rel,
                                            const std::string& host_dir, int& err, bool fresh) const {
    if (!fresh)
        if (const detail::NameTable* t = kept_table(host_dir)) return t;
    detail::Fd fd(detail::open_beneath(d, rel, O_RDONLY | O_DIRECTORY));
    if (!fd.ok()) {
        err = -fd.get();
        forget_table(host_dir);
        return nullptr;
    }
    return table_of_fd(fd.get(), host_dir, err);
}

const detail::NameTable* DosFs::Impl::table_of_fd(int dir_fd, const std::string& host_dir, int& err) const {
    detail::DirStamp now;
    if (!detail::stamp_of_fd(dir_fd, now)) {
        err = errno;
        forget_table(host_dir);
        return nullptr;
    }
    detail::NameTable t;
    if (int e = detail::read_name_table(dir_fd, t)) {
        err = e;
        forget_known_below(host_dir);
        forget_table(host_dir);
        return nullptr;
    }
    return put_fresh_table(host_dir, now, std::move(t));
}

const detail::NameTable* DosFs::Impl::put_fresh_table(const std::string& host_dir, const detail::DirStamp& stamp,
                                                      detail::NameTable t) const {
    detail::KeptTables::Kept* k = cache.find(host_dir);
    // The names may have changed, and with them where the DOS paths below lead; not while the
    // directories there are the same ones under the same names (the usual case, and a look at
    // every directory known would cost more than the reading).
    if (!k || !same_ways_down(k->table, t)) forget_known_below(host_dir);
    if (k) carry_stored_bits(k->table, t);
    return &cache.put(host_dir, stamp, std::move(t)).table;
}

namespace {

void note_own_change(detail::KeptTables::Kept& k) {
    // The clock the kernel stamps directories with, read after the change (no system call).
    // Not the coarse clock: a directory whose times were asked for since its last change gets
    // a finer, later time at the next one (multigrain timestamps), which would pass for a
    // change by someone else.
    clock_gettime(CLOCK_REALTIME, &k.changed_until);
    k.stamp_pending = true;
}

}  // namespace

void DosFs::Impl::note_created(const std::string& host_dir, const std::string& name, bool is_dir,
                               const struct stat* plain) const {
    touched(host_dir);
    // Without kept names there is nothing to update: the next reading settles them all, and
    // forgets the directories known below (table_of_fd).
    detail::KeptTables::Kept* k = cache.find(host_dir);
    if (!k) return;
    detail::NameEntry e;
    e.host = name;
    e.is_dir = is_dir;
    if (plain) {
        // A new file with no stored bits of its own reads as archive only; the next search
        // need not ask while its inode and change time are these.
        e.stored_known = true;
        e.stored = kAttrArchive;
        e.stored_dev = plain->st_dev;
        e.stored_ino = plain->st_ino;
        e.stored_ctime = plain->st_ctim;
    }
    // The names there keep their DOS names while a run changes the directory (given when
    // they are next wanted, in this order).
    detail::table_append(k->table, std::move(e));
    cache.resized(1);
    note_own_change(*k);  // the stamp is taken when the names are next needed, not after every file
}

void DosFs::Impl::note_removed(const std::string& host_dir, const std::string& name) const {
    touched(host_dir);
    detail::KeptTables::Kept* k = cache.find(host_dir);
    if (!k) return;
    if (detail::table_remove(k->table, name)) cache.resized(-1);
    note_own_change(*k);
}

}  // namespace kelpo::platform
