// Drives of the DOS view: the drive map (KELPO_DRIVES), the current drive, each drive's current
// directory as DOS names, and volume figures from statvfs of the directory in question.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/dosfs/dosfs_internal.h"

#include "platform/ascii.h"

namespace kelpo::platform {
namespace {

// Cuts spaces and tabs at both ends; a blank string comes back empty. Once the first search has
// found a character the second must find one too, so b needs no check.
std::string trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// The real path of an existing directory, or nullopt with the reason in why.
std::optional<std::string> real_directory(const std::string& path, std::string& why) {
    if (path.empty() || path[0] != '/') {
        why = "the root is not an absolute path";
        return std::nullopt;
    }
    // With a null buffer realpath allocates the result, which has to be freed here. The resolved
    // form matters later: the constructor compares roots with the resolved start directory as
    // text.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        why = "the root does not exist";
        return std::nullopt;
    }
    std::string out = real;
    std::free(real);
    struct stat st {};
    // realpath succeeds for plain files as well, so the type is checked separately.
    if (stat(out.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "the root is not a directory";
        return std::nullopt;
    }
    return out;
}

}  // namespace

// Reads entries such as "C=/home;D=/srv" separated by semicolons. A bad entry is skipped with a
// note and the rest still count; problems may be null, and then the notes are dropped. The roots
// returned are absolute and resolved.
std::vector<DriveMapping> DosFs::parse_drive_map(std::string_view text, std::vector<std::string>* problems) {
    std::vector<DriveMapping> out;
    bool seen[kDriveCount] = {};
    size_t pos = 0;
    // The bound includes text.size(), so an empty text or a trailing semicolon gives one last
    // blank entry, which is skipped. After the last entry pos becomes size + 1 and ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string entry = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (entry.empty()) continue;
        auto problem = [&](const std::string& why) {
            if (problems) problems->push_back("KELPO_DRIVES entry \"" + entry + "\" skipped: " + why);
        };
        size_t eq = entry.find('=');
        std::string letter = eq == std::string::npos ? entry : trimmed(entry.substr(0, eq));
        // Zero marks a name that is not exactly one character; it lies below 'A', so the range
        // test rejects it. A bare "C" would pass that test, which is why the missing equals sign
        // is tested too.
        char l = letter.size() == 1 ? upper_ascii(letter[0]) : 0;
        if (eq == std::string::npos || l < 'A' || l > 'Z') {
            problem("it is not of the form X=/directory");
            continue;
        }
        if (seen[l - 'A']) {
            problem(std::string("drive ") + l + ": is already mapped");
            continue;
        }
        std::string why;
        auto root = real_directory(trimmed(entry.substr(eq + 1)), why);
        if (!root) {
            problem(why);
            continue;
        }
        // The letter is taken only once its root has resolved: in "C=/missing;C=/home" the first
        // entry fails and the second still maps C.
        seen[l - 'A'] = true;
        out.push_back({l, *root});
    }
    return out;
}

// Checks letters, duplicates and roots again, since a caller may pass mappings that did not come
// from parse_drive_map. Then it picks the current drive and walks from its root to the start
// directory, turning host names into DOS names for that drive's cwd.
DosFs::DosFs(std::vector<DriveMapping> drives, const std::string& start_dir) : impl_(std::make_unique<Impl>()) {
    for (const DriveMapping& m : drives) {
        char l = upper_ascii(m.letter);
        std::string why;
        if (l < 'A' || l > 'Z') {
            impl_->problems.push_back("a drive without a letter A-Z was skipped");
            continue;
        }
        if (impl_->drives[l - 'A']) {
            impl_->problems.push_back(std::string("drive ") + l + ": was mapped twice; the first mapping holds");
            continue;
        }
        auto root = real_directory(m.host_root, why);
        if (!root) {
            impl_->problems.push_back(std::string("drive ") + l + ": (" + m.host_root + ") skipped: " + why);
            continue;
        }
        impl_->drives[l - 'A'] = detail::Drive{l, *root, {}};
    }

    // The current drive is the one whose root holds the start directory, the longest root first.
    std::string start = start_dir;
    // Roots are stored resolved, so a start directory reached through a link matches one only
    // after the same treatment. If it cannot be resolved, the text is used as given.
    if (char* real = realpath(start_dir.c_str(), nullptr)) {
        start = real;
        std::free(real);
    }
    detail::Drive* best = nullptr;
    // With C on / and D on /home/u, a start in /home/u/x picks D. The strict comparison lets the
    // lower letter win when two drives share a root.
    for (auto& d : impl_->drives)
        if (d && detail::below_root(d->root, start) && (!best || d->root.size() > best->root.size())) best = &*d;
    if (!best) {
        // No root holds the start directory: the lowest mapped letter becomes current, with its
        // cwd left at the root.
        for (int n = 1; n <= kDriveCount; ++n)
            if (impl_->drive(n)) {
                impl_->current = n;
                break;
            }
        return;
    }
    impl_->current = best->letter - 'A' + 1;
    std::string host = best->root;
    std::string rel;
    // For root /home/u and start /home/u/x this leaves "/x"; the empty piece before the slash is
    // skipped below. The root "/" is itself the slash, so one character is cut.
    std::string rest = start.substr(best->root == "/" ? 1 : best->root.size());
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t end = rest.find('/', pos);
        if (end == std::string::npos) end = rest.size();
        std::string comp = rest.substr(pos, end - pos);
        pos = end + 1;
        if (comp.empty()) continue;
        std::string dos;
        int err = 0;
        if (const detail::NameTable* t = impl_->table(*best, rel, host, err)) {
            for (const detail::NameEntry& e : t->entries)
                if (e.host == comp) dos = e.dos;
        }
        // The name in the table comes first, because an alias can depend on the other names in the
        // directory. The alias made from the name alone serves when the directory cannot be read
        // or does not list it.
        if (dos.empty()) dos = dos_alias(comp);
        std::vector<std::string> deeper = best->cwd;
        deeper.push_back(dos);
        // Tested on a copy, so that cwd stays at the last directory that fits.
        if (detail::dos_text(best->letter, deeper).size() > kMaxDosPath) {
            impl_->problems.push_back("the start directory is deeper than a DOS path can reach; " +
                                      drive_path(impl_->current) + " is used");
            break;
        }
        best->cwd = std::move(deeper);
        host = detail::host_join(host, comp);
        rel = detail::rel_join(rel, comp);
    }
}

DosFs::~DosFs() { impl_->release_roots(); }

// An unset KELPO_DRIVES quietly gives C: on /; one that is set but yields no drive gives the same
// mapping and a note in problems.
std::unique_ptr<DosFs> DosFs::from_environment() {
    std::vector<std::string> problems;
    std::vector<DriveMapping> map;
    const char* text = std::getenv("KELPO_DRIVES");
    if (text) map = parse_drive_map(text, &problems);
    if (map.empty()) {
        if (text) problems.push_back("KELPO_DRIVES maps no usable drive; C: is /");
        map.push_back({'C', "/"});
    }
    std::string cwd = "/";
    if (char* here = getcwd(nullptr, 0)) {
        cwd = here;
        std::free(here);
    }
    auto fs = std::make_unique<DosFs>(std::move(map), cwd);
    // The constructor has already filed its own notes, so the parser's go in front to keep the
    // order in which things happened.
    fs->impl_->problems.insert(fs->impl_->problems.begin(), problems.begin(), problems.end());
    return fs;
}

const std::vector<std::string>& DosFs::problems() const { return impl_->problems; }

bool DosFs::drive_valid(int drive) const { return impl_->drive(drive) != nullptr; }

std::vector<int> DosFs::drives() const {
    std::vector<int> out;
    for (int n = 1; n <= kDriveCount; ++n)
        if (impl_->drive(n)) out.push_back(n);
    return out;
}

std::string DosFs::drive_letters() const {
    std::string out;
    for (int d : drives()) out += static_cast<char>('A' + d - 1);
    return out;
}

int DosFs::current_drive() const { return impl_->current; }

DosResult DosFs::select_drive(int drive) {
    if (!drive_valid(drive)) return DosResult::invalid_drive;
    impl_->current = drive;
    return DosResult::ok;
}

DosResult DosFs::current_directory(int drive, std::string& out) const {
    out.clear();
    const detail::Drive* d = impl_->drive(drive);
    if (!d) return DosResult::invalid_drive;
    std::string text = detail::dos_text(d->letter, d->cwd);
    // Drops the letter, colon and backslash: "C:\WORK\SRC" gives "WORK\SRC". substr throws on a
    // text shorter than three characters, so this relies on dos_text starting with that prefix.
    out = text.substr(3);
    return DosResult::ok;
}

std::string DosFs::drive_path(int drive) const {
    const detail::Drive* d = impl_->drive(drive);
    // An unmapped number still gives a printable root; clamping keeps the letter in range, so 0
    // gives "A:\".
    if (!d) return std::string(1, static_cast<char>('A' + std::clamp(drive, 1, kDriveCount) - 1)) + ":\\";
    return detail::dos_text(d->letter, d->cwd);
}

// Sets the cwd of the drive named in the path and leaves the current drive alone. The cwd is
// replaced last, so a failure at an earlier step keeps the old one.
DosResult DosFs::change_directory(std::string_view dos_path) {
    detail::ParsedPath p;
    DosResult r = impl_->parse(dos_path, p);
    if (r != DosResult::ok) return r;
    detail::Walked w;
    r = impl_->walk(p, p.comps.size(), w);
    if (r == DosResult::file_not_found) return DosResult::path_not_found;
    if (r != DosResult::ok) return r;
    // A link is let through because its target's type is not known yet; the open with O_DIRECTORY
    // below decides.
    if (!w.is_dir && !w.is_link) return DosResult::path_not_found;
    detail::Drive* d = impl_->drive(p.drive);
    if (detail::dos_text(d->letter, w.dos).size() > kMaxDosPath) return DosResult::path_too_long;
    detail::Fd fd(detail::open_beneath(*d, w.rel, O_PATH | O_DIRECTORY));
    // With no components the drive's root itself failed to open, hence a drive error and not a
    // path error.
    if (!fd.ok()) return p.comps.empty() ? DosResult::drive_not_ready : DosResult::path_not_found;
    d->cwd = std::move(w.dos);
    return DosResult::ok;
}

DosResult DosFs::volume_info(std::string_view dos_dir, VolumeInfo& out) const {
    out = {};
    detail::ParsedPath p;
    DosResult r = impl_->parse(dos_dir, p);
    if (r != DosResult::ok) return r;
    detail::Walked w;
    r = impl_->walk(p, p.comps.size(), w);
    const detail::Drive& d = *impl_->drive(p.drive);
    // A directory that is gone gives the figures of its drive, as the nearest thing there is.
    std::string rel = r == DosResult::ok ? w.rel : std::string();
    int held = -1;
    for (const Impl::HeldVolume& v : impl_->held_volumes)
        if (v.drive == &d && v.rel == rel) held = v.fd;
    // When a held descriptor serves, the Fd gets -1 and owns nothing, so leaving the function does
    // not close the held one.
    detail::Fd fd(held >= 0 ? -1 : detail::open_beneath(d, rel, O_PATH | O_DIRECTORY));
    if (held < 0 && !fd.ok() && !rel.empty()) fd = detail::Fd(detail::open_beneath(d, "", O_PATH | O_DIRECTORY));
    if (held < 0 && fd.ok() && impl_->holds > 0 && impl_->held_volumes.size() < Impl::kMaxHeldVolumes) {
        // Asked after every file of a run: kept open for the figures alone while the hold lives.
        held = fd.release();
        // Ownership has passed from the Fd to this list; release_roots closes the descriptor.
        impl_->held_volumes.push_back({&d, rel, held});
    }
    struct statvfs vfs {};
    if (held < 0 && !fd.ok()) return DosResult::drive_not_ready;
    if (fstatvfs(held >= 0 ? held : fd.get(), &vfs) != 0)
        return errno == ENOENT || errno == ENOTDIR ? DosResult::drive_not_ready : dos_result_from_errno(errno);
    // statvfs counts f_blocks in units of f_frsize; f_bsize stands in when that is zero. f_bavail
    // leaves out blocks reserved for root.
    out.bytes_per_cluster = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    out.total_clusters = vfs.f_blocks;
    out.free_clusters = vfs.f_bavail;
    return DosResult::ok;
}

DosResult DosFs::volume_info(int drive, VolumeInfo& out) const {
    out = {};
    if (!drive_valid(drive)) return DosResult::invalid_drive;
    // Goes through the drive's current directory, not its root, as another file system may be
    // mounted there.
    return volume_info(drive_path(drive), out);
}

// Gives 0 when the space cannot be determined or would not come back, so the figure can be added
// to the free space.
uint64_t DosFs::bytes_freed_by_replacing(const EntryName& name) const {
    detail::Target t;
    if (impl_->target(name, t) != DosResult::ok || t.name.empty()) return 0;
    detail::Fd dir(impl_->open_dir(t));
    struct stat st {};
    if (!dir.ok() || fstatat(dir.get(), t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return 0;  // a link, or a file other names keep
    // st_blocks counts 512-byte units whatever the cluster size: 8 blocks are 4096 bytes. Holes in
    // a sparse file are not counted.
    return static_cast<uint64_t>(st.st_blocks) * 512;
}

bool DosFs::privileged() { return geteuid() == 0; }

}  // namespace kelpo::platform
