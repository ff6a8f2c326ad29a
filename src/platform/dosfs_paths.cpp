// DOS paths on the host: taking a path apart, reading directories into name tables, and walking
// a path one component at a time below its drive's root, matching each component against the
// DOS names of its directory (dosfs_cache.cpp keeps the tables and the directories reached).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/dosfs_internal.h"

namespace kelpo::platform {
namespace {

// Resolves DOS paths to host entries. parse splits the text and applies the drive's current
// directory without touching the disk; walk then matches each component through lookup against the
// name table of its directory, starting as deep as the known directories allow. resolve adds a
// stat for entries that must exist, and prepare_new walks to the parent to settle where a new
// entry goes and what it is called. Tables and known directories are shared, mutable state of
// Impl, so even these const methods change it.
constexpr size_t kMaxPathText = 127;   // longest DOS path text taken in at all

bool is_sep(char c) { return c == '\\' || c == '/'; }

// realpath fails for a link that leads nowhere or in a circle; link_target then stays empty, which
// lookup takes as a reason to hide the entry. The stat follows the link, so is_dir describes the
// target.
void fill_link(const std::string& full, detail::NameEntry& e) {
    e.is_link = true;
    if (char* real = realpath(full.c_str(), nullptr)) {
        e.link_target = real;
        std::free(real);
        struct stat st {};
        e.is_dir = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
}

}  // namespace

namespace detail {

// Avoids a double slash when dir is "/": "/" and "A" give "/A", "/srv" and "A" give "/srv/A".
std::string host_join(const std::string& dir, const std::string& name) {
    std::string out;
    out.reserve(dir.size() + 1 + name.size());
    out += dir;
    if (dir.empty() || dir.back() != '/') out += '/';
    out += name;
    return out;
}

// No components give the root with its backslash, "C:\"; DIR and A.TXT give "C:\DIR\A.TXT".
std::string dos_text(char letter, const std::vector<std::string>& comps) {
    std::string out{letter, ':', '\\'};
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i) out += '\\';
        out += comps[i];
    }
    return out;
}

// The character after the root must be a slash: with root "/srv/c", "/srv/c/x" is below it and
// "/srv/cd" is not, though both share the prefix. The root itself counts as below. "/" needs its
// own case because it already ends in the slash tested for.
bool below_root(const std::string& root, const std::string& real_path) {
    if (root == "/") return !real_path.empty() && real_path[0] == '/';
    return real_path == root ||
           (real_path.size() > root.size() && real_path.compare(0, root.size(), root) == 0 &&
            real_path[root.size()] == '/');
}

// Device and inode catch a directory replaced by another of the same name, and the times catch
// names added or removed within it.
bool DirStamp::same(const DirStamp& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
}

bool stamp_of(const std::string& host_dir, DirStamp& out) {
    struct stat st {};
    if (stat(host_dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded, so errno is set by hand; on either false return it then holds the
        // reason.
        errno = ENOTDIR;
        return false;
    }
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.mtime = st.st_mtim;
    out.ctime = st.st_ctim;
    return true;
}

// Lists the directory, classifies each entry and assigns DOS names at the end. After a failure out
// may hold entries without DOS names and must not be used.
int read_name_table(const std::string& host_dir, NameTable& out) {
    out = NameTable{};
    DIR* dir = opendir(host_dir.c_str());
    if (dir == nullptr) return errno;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared in each round because the lstat and realpath calls below may have set it.
        errno = 0;
        struct dirent* de = readdir(dir);
        if (de == nullptr) break;
        const char* name = de->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        NameEntry e;
        e.host = name;
        unsigned char type = de->d_type;
        // The type from readdir spares a stat for ordinary entries. Links need their target looked
        // up, and some file systems report no type at all.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            std::string full = host_join(host_dir, e.host);
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (lstat(full.c_str(), &st) != 0) continue;  // gone meanwhile
                // Sockets, pipes and devices fall under DT_REG here, merely to mean neither
                // directory nor link; is_file is taken from the real mode instead.
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
                e.is_file = S_ISREG(st.st_mode);
            }
            if (type == DT_LNK) fill_link(full, e);
        }
        if (type == DT_DIR) e.is_dir = true;
        // Tests the type readdir gave, not the local one, which may say DT_REG for a device.
        if (de->d_type == DT_REG) e.is_file = true;
        out.entries.push_back(std::move(e));
    }
    // Saved before closedir, which may change errno.
    int err = errno;
    closedir(dir);
    if (err != 0) return err;
    // readdir order is arbitrary, while clashing aliases are settled in byte order. Sorting first
    // gives the same files the same DOS names at every reading.
    std::sort(out.entries.begin(), out.entries.end(),
              [](const NameEntry& a, const NameEntry& b) { return a.host < b.host; });
    assign_dos_names(out);
    return 0;
}

}  // namespace detail

// Numbers start at 1 for A, so drive 3 is drives[2]. Numbers out of range and unmapped letters
// both give nullptr.
const detail::Drive* DosFs::Impl::drive(int number) const {
    if (number < 1 || number > 26 || !drives[number - 1]) return nullptr;
    return &*drives[number - 1];
}

detail::Drive* DosFs::Impl::drive(int number) {
    if (number < 1 || number > 26 || !drives[number - 1]) return nullptr;
    return &*drives[number - 1];
}

// With C's current directory at DIR\SUB, "C:..\B\.\F.TXT" gives DIR, B, F.TXT. Components keep
// their case and are not checked for valid names or existence here.
DosResult DosFs::Impl::parse(std::string_view path, detail::ParsedPath& out) const {
    out = detail::ParsedPath{};
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    while (!path.empty() && path.front() == ' ') path.remove_prefix(1);
    if (path.size() > kMaxPathText) return DosResult::path_too_long;
    out.drive = current;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (letter < 'A' || letter > 'Z') return DosResult::invalid_drive;
        out.drive = letter - 'A' + 1;
        path.remove_prefix(2);
    }
    // An unmapped drive is reported only at the end, so that out is filled even then;
    // make_absolute relies on this.
    const detail::Drive* d = drive(out.drive);
    out.comps.reserve(8);
    if (!path.empty() && is_sep(path.front())) {
        // from the root
    } else if (d) {
        // Without a leading separator the path is relative, also after a drive letter: "C:X"
        // starts at C's current directory.
        out.comps = d->cwd;
    }
    size_t pos = 0;
    // The bound includes the end of the text so that the last piece is handled; pos then becomes
    // size + 1 and the loop stops. Doubled or trailing separators yield empty pieces, which are
    // dropped.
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

// Finds one component by its upper-cased DOS name. Passing known saves fetching the table, but it
// must belong to host_dir.
DosResult DosFs::Impl::lookup(const std::string& host_dir, const std::string& root,
                              const std::string& dos_name, detail::NameEntry& out,
                              const detail::NameTable* known) const {
    int err = 0;
    std::string key = detail::upper_ascii(dos_name);
    if (const detail::NameTable* t = known ? known : table(host_dir, err)) {
        auto it = t->by_dos.find(key);
        if (it == t->by_dos.end()) return DosResult::file_not_found;
        // A copy, so the caller's entry does not depend on how long the table is kept.
        out = t->entries[it->second];
    } else if (err == EACCES) {
        // A directory we may pass through but not list: try the name as it was given.
        std::string lower = key;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        bool found = false;
        for (const std::string& cand : {dos_name, key, lower}) {
            struct stat st {};
            std::string full = detail::host_join(host_dir, cand);
            if (!is_valid_83(cand) || lstat(full.c_str(), &st) != 0) continue;
            out = detail::NameEntry{};
            out.host = cand;
            out.dos = key;
            if (S_ISLNK(st.st_mode)) fill_link(full, out);
            else out.is_dir = S_ISDIR(st.st_mode);
            // st comes from lstat, so a link is never marked as a file, the same rule as in the
            // tables.
            out.is_file = S_ISREG(st.st_mode);
            found = true;
            break;
        }
        if (!found) return DosResult::file_not_found;
    } else {
        // ENOENT here concerns the directory itself, so it means a bad path, not the
        // file_not_found that the errno table would give.
        return err == ENOENT || err == ENOTDIR ? DosResult::path_not_found : dos_result_from_errno(err);
    }
    // A link that leads outside the drive's root, or nowhere, is not followed.
    if (out.is_link && (out.link_target.empty() || !detail::below_root(root, out.link_target)))
        return DosResult::file_not_found;
    return DosResult::ok;
}

// On success out.host is the host path reached and out.dos has one canonical name for each
// component walked. With n 0 it is the drive's root, which is not checked for existence.
DosResult DosFs::Impl::walk(const detail::ParsedPath& p, size_t n, detail::Walked& out,
                            const detail::NameTable** dir_table) const {
    const detail::Drive* d = drive(p.drive);
    if (!d) return DosResult::invalid_drive;
    out = detail::Walked{};
    out.host = d->root;
    n = std::min(n, p.comps.size());
    if (dir_table) *dir_table = nullptr;

    // The keys of the directories on the way: "C\DIR\SUB", ends[k] closing the first k (and
    // the last component too when the walk is to a directory whose names are wanted).
    size_t dirs = dir_table ? n : n - std::min<size_t>(n, 1);
    std::string key(1, d->letter);
    std::vector<size_t> ends{key.size()};
    for (size_t i = 0; i < dirs; ++i) {
        key += '\\';
        key += detail::upper_ascii(p.comps[i]);
        ends.push_back(key.size());
    }
    // Start at the deepest directory on the way that was reached before and is unchanged since.
    size_t i = 0;
    const detail::NameTable* known = nullptr;
    // Tries the longest prefix first. With three ends k takes 2, then 1; 0 is the bare drive
    // letter, where the walk starts anyway.
    for (size_t k = ends.size(); k-- > 1;) {
        auto it = known_dirs.find(std::string_view(key).substr(0, ends[k]));
        if (it == known_dirs.end()) continue;
        if ((known = kept_table(it->second.host))) {
            out.host = it->second.host;
            out.dos = it->second.dos;
            i = k;
            break;
        }
        known_dirs.erase(it);
    }
    // i can equal n with known set only if the last component was among the keys, which requires
    // dir_table, so the pointer written below is not null.
    if (i == n && known) {
        *dir_table = known;  // the whole way was known
        return DosResult::ok;
    }
    for (; i < n; ++i) {
        // A further component below something that is no directory, as in "F.TXT\X", is a bad
        // path.
        if (!out.is_dir) return DosResult::path_not_found;
        detail::NameEntry e;
        DosResult r = lookup(out.host, d->root, p.comps[i], e, known);
        // The table belongs to the directory where the walk started; the next component is in
        // another one.
        known = nullptr;
        if (r != DosResult::ok) {
            struct stat st {};
            // When the very first component fails, the root itself may be gone, as with an
            // unmounted medium; that is a drive not ready, not a missing file.
            if (i == 0 && stat(d->root.c_str(), &st) != 0) return DosResult::drive_not_ready;
            // For "A\B\C.TXT", a missing A or B is path_not_found and a missing C.TXT is
            // file_not_found.
            if (r == DosResult::file_not_found && i + 1 < n) return DosResult::path_not_found;
            return r;
        }
        out.host = detail::host_join(out.host, e.host);
        out.dos.push_back(e.dos);
        out.is_dir = e.is_dir;
        out.is_file = e.is_file;
        if (e.is_dir && i + 1 < ends.size()) note_known(std::string_view(key).substr(0, ends[i + 1]), out);
    }
    if (dir_table && out.is_dir) {
        int err = 0;
        *dir_table = table(out.host, err);  // on failure the caller's lookup tells why
    }
    return DosResult::ok;
}

// The walk may rest on kept tables, so the closing stat confirms that the entry is there now. It
// follows links, so st describes the target.
DosResult DosFs::Impl::resolve(std::string_view dos_path, detail::Walked& out, struct stat& st) const {
    detail::ParsedPath p;
    DosResult r = parse(dos_path, p);
    if (r != DosResult::ok) return r;
    r = walk(p, p.comps.size(), out);
    if (r != DosResult::ok) return r;
    if (stat(out.host.c_str(), &st) != 0) {
        int err = errno;
        if (p.comps.empty()) return DosResult::drive_not_ready;
        return dos_result_from_errno(err);
    }
    return DosResult::ok;
}

// Changes nothing on disk. An ok result with existing false means that the DOS name is free, and
// the creator still has to cope with a host name that is taken.
DosResult DosFs::Impl::prepare_new(std::string_view dos_path, const detail::LikeSource& like,
                                   std::string& host_out, std::string& dir_out, bool& existing,
                                   detail::ParsedPath& p) const {
    existing = false;
    DosResult r = parse(dos_path, p);
    if (r != DosResult::ok) return r;
    // The path names a root, which cannot be created or replaced.
    if (p.comps.empty()) return DosResult::access_denied;
    detail::Walked parent;
    const detail::NameTable* names = nullptr;
    r = walk(p, p.comps.size() - 1, parent, &names);
    if (r != DosResult::ok) return r == DosResult::file_not_found ? DosResult::path_not_found : r;
    if (!parent.is_dir) return DosResult::path_not_found;
    // Measures the canonical directory path, not the text as typed, which may be shorter when
    // relative. The letter does not affect the length, so any would do.
    if (detail::dos_text('C', parent.dos).size() > kMaxDosPath) return DosResult::path_too_long;
    const std::string& name = p.comps.back();
    if (!is_valid_83(name)) return DosResult::path_not_found;
    dir_out = parent.host;
    detail::NameEntry e;
    r = lookup(parent.host, drive(p.drive)->root, name, e, names);
    if (r == DosResult::ok) {
        existing = true;
        host_out = e.host;
        return DosResult::ok;
    }
    // file_not_found is the one failure that leaves the name free. It also covers a link leading
    // outside the root, whose host name is still occupied; create_like meets that with O_EXCL and
    // its further candidates.
    if (r != DosResult::file_not_found) return r;
    host_out = name;
    // Given a source README.TXT stored on the host as ReadMe.txt, a new "readme.txt" is stored as
    // ReadMe.txt too, while a new "COPY.TXT" keeps its own spelling.
    if (!like.dos_name.empty()) {
        if (like.dos_name == detail::upper_ascii(name)) host_out = like.host_name;
    } else if (!like.dos_path.empty()) {
        // A source that cannot be found is no error: the new entry just keeps the name as given.
        detail::Walked src;
        detail::ParsedPath sp;
        if (parse(like.dos_path, sp) == DosResult::ok && walk(sp, sp.comps.size(), src) == DosResult::ok &&
            !src.dos.empty() && src.dos.back() == detail::upper_ascii(name))
            host_out = src.host.substr(src.host.rfind('/') + 1);
    }
    return DosResult::ok;
}

// Only the given components are upper-cased, so cwd must hold upper-case names to match. At the
// root both lists are empty and the answer is true.
bool DosFs::Impl::is_current_dir(const detail::ParsedPath& p) const {
    const detail::Drive* d = drive(p.drive);
    if (!d || d->cwd.size() != p.comps.size()) return false;
    for (size_t i = 0; i < p.comps.size(); ++i)
        if (detail::upper_ascii(p.comps[i]) != d->cwd[i]) return false;
    return true;
}

// Works on the text alone, so the path need not exist and an unmapped letter is kept. The result
// is in upper case.
std::string DosFs::make_absolute(std::string_view dos_path) const {
    detail::ParsedPath p;
    impl_->parse(dos_path, p);
    // parse leaves drive at 0 when the text is too long; the answer is then the root of the
    // current drive.
    if (p.drive < 1 || p.drive > 26) p.drive = impl_->current;
    return detail::upper_ascii(detail::dos_text(static_cast<char>('A' + p.drive - 1), p.comps));
}

// Gives a path only for an entry that exists; a bad path, an unmapped drive and a failed stat all
// give nullopt.
std::optional<std::string> DosFs::host_path(std::string_view dos_path) const {
    detail::Walked w;
    struct stat st {};
    if (impl_->resolve(dos_path, w, st) != DosResult::ok) return std::nullopt;
    return w.host;
}

// Both stats follow links, so a link equals its target, and hard links equal each other. If either
// path fails to resolve the answer is false, even for two identical texts.
bool DosFs::same_file(std::string_view a, std::string_view b) const {
    detail::Walked wa, wb;
    struct stat sa {}, sb {};
    if (impl_->resolve(a, wa, sa) != DosResult::ok || impl_->resolve(b, wb, sb) != DosResult::ok) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace kelpo::platform
