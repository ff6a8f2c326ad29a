// Directory search with DOS semantics: the directory's names are read once per find_first, the
// 8.3 mask is matched against the DOS names, and hidden, system and directory entries come only
// when the attribute mask asks for them. Also the 43-byte search record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dosfs/dosfs_internal.h"

#include "platform/ascii.h"

namespace kelpo::platform {
namespace {

constexpr uint8_t kAskedBits = kAttrHidden | kAttrSystem | kAttrDirectory;

// The 11-character FCB form of a name or mask: 8 base and 3 extension characters, blank
// padded, upper case; in a mask a '*' fills the rest of its part with '?'. "." and ".." stand
// in the base part as they are.
std::string fcb_form(std::string_view text, bool is_mask) {
    std::string out(11, ' ');
    if (text == "." || text == "..") {
        out.replace(0, text.size(), text);
        return out;
    }
    size_t dot = text.find('.');
    std::string_view base = text.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    auto fill = [&](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < width && i < part.size(); ++i) {
            char c = part[i];
            if (is_mask && c == '*') {
                for (size_t j = i; j < width; ++j) out[at + j] = '?';
                return;
            }
            out[at + i] = upper_ascii(c);
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

struct Search : FindHandle {
    const detail::Drive* drive = nullptr;
    std::string dir_host;
    std::string dir_rel;
    std::string parent_rel;
    std::vector<detail::NameEntry> entries;
    std::string mask;
    uint8_t attr_mask = 0;
    size_t next = 0;
    int dots_left = 0;  // 2: "." and ".." still to come, 1: "..", 0: none
    // The directory searched, open for the search, so that each entry is looked at by its name
    // alone rather than by a path walked from the root again.
    detail::Fd dir_fd;
    // The states the view kept of its own run in this directory, which may stand in (no one
    // else has changed the names of the directory since the view last did), and how far the
    // search has come through them (both go by name).
    const DosFs::Impl::SeenDir* seen = nullptr;
    unsigned seen_changes = 0;  // what is kept must not have changed since
    // The states of the entries as the directory's reading ahead saw them (by entry), while
    // nothing has touched the directory through the view since.
    std::vector<struct stat> ahead_states;
    unsigned ahead_epoch = 0;
    size_t seen_at = 0;
    // The kept state of host (the entries come in byte order of their names) while it is of inode ino.
    const struct stat* seen_state(const std::string& host, ino_t ino) {
        if (!seen || ino == 0) return nullptr;
        const auto& files = seen->files;
        while (seen_at < files.size() && files[seen_at].first < host) ++seen_at;
        size_t at = seen_at;
        while (at + 1 < files.size() && files[at + 1].first == host) ++at;  // the latest
        if (at >= files.size() || files[at].first != host || files[at].second.st_ino != ino) return nullptr;
        return &files[at].second;
    }
};

void fill_stamp(const struct stat& st, FindData& out) {
    pack_dos_time(static_cast<int64_t>(st.st_mtim.tv_sec), out.date, out.time);
}

// A link at rel, as a listing shows it: followed beneath the root now, st becomes what it leads
// to and the stored bits are that entry's; one that leads outside or nowhere stays the link, as a
// file of size 0 with its own date (to delete, nothing else).
uint8_t through_link(const detail::Drive& d, const std::string& rel, struct stat& st) {
    detail::Fd fd(detail::open_beneath(d, rel, O_PATH));
    struct stat target {};
    if (fd.ok() && fstat(fd.get(), &target) == 0) {
        st = target;
        return detail::read_stored_bits_fd(fd.get(), S_ISDIR(st.st_mode));
    }
    st.st_size = 0;
    st.st_mode = S_IFREG | 0666;
    return kAttrArchive;
}

// Which file the name itself is, from its own state (a link's, not what it leads to).
void fill_identity(const struct stat& own, FindData& out) {
    out.id = detail::file_id(own);
    out.is_link = S_ISLNK(own.st_mode);
    out.links = static_cast<uint32_t>(own.st_nlink);
}

// The fields of a found entry from its state and stored bits.
void fill_found(uint8_t stored, const struct stat& st, const std::string& host, FindData& out) {
    out.attr = detail::attributes_from(stored, st, host);
    out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    fill_stamp(st, out);
    out.host_name = host;
}

}  // namespace

namespace detail {

// An entry of the directory dir_fd as a listing shows it; false when it is gone. A link is
// followed beneath the root now; one that leads outside or nowhere shows as a file of size 0
// with the link's own date. cached: the entry's kept stored bits, taken while its inode and
// change time are those they were read at; stored_out gets the bits read. seen: the entry's state
// as this view saw it a moment ago (a file or a directory, not a link), taken instead of asking
// again.
bool describe_entry(const Drive& d, int dir_fd, const std::string& dir_rel, const std::string& host,
                    const NameEntry* cached, FindData& out, uint8_t* stored_out, struct stat* st_out,
                    const struct stat* seen = nullptr) {
    struct stat st {};
    if (seen && (S_ISREG(seen->st_mode) || S_ISDIR(seen->st_mode)))
        st = *seen;
    else if (fstatat(dir_fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    uint8_t stored = 0;
    fill_identity(st, out);
    if (S_ISLNK(st.st_mode)) {
        stored = through_link(d, rel_join(dir_rel, host), st);
    } else {
        bool same = cached && cached->stored_known && cached->stored_dev == st.st_dev &&
                    cached->stored_ino == st.st_ino && cached->stored_ctime.tv_sec == st.st_ctim.tv_sec &&
                    cached->stored_ctime.tv_nsec == st.st_ctim.tv_nsec;
        stored = same ? cached->stored : read_stored_bits_at(dir_fd, host.c_str(), S_ISDIR(st.st_mode));
        if (stored_out) *stored_out = stored;
    }
    fill_found(stored, st, host, out);
    if (st_out) *st_out = st;
    return true;
}

}  // namespace detail

bool match_dos_mask(std::string_view dos_name, std::string_view mask) {
    std::string n = fcb_form(dos_name, false);
    std::string m = fcb_form(mask, true);
    for (size_t i = 0; i < 11; ++i)
        if (m[i] != '?' && m[i] != n[i]) return false;
    return true;
}

DosResult DosFs::find_first(std::string_view pattern, uint8_t attr_mask, FindData& out,
                            std::unique_ptr<FindHandle>& handle) {
    handle.reset();
    out = FindData{};
    detail::ParsedPath p;
    DosResult r = impl_->parse(pattern, p);
    if (r != DosResult::ok) return r;
    if (p.comps.empty()) return DosResult::no_more_files;
    detail::Walked dir;
    r = impl_->walk(p, p.comps.size() - 1, dir);
    if (r == DosResult::file_not_found) return DosResult::path_not_found;
    if (r != DosResult::ok) return r;
    if (!dir.is_dir && !dir.is_link) return DosResult::path_not_found;
    const detail::Drive& d = *impl_->drive(p.drive);
    // Kept states only while the names kept are still the directory's: a file removed and made
    // anew by someone else may have the inode number of the one the view saw.
    // Once someone else has been seen to change them, the states kept there are never taken
    // again: the view's next change there would make the names look like its own once more.
    const DosFs::Impl::SeenDir* seen = nullptr;
    if (!impl_->seen.empty() && (seen = impl_->seen_in(dir.host)) && !impl_->kept_holding(dir.host)) {
        seen = nullptr;
        impl_->forget_seen_in(dir.host);
    }
    detail::Fd dir_fd(detail::open_beneath(d, dir.rel, O_RDONLY | O_DIRECTORY));
    int err = -dir_fd.get();
    detail::AheadListing ahead;
    bool from_ahead = impl_->take_ahead(dir.host, dir_fd.get(), ahead);
    const detail::NameTable* table = from_ahead  ? impl_->put_fresh_table(dir.host, ahead.stamp, std::move(ahead.table))
                                     : dir_fd.ok() ? impl_->table_of_fd(dir_fd.get(), dir.host, err)
                                                   : nullptr;
    if (!table) {
        struct stat st {};
        if (stat(d.root.c_str(), &st) != 0) return DosResult::drive_not_ready;
        return err == ENOENT || err == ENOTDIR || err == EXDEV ? DosResult::path_not_found : dos_result_from_errno(err);
    }

    auto s = std::make_unique<Search>();
    s->drive = &d;
    s->dir_host = dir.host;
    s->dir_rel = dir.rel;
    size_t cut = dir.rel.rfind('/');
    s->parent_rel = cut == std::string::npos ? std::string() : dir.rel.substr(0, cut);
    s->entries = table->entries;
    s->mask = p.comps.back();
    s->attr_mask = attr_mask;
    s->dir_fd = std::move(dir_fd);
    s->seen = seen;
    s->seen_changes = impl_->seen_changes;
    if (from_ahead && !seen) {
        s->ahead_states = std::move(ahead.states);
        s->ahead_epoch = impl_->ahead_epoch;
    }
    if (!dir.dos.empty() && (attr_mask & kAttrDirectory) && match_dos_mask(".", s->mask)) s->dots_left = 2;
    handle = std::move(s);
    r = find_next(*handle, out);
    if (r != DosResult::ok) handle.reset();
    return r;
}

DosResult DosFs::find_next(FindHandle& handle, FindData& out) {
    auto* s = dynamic_cast<Search*>(&handle);
    if (!s) return DosResult::invalid_handle;
    out = FindData{};
    while (s->dots_left > 0) {
        bool self = s->dots_left == 2;
        --s->dots_left;
        detail::Fd parent;
        if (!self) parent = detail::Fd(detail::open_beneath(*s->drive, s->parent_rel, O_PATH | O_DIRECTORY));
        int fd = self ? s->dir_fd.get() : parent.get();
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) continue;
        out.attr = detail::attributes_from(detail::read_stored_bits_fd(fd, true), st, "");
        fill_stamp(st, out);
        out.name = out.host_name = self ? "." : "..";
        return DosResult::ok;
    }
    while (s->next < s->entries.size()) {
        const detail::NameEntry& e = s->entries[s->next++];
        if (!match_dos_mask(e.dos, s->mask)) continue;
        FindData found;
        uint8_t stored = 0xFF;
        struct stat st {};
        const struct stat* seen = nullptr;
        if (s->seen && s->seen_changes != impl_->seen_changes) s->seen = nullptr;
        if (!e.is_link && !e.is_dir) seen = s->seen_state(e.host, e.ino);
        if (!seen && s->next - 1 < s->ahead_states.size() && s->ahead_epoch == impl_->ahead_epoch) {
            const struct stat& a = s->ahead_states[s->next - 1];
            if (a.st_ino != 0 && a.st_ino == e.ino) seen = &a;
        }
        if (!detail::describe_entry(*s->drive, s->dir_fd.get(), s->dir_rel, e.host, &e, found, &stored, &st, seen))
            continue;  // gone since the reading
        if (stored != 0xFF) impl_->note_stored_bits(s->dir_host, s->next - 1, e.host, stored, st);
        if ((found.attr & kAskedBits) & ~s->attr_mask) continue;
        found.name = e.dos;
        out = std::move(found);
        return DosResult::ok;
    }
    return DosResult::no_more_files;
}

DosResult DosFs::entry_info(const EntryName& name, FindData& out, bool dos_name) const {
    out = FindData{};
    detail::Target t;
    DosResult r = impl_->target(name, t);
    if (r != DosResult::ok) return r;
    // The entry itself, not what a link there leads to: one call tells whether it is there.
    detail::Fd fd(impl_->open_target(t, t.name.empty() ? O_PATH : O_PATH | O_NOFOLLOW));
    if (!fd.ok()) {
        if (t.name.empty()) return DosResult::drive_not_ready;
        return -fd.get() == EXDEV ? DosResult::path_not_found : dos_result_from_errno(-fd.get());
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return dos_result_from_errno(errno);
    fill_identity(st, out);
    uint8_t stored = S_ISLNK(st.st_mode) ? through_link(*t.drive, t.rel(), st)
                                         : detail::read_stored_bits_fd(fd.get(), S_ISDIR(st.st_mode));
    fill_found(stored, st, t.name, out);
    if (dos_name && !t.name.empty()) {
        const detail::NameTable* kept = impl_->kept_table(t.dir_host);
        const detail::NameEntry* e = kept ? detail::find_host(*kept, t.name) : nullptr;
        out.name = e ? e->dos : dos_alias(t.name);
    }
    return DosResult::ok;
}

std::array<uint8_t, 43> to_search_record(const FindData& d) {
    std::array<uint8_t, 43> r{};
    r[21] = d.attr;
    r[22] = static_cast<uint8_t>(d.time);
    r[23] = static_cast<uint8_t>(d.time >> 8);
    r[24] = static_cast<uint8_t>(d.date);
    r[25] = static_cast<uint8_t>(d.date >> 8);
    uint32_t size = d.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(d.size);
    for (int i = 0; i < 4; ++i) r[26 + i] = static_cast<uint8_t>(size >> (8 * i));
    for (size_t i = 0; i < 12 && i < d.name.size(); ++i) r[30 + i] = static_cast<uint8_t>(d.name[i]);
    return r;
}

FindData from_search_record(const std::array<uint8_t, 43>& r) {
    FindData d;
    d.attr = r[21];
    d.time = static_cast<uint16_t>(r[22] | (r[23] << 8));
    d.date = static_cast<uint16_t>(r[24] | (r[25] << 8));
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(r[26 + i]) << (8 * i);
    d.size = size;
    for (size_t i = 30; i < 43 && r[i] != 0; ++i) d.name += static_cast<char>(r[i]);
    return d;
}

}  // namespace kelpo::platform
