// What the DOS view keeps between calls: the name tables of directories (least recently used
// ones go first once the bound is reached) and the directories walked to before.
//
// A kept table is trusted while its directory's device, inode, modification and change times
// stay the same; changes made through this view update it in place where that is simple. A
// known directory is trusted while the kept table of its host directory holds, so the names on
// the way there are not looked at again: a change by another process to a directory on the way
// (a rename that shifts aliases, a link bent elsewhere) is seen once that directory is searched
// or an entry directly in it is looked up, or when the known directory itself changes. A change
// within the same clock tick as a reading can go unseen until the directory changes again or
// is searched (a search always reads the directory anew).
#include <sys/stat.h>

#include <cerrno>

#include "platform/dosfs_internal.h"

namespace kelpo::platform {

const detail::NameTable* DosFs::Impl::kept_table(const std::string& host_dir) const {
    auto it = cache.find(host_dir);
    if (it == cache.end()) return nullptr;
    detail::DirStamp stamp;
    if (!detail::stamp_of(host_dir, stamp) || !stamp.same(it->second.stamp)) return nullptr;
    ages.splice(ages.begin(), ages, it->second.age);
    return &it->second.table;
}

void DosFs::Impl::forget_table(const std::string& host_dir) const {
    auto it = cache.find(host_dir);
    if (it == cache.end()) return;
    kept_names -= it->second.table.entries.size();
    ages.erase(it->second.age);
    cache.erase(it);
}

void DosFs::Impl::forget_known_below(const std::string& host_dir) const {
    if (known_dirs.empty()) return;
    std::string prefix = host_dir.back() == '/' ? host_dir : host_dir + '/';
    std::erase_if(known_dirs, [&](const auto& k) { return k.second.host.compare(0, prefix.size(), prefix) == 0; });
}

void DosFs::Impl::note_known(const std::string& key, const detail::Walked& w) const {
    if (known_dirs.size() >= kMaxKnownDirs && !known_dirs.count(key)) known_dirs.clear();
    known_dirs[key] = KnownDir{w.host, w.dos};
}

const detail::NameTable* DosFs::Impl::table(const std::string& host_dir, int& err, bool fresh) const {
    detail::DirStamp stamp;
    if (!detail::stamp_of(host_dir, stamp)) {
        err = errno;
        forget_table(host_dir);
        return nullptr;
    }
    auto it = cache.find(host_dir);
    if (it != cache.end()) {
        if (!fresh && it->second.stamp.same(stamp)) {
            ages.splice(ages.begin(), ages, it->second.age);
            return &it->second.table;
        }
        // The names may have changed, and with them where the DOS paths below lead.
        forget_known_below(host_dir);
    }
    detail::NameTable t;
    if (int e = detail::read_name_table(host_dir, t)) {
        err = e;
        forget_table(host_dir);
        return nullptr;
    }
    if (it == cache.end()) {
        it = cache.emplace(host_dir, CachedTable{}).first;
        ages.push_front(host_dir);
        it->second.age = ages.begin();
    } else {
        kept_names -= it->second.table.entries.size();
        ages.splice(ages.begin(), ages, it->second.age);
    }
    it->second.stamp = stamp;
    it->second.table = std::move(t);
    kept_names += it->second.table.entries.size();
    while (ages.size() > 1 && (ages.size() > kMaxKeptTables || kept_names > kMaxKeptNames))
        forget_table(ages.back());
    return &it->second.table;
}

void DosFs::Impl::note_created(const std::string& host_dir, const std::string& name, bool is_dir) const {
    auto it = cache.find(host_dir);
    if (it == cache.end()) {
        forget_known_below(host_dir);  // the new name may have taken a neighbour's alias
        return;
    }
    detail::NameEntry e;
    e.host = name;
    e.is_dir = is_dir;
    if (!detail::table_insert_simple(it->second.table, std::move(e)) ||
        !detail::stamp_of(host_dir, it->second.stamp)) {
        forget_table(host_dir);  // other names change by it: read again when next needed
        forget_known_below(host_dir);
        return;
    }
    ++kept_names;
}

void DosFs::Impl::note_removed(const std::string& host_dir, const std::string& name) const {
    auto it = cache.find(host_dir);
    if (it == cache.end()) return;
    if (!detail::table_remove_simple(it->second.table, name) || !detail::stamp_of(host_dir, it->second.stamp)) {
        forget_table(host_dir);
        forget_known_below(host_dir);
        return;
    }
    --kept_names;
}

}  // namespace kelpo::platform
