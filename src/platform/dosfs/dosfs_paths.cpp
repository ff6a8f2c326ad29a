// DOS paths on the host: taking a path apart, reading directories into name tables, walking a
// path one component at a time below its drive's root, matching each component against the
// DOS names of its directory, and the entry an operation names (dosfs_cache.cpp keeps the
// tables and the directories reached; dosfs_resolve.cpp opens what a walk found).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/dosfs/dosfs_internal.h"

#include "platform/ascii.h"

namespace kelpo::platform {
namespace {

// Measured after the spaces at both ends are stripped, with the drive letter counted in: 127
// characters pass, 128 do not.
constexpr size_t kMaxPathText = 127;   // longest DOS path text taken in at all

bool is_sep(char c) { return c == '\\' || c == '/'; }

// "C:\..." and nothing relative to a current directory.
bool absolute_dos_path(std::string_view path) { return path.size() >= 3 && path[1] == ':' && is_sep(path[2]); }

// A host name is joined to its directory as it stands, so it must be exactly one component: a
// slash or ".." would lead to another directory, and a zero byte would cut the path short once it
// is passed on as a C string.
bool usable_host_name(std::string_view n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string_view::npos &&
           n.find('\0') == std::string_view::npos;
}

}  // namespace

namespace detail {

// The test for a trailing slash serves a root of "/": with "a" it gives "/a", not "//a".
std::string host_join(const std::string& dir, const std::string& name) {
    std::string out;
    out.reserve(dir.size() + 1 + name.size());
    out += dir;
    if (dir.empty() || dir.back() != '/') out += '/';
    out += name;
    return out;
}

// An empty dir is the drive's root. The name then stands alone, because a slash before it would
// turn a relative path into an absolute one.
std::string rel_join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    std::string out;
    out.reserve(dir.size() + 1 + name.size());
    out += dir;
    out += '/';
    out += name;
    return out;
}

// An empty name means the target is the directory itself, so both forms then give the directory's
// path without a trailing slash.
std::string Target::rel() const { return name.empty() ? dir_rel : rel_join(dir_rel, name); }
std::string Target::host() const { return name.empty() ? dir_host : host_join(dir_host, name); }

// With no components the result keeps its backslash, "C:\"; otherwise there is none at the end, as
// in "C:\DIR\SUB".
std::string dos_text(char letter, const std::vector<std::string>& comps) {
    std::string out{letter, ':', '\\'};
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i) out += '\\';
        out += comps[i];
    }
    return out;
}

// The root itself counts as below it. The character after the prefix must be a slash, or
// "/srv/dosbox" would pass for a path below "/srv/dos"; a root other than "/" must therefore come
// without a trailing slash. For "/" that test would look one character too far, hence its own
// case.
bool below_root(const std::string& root, const std::string& real_path) {
    if (root == "/") return !real_path.empty() && real_path[0] == '/';
    return real_path == root ||
           (real_path.size() > root.size() && real_path.compare(0, root.size(), root) == 0 &&
            real_path[root.size()] == '/');
}

// Device and inode tell whether it is still the same directory, the times whether its entries
// changed. The change time is compared as well because a program can set the modification time
// back.
bool DirStamp::same(const DirStamp& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
}

namespace {

bool stamp_from(const struct stat& st, DirStamp& out) {
    if (!S_ISDIR(st.st_mode)) {
        // Set by hand because stat succeeded here: a caller that reads errno after false then
        // finds a reason in either case.
        errno = ENOTDIR;
        return false;
    }
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    return true;
}

}  // namespace

bool stamp_of(const std::string& host_dir, DirStamp& out) {
    struct stat st {};
    return stat(host_dir.c_str(), &st) == 0 && stamp_from(st, out);
}

bool stamp_of_fd(int fd, DirStamp& out) {
    struct stat st {};
    return fstat(fd, &st) == 0 && stamp_from(st, out);
}

// Returns 0 or an errno value. The table is complete, sorted and named only on 0; after a failed
// read it may hold some entries without DOS names.
int read_name_table(int dir_fd, NameTable& out) {
    out = NameTable{};
    // Opening "." anew gives this read its own position and a descriptor that closedir may close,
    // while the caller's dir_fd stays open and is still needed for fstatat below.
    int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        // Kept before close, which may change errno. The descriptor is still ours to close, as
        // fdopendir takes it over only when it succeeds.
        int err = errno;
        ::close(fd);
        return err;
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on each turn because the fstatat below may have left a value in it.
        errno = 0;
        struct dirent* de = readdir(dir);
        if (de == nullptr) break;
        const char* name = de->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        NameEntry e;
        e.host = name;
        unsigned char type = de->d_type;
        // Some file systems do not report the type with the entry, so it is asked for. The link
        // itself is looked at, not what it points to, to agree with what d_type reports elsewhere.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        e.is_dir = type == DT_DIR;
        e.is_link = type == DT_LNK;
        e.ino = de->d_ino;
        out.entries.push_back(std::move(e));
    }
    // Taken before closedir, which may overwrite it.
    int err = errno;
    closedir(dir);
    if (err != 0) return err;
    // Sorted by reference, then moved into that order once: an entry is large to move about.
    // Each reference carries the name's first eight bytes as a number (big-endian, zeros after
    // a shorter name, which has no zero byte of its own), so most comparisons are one number.
    struct Ref {
        uint64_t head;
        NameEntry* e;
    };
    std::vector<Ref> order(out.entries.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string& h = out.entries[i].host;
        uint64_t head = 0;
        // "AB" gives 0x4142000000000000 and "ABC" 0x4142430000000000, so the shorter name sorts
        // first. The cast to unsigned keeps bytes from 0x80 up in the order in which std::string
        // compares them.
        for (size_t k = 0; k < 8; ++k) head = head << 8 | (k < h.size() ? static_cast<unsigned char>(h[k]) : 0u);
        order[i] = {head, &out.entries[i]};
    }
    std::sort(order.begin(), order.end(), [](const Ref& a, const Ref& b) {
        // Equal numbers mean the first eight bytes agree, as with "LONGNAME1" and "LONGNAME2";
        // only then are the whole names compared.
        return a.head != b.head ? a.head < b.head : a.e->host < b.e->host;
    });
    std::vector<NameEntry> sorted;
    sorted.reserve(order.size());
    // The references point into out.entries, which must not be touched until the last entry has
    // been moved out.
    for (const Ref& r : order) sorted.push_back(std::move(*r.e));
    out.entries = std::move(sorted);
    // Comes last because by_dos holds indexes into entries, which the sorting would make wrong.
    assign_dos_names(out);
    return 0;
}

}  // namespace detail

// Drives count from 1 for A, so C is 3 and sits at index 2. Null is returned for a number out of
// range and for a drive that is not set up.
const detail::Drive* DosFs::Impl::drive(int number) const {
    if (number < 1 || number > kDriveCount || !drives[number - 1]) return nullptr;
    return &*drives[number - 1];
}

detail::Drive* DosFs::Impl::drive(int number) {
    if (number < 1 || number > kDriveCount || !drives[number - 1]) return nullptr;
    return &*drives[number - 1];
}

// Works on the text alone and looks at nothing on the host. When the letter is legal but no such
// drive is set up, the result is invalid_drive, yet out still holds the drive number and the
// components, which make_absolute uses.
DosResult DosFs::Impl::parse(std::string_view path, detail::ParsedPath& out) const {
    out = detail::ParsedPath{};
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
    if (path.size() > kMaxPathText) return DosResult::path_too_long;
    out.drive = current;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = upper_ascii(path[0]);
        if (letter < 'A' || letter > 'Z') return DosResult::invalid_drive;
        out.drive = letter - 'A' + 1;
        path.remove_prefix(2);
    }
    const detail::Drive* d = drive(out.drive);
    out.comps.reserve(8);
    if (!path.empty() && is_sep(path.front())) {
        // from the root
    } else if (d) {
        // Without a leading separator the path continues from that drive's own current directory:
        // with DIR current on C, "C:SUB" becomes DIR, SUB, while "C:\SUB" is just SUB.
        out.comps = d->cwd;
    }
    size_t pos = 0;
    // The bound includes the end of the text, so a trailing separator gives one more, empty piece,
    // which is skipped: for "A\" pos goes 0, 2, 3 and only A is kept.
    while (pos <= path.size()) {
        size_t end = pos;
        while (end < path.size() && !is_sep(path[end])) ++end;
        std::string_view piece = path.substr(pos, end - pos);
        if (piece == "..") {
            if (!out.comps.empty()) out.comps.pop_back();  // never above the root
        } else if (!piece.empty() && piece != ".") {
            out.comps.emplace_back(piece);
        }
        pos = end + 1;
    }
    return d ? DosResult::ok : DosResult::invalid_drive;
}

// The name is matched against DOS names only; their keys in by_dos are upper case, so the name is
// folded first. A table passed as known saves fetching it again. out is set only when the result
// is ok.
DosResult DosFs::Impl::lookup(const detail::Drive& d, const detail::Walked& dir, const std::string& dos_name,
                              detail::NameEntry& out, const detail::NameTable* known) const {
    int err = 0;
    std::string key = upper_ascii(dos_name);
    if (const detail::NameTable* t = known ? known : table(d, dir.rel, dir.host, err)) {
        auto it = t->by_dos.find(key);
        if (it == t->by_dos.end()) return DosResult::file_not_found;
        out = t->entries[it->second];
        return DosResult::ok;
    }
    if (err != EACCES) {
        if (err == EXDEV) return DosResult::path_not_found;  // a link on the way leads outside
        return err == ENOENT || err == ENOTDIR ? DosResult::path_not_found : dos_result_from_errno(err);
    }
    // A directory we may pass through but not list: try the name as it was given.
    detail::Fd dir_fd(detail::open_beneath(d, dir.rel, O_PATH | O_DIRECTORY));
    if (!dir_fd.ok()) return DosResult::path_not_found;
    // Without a listing an alias cannot be traced back to its host name, so only host names that
    // are themselves valid 8.3 names can be found here. The spelling as given is tried first, then
    // upper case, then lower case.
    for (const std::string& cand : detail::host_name_candidates(dos_name)) {
        struct stat st {};
        if (!is_valid_83(cand) || fstatat(dir_fd.get(), cand.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        out = detail::NameEntry{};
        out.host = cand;
        out.dos = key;
        out.is_link = S_ISLNK(st.st_mode);
        out.is_dir = S_ISDIR(st.st_mode);
        return DosResult::ok;
    }
    return DosResult::file_not_found;
}

// A typed name may be a host name, so an exact match wins, then one that differs only in case, and
// last the DOS name through lookup. Without a table only the DOS name is tried.
DosResult DosFs::Impl::lookup_typed(const detail::Drive& d, const detail::Walked& dir, const std::string& typed,
                                    detail::NameEntry& out, const detail::NameTable* known) const {
    if (known) {
        std::string key = upper_ascii(typed);
        const detail::NameEntry* folded = nullptr;
        for (const detail::NameEntry& e : known->entries) {
            if (e.host == typed) {
                out = e;
                return DosResult::ok;
            }
            // Among several names that differ only in case the first in byte order wins: "readme"
            // finds "README" before "Readme". The scan goes on after such a match, as an exact one
            // may still follow. The cheap tests stand before the upper-casing.
            if (e.host.size() == typed.size() && (!folded || e.host < folded->host) && upper_ascii(e.host) == key)
                folded = &e;
        }
        if (folded) {
            out = *folded;
            return DosResult::ok;
        }
    }
    return lookup(d, dir, typed, out, known);
}

// Resolves the first n components; a caller that wants the directory holding an entry passes one
// less than there are. trusted_way becomes true only if the whole way was taken from known_dirs
// without checking it again in this hold.
DosResult DosFs::Impl::walk(const detail::ParsedPath& p, size_t n, detail::Walked& out,
                            const detail::NameTable** dir_table, bool* trusted_way) const {
    if (trusted_way) *trusted_way = false;
    const detail::Drive* d = drive(p.drive);
    if (!d) return DosResult::invalid_drive;
    out = detail::Walked{};
    out.host = d->root;
    n = std::min(n, p.comps.size());
    if (dir_table) *dir_table = nullptr;

    // The keys of the directories on the way: "C\DIR\SUB", ends[k] closing the first k.
    std::string key(1, d->letter);
    size_t length = 1;
    for (size_t i = 0; i < n; ++i) length += 1 + p.comps[i].size();
    key.reserve(length);
    std::vector<size_t> ends;
    ends.reserve(n + 1);
    // For C with DIR and SUB, ends is 1, 5, 9: the prefixes "C", "C\DIR" and "C\DIR\SUB".
    ends.push_back(key.size());
    for (size_t i = 0; i < n; ++i) {
        key += '\\';
        for (char c : p.comps[i]) key += upper_ascii(c);
        ends.push_back(key.size());
    }
    // Start at the deepest directory on the way that was reached before and is unchanged since.
    size_t i = 0;
    detail::KeptTables::Kept* known = nullptr;  // its DOS names are given once they are used
    auto names_of = [](detail::KeptTables::Kept* k) -> const detail::NameTable* {
        if (!k) return nullptr;
        detail::settle_names(k->table);
        return &k->table;
    };
    // Goes from the longest prefix down to k = 1. The root, k = 0, is not looked up, as out
    // already starts there.
    for (size_t k = ends.size(); k-- > 1;) {
        auto it = known_dirs.find(std::string_view(key).substr(0, ends[k]));
        if (it == known_dirs.end()) continue;
        // Looked at once in this hold, it is trusted for the rest of it, unless its names are
        // wanted.
        bool trusted = holds > 0 && it->second.epoch == hold_epoch && !(dir_table && k == n);
        if (trusted || (known = kept_holding(it->second.host))) {
            if (trusted && k == n && trusted_way) *trusted_way = true;
            // Marks the directory as checked in this hold, so that later walks in it can skip the
            // check.
            it->second.epoch = hold_epoch;
            out.host = it->second.host;
            out.rel = it->second.rel;
            out.dos = it->second.dos;
            i = k;
            break;
        }
        // The directory could not be confirmed, so it is forgotten and the next shorter prefix is
        // tried. The count needs the entry's host path and must come before the erase; the new
        // version makes each way kept in last_ways stop matching.
        uncount_known(it->second.host);
        known_dirs.erase(it);
        ++known_version;
    }
    // With n = 0 and a table wanted, i equals n but no names are at hand; that case goes on to the
    // end, where the root's table is fetched.
    if (i == n && (known || !dir_table)) {
        if (dir_table) *dir_table = names_of(known);  // the whole way was known
        return DosResult::ok;
    }
    for (; i < n; ++i) {
        // A plain file cannot be walked through. A link passes for now: whether it leads to a
        // directory inside the drive shows when its names are asked for.
        if (!out.is_dir && !out.is_link) return DosResult::path_not_found;
        detail::NameEntry e;
        DosResult r = lookup(*d, out, p.comps[i], e, names_of(known));
        // The kept table belongs to the directory the walk started from; used for the next
        // component, it would match names of the wrong directory.
        known = nullptr;
        if (r != DosResult::ok) {
            struct stat st {};
            // A failure at the first component may mean that the root itself is gone, such as a
            // medium that is not mounted, so that is checked before the name is blamed.
            if (i == 0 && stat(d->root.c_str(), &st) != 0) return DosResult::drive_not_ready;
            // Only a missing last component is file_not_found, which lets resolve_target accept it
            // as a new name; a gap earlier in the way is path_not_found.
            if (r == DosResult::file_not_found && i + 1 < n) return DosResult::path_not_found;
            return r;
        }
        out.host = detail::host_join(out.host, e.host);
        out.rel = detail::rel_join(out.rel, e.host);
        out.dos.push_back(e.dos);
        out.is_dir = e.is_dir;
        out.is_link = e.is_link;
        // Links are not noted themselves, only real directories, including those reached through a
        // link.
        if (e.is_dir && i + 1 < ends.size()) note_known(std::string_view(key).substr(0, ends[i + 1]), out);
    }
    if (dir_table && (out.is_dir || out.is_link)) {
        int err = 0;
        *dir_table = table(*d, out.rel, out.host, err);  // on failure the caller's lookup tells why
    }
    return DosResult::ok;
}

DosResult DosFs::Impl::target(const EntryName& name, detail::Target& out, bool may_be_new,
                              detail::ParsedPath* parsed) const {
    DosResult r = resolve_target(name, out, may_be_new, parsed);
    if (!ahead_dir.empty() && r == DosResult::ok) {
        touched(out.dir_host);
        // The comparison of endings is a cheap filter: the full host path is built only when the
        // name could be the last part of ahead_dir.
        if (!out.name.empty() && std::string_view(ahead_dir).ends_with(out.name)) touched(out.host());
    }
    return r;
}

// With a host name the whole path is the directory, and the name is taken without checking that it
// exists. Without one the last component is looked up by its DOS name in the directory before it.
DosResult DosFs::Impl::resolve_target(const EntryName& name, detail::Target& out, bool may_be_new,
                                      detail::ParsedPath* parsed) const {
    out = detail::Target{};
    // A caller that wants the parsed path has to go through parse, so the shortcut is not for it.
    if (!name.host.empty() && !parsed && holds > 0) {
        for (const LastWay& last : last_ways) {
            if (!last.valid || last.epoch != hold_epoch || last.version != known_version || last.path != name.path)
                continue;
            if (!usable_host_name(name.host)) return DosResult::file_not_found;
            out.drive = drive(last.drive);
            out.name = name.host;
            out.dir_rel = last.way.rel;
            out.dir_host = last.way.host;
            out.dos = last.way.dos;
            return DosResult::ok;
        }
    }
    detail::ParsedPath local;
    detail::ParsedPath& p = parsed ? *parsed : local;
    DosResult r = parse(name.path, p);
    if (r != DosResult::ok) return r;
    out.drive = drive(p.drive);
    detail::Walked dir;
    const detail::NameTable* names = nullptr;
    if (!name.host.empty()) {
        if (!usable_host_name(name.host)) return DosResult::file_not_found;
        bool trusted_way = false;
        r = walk(p, p.comps.size(), dir, nullptr, &trusted_way);
        if (r != DosResult::ok) return r == DosResult::file_not_found ? DosResult::path_not_found : r;
        if (!dir.is_dir && !dir.is_link) return DosResult::path_not_found;
        out.name = name.host;
        // Only absolute paths are kept, because they are found again by their text: a relative one
        // would mean another place once the current directory changes.
        if (trusted_way && !parsed && absolute_dos_path(name.path)) {
            LastWay& last = last_ways[next_way];
            next_way = (next_way + 1) % last_ways.size();
            last.valid = true;
            last.path = name.path;
            last.drive = p.drive;
            last.epoch = hold_epoch;
            last.version = known_version;
            last.way = dir;
        }
    } else {
        if (p.comps.empty()) {
            out.dir_host = out.drive->root;
            return DosResult::ok;  // the drive's root itself
        }
        r = walk(p, p.comps.size() - 1, dir, &names);
        if (r != DosResult::ok) return r == DosResult::file_not_found ? DosResult::path_not_found : r;
        if (!dir.is_dir && !dir.is_link) return DosResult::path_not_found;
        detail::NameEntry e;
        r = lookup(*out.drive, dir, p.comps.back(), e, names);
        if (r == DosResult::ok) {
            out.name = e.host;
        } else if (r == DosResult::file_not_found && may_be_new) {
            // A new entry keeps the spelling it was given, whereas an existing one is replaced by
            // its host name above.
            out.name = p.comps.back();
            out.is_new = true;
        } else {
            return r;
        }
    }
    out.dir_rel = std::move(dir.rel);
    out.dir_host = std::move(dir.host);
    out.dos = std::move(dir.dos);
    return DosResult::ok;
}

int DosFs::Impl::open_target(const detail::Target& t, int flags) const {
    return detail::open_beneath(*t.drive, t.rel(), flags);
}

int DosFs::Impl::open_dir(const detail::Target& t, int flags) const {
    return detail::open_beneath(*t.drive, t.dir_rel, flags | O_DIRECTORY);
}

namespace {

// Takes the negative errno that a failed open leaves in place of a descriptor. If the target is
// the drive's root, whatever the error, the drive counts as not ready.
DosResult open_failure(int neg_errno, const detail::Target& t) {
    int err = -neg_errno;
    if (t.name.empty() && t.dir_rel.empty()) return DosResult::drive_not_ready;
    if (err == EXDEV) return DosResult::file_not_found;  // it leads outside the drive
    return dos_result_from_errno(err);
}

}  // namespace

// Opening with O_PATH needs no read permission on the entry itself. The status is read from the
// descriptor, so a caller that asks to keep it goes on with the very entry st describes.
DosResult DosFs::Impl::stat_target(const detail::Target& t, struct stat& st, detail::Fd* keep) const {
    detail::Fd fd(open_target(t, O_PATH));
    if (!fd.ok()) return open_failure(fd.get(), t);
    if (fstat(fd.get(), &st) != 0) return dos_result_from_errno(errno);
    if (keep) *keep = std::move(fd);
    return DosResult::ok;
}

bool DosFs::Impl::is_current_dir(int number, const std::vector<std::string>& dos) const {
    const detail::Drive* d = drive(number);
    if (!d || d->cwd.size() != dos.size()) return false;
    // Only dos is folded here; the comparison relies on cwd being held in upper case.
    for (size_t i = 0; i < dos.size(); ++i)
        if (upper_ascii(dos[i]) != d->cwd[i]) return false;
    return true;
}

std::string DosFs::make_absolute(std::string_view dos_path) const {
    detail::ParsedPath p;
    // The result is ignored on purpose of the fallback: a legal letter without a drive still
    // yields its full path, while text refused earlier yields a bare root.
    impl_->parse(dos_path, p);
    if (p.drive < 1 || p.drive > kDriveCount) p.drive = impl_->current;
    return upper_ascii(detail::dos_text(static_cast<char>('A' + p.drive - 1), p.comps));
}

std::string TypedPath::dos_path() const {
    // The clamp keeps the letter within the drives even if drive was never set.
    return detail::dos_text(static_cast<char>('A' + std::clamp(drive, 1, kDriveCount) - 1), dos);
}

// Splits the path into dos, the part that exists, and rest, what is still to be made. With base
// "C:\DIR" and typed "Sub\new\x.txt", where only Sub exists, dos is DIR, SUB and rest is new,
// x.txt. A missing component is thus not an error.
DosResult DosFs::resolve_typed(std::string_view base, std::string_view typed, TypedPath& out) const {
    out = TypedPath{};
    detail::ParsedPath p;
    DosResult r = impl_->parse(base, p);
    if (r != DosResult::ok) return r;
    out.drive = p.drive;
    const detail::Drive* d = impl_->drive(p.drive);
    // The components in order, each with whether it was typed ('..' taking back either kind).
    struct Piece {
        std::string text;
        bool typed;
    };
    std::vector<Piece> pieces;
    for (std::string& c : p.comps) pieces.push_back({std::move(c), false});
    size_t pos = 0;
    // typed always continues from base: a leading separator only gives an empty piece, which is
    // skipped.
    while (pos <= typed.size()) {
        size_t end = pos;
        while (end < typed.size() && !is_sep(typed[end])) ++end;
        std::string_view piece = typed.substr(pos, end - pos);
        if (piece == "..") {
            if (!pieces.empty()) pieces.pop_back();  // never above the root
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back({std::string(piece), true});
        }
        pos = end + 1;
    }
    detail::ParsedPath way;
    way.drive = p.drive;
    for (Piece& piece : pieces) {
        // Nothing can exist below a missing component, so the remaining pieces follow it unchecked
        // and in the spelling given.
        if (!out.rest.empty()) {
            out.rest.push_back(std::move(piece.text));
            continue;
        }
        detail::Walked dir;
        const detail::NameTable* names = nullptr;
        r = impl_->walk(way, way.comps.size(), dir, &names);
        if (r != DosResult::ok) return r == DosResult::file_not_found ? DosResult::path_not_found : r;
        if (!dir.is_dir && !dir.is_link) return DosResult::path_not_found;
        detail::NameEntry e;
        r = piece.typed ? impl_->lookup_typed(*d, dir, piece.text, e, names) : impl_->lookup(*d, dir, piece.text, e, names);
        if (r == DosResult::file_not_found) {
            out.rest.push_back(std::move(piece.text));
            continue;
        }
        if (r != DosResult::ok) return r;
        // Copied before the next line moves it away. The next walk matches DOS names, so way takes
        // the DOS name and not the typed text.
        way.comps.push_back(e.dos);
        out.dos.push_back(std::move(e.dos));
    }
    return DosResult::ok;
}

std::optional<std::string> DosFs::host_path(const EntryName& name) const {
    detail::Target t;
    struct stat st {};
    // The second step is what proves that the entry exists, as target accepts a host name
    // unchecked.
    if (impl_->target(name, t) != DosResult::ok || impl_->stat_target(t, st) != DosResult::ok) return std::nullopt;
    return t.host();
}

bool DosFs::same_file(const EntryName& a, const EntryName& b) const {
    detail::Target ta, tb;
    struct stat sa {}, sb {};
    if (impl_->target(a, ta) != DosResult::ok || impl_->stat_target(ta, sa) != DosResult::ok ||
        impl_->target(b, tb) != DosResult::ok || impl_->stat_target(tb, sb) != DosResult::ok)
        return false;
    // Inode numbers are unique only within one file system, so the device must agree too. Two hard
    // links to one file count as the same.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace kelpo::platform
