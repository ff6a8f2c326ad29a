// Directory search with DOS semantics: the directory's names are read once per find_first, the
// 8.3 mask is matched against the DOS names, and hidden, system and directory entries come only
// when the attribute mask asks for them. Also the 43-byte search record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dosfs_internal.h"

namespace kelpo::platform {
namespace {

// Finds directory entries by a DOS mask and converts each result to and from a 43-byte record.
// find_first resolves all of the pattern but its last component, fills a Search with a copy of the
// directory's names, and calls find_next for the first hit. Each find_next resumes where the last
// stopped: first the dot entries, then the copied names, each looked at afresh on the host. The
// state between calls lives in the Search, so the caller must pass back the handle it was given.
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
    // The first dot splits the name. Without one the extension stays blank, so the mask "*"
    // becomes eight '?' and three blanks and matches only names without an extension.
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
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            out[at + i] = c;
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

// One search in progress. The entries are a copy, so the index next stays valid whatever later
// happens to the table they came from.
struct Search : FindHandle {
    std::string dir_host;
    std::string parent_host;
    std::string root;
    std::vector<detail::NameEntry> entries;
    std::string mask;
    uint8_t attr_mask = 0;
    size_t next = 0;
    int dots_left = 0;  // 2: "." and ".." still to come, 1: "..", 0: none
    // The directory searched, held for the search so that each entry is looked at by its name
    // alone rather than by a path walked from the root again; -1 where it could not be held.
    int dir_fd = -1;
    ~Search() override {
        if (dir_fd >= 0) ::close(dir_fd);
    }
};

// Serves the dot entries only; ordinary entries go through the remembered attribute bits in
// find_next instead.
void fill_found(const std::string& host, const struct stat& st, std::string_view host_name, FindData& out) {
    out.attr = detail::read_attributes(host, st, host_name);
    out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    pack_dos_time(static_cast<int64_t>(st.st_mtim.tv_sec), out.date, out.time);
}

}  // namespace

// Compares the two padded forms place by place. A '?' also matches a blank, so "FILE?.TXT" finds
// FILE.TXT as well as FILE1.TXT.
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
    if (!dir.is_dir) return DosResult::path_not_found;
    int err = 0;
    const detail::NameTable* table = impl_->table(dir.host, err, true);
    if (!table) {
        struct stat st {};
        // A missing root means the whole drive is away, which is told apart from a directory that
        // cannot be read. The reading's own error is kept in err, so this stat does not disturb
        // it.
        if (stat(impl_->drive(p.drive)->root.c_str(), &st) != 0) return DosResult::drive_not_ready;
        return err == ENOENT || err == ENOTDIR ? DosResult::path_not_found : dos_result_from_errno(err);
    }

    auto s = std::make_unique<Search>();
    s->dir_host = dir.host;
    s->root = impl_->drive(p.drive)->root;
    // Cuts the last component: "/srv/c/GAMES" gives "/srv/c". The minimum of 1 keeps the slash for
    // a directory directly under "/". A drive's root counts as its own parent.
    s->parent_host = dir.dos.empty() ? dir.host : dir.host.substr(0, std::max<size_t>(dir.host.rfind('/'), 1));
    s->entries = table->entries;
    s->mask = p.comps.back();
    s->attr_mask = attr_mask;
    s->dir_fd = ::open(dir.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The dot entries exist only below a drive's root and only when directories are asked for,
    // which is why find_next does not test their attributes again.
    if (!dir.dos.empty() && (attr_mask & kAttrDirectory) && match_dos_mask(".", s->mask)) s->dots_left = 2;
    handle = std::move(s);
    r = find_next(*handle, out);
    // The caller holds a handle only after ok; a search without a first match leaves it null.
    if (r != DosResult::ok) handle.reset();
    return r;
}

DosResult DosFs::find_next(FindHandle& handle, FindData& out) {
    auto* s = dynamic_cast<Search*>(&handle);
    if (!s) return DosResult::invalid_handle;
    out = FindData{};
    while (s->dots_left > 0) {
        bool self = s->dots_left == 2;
        // Counted down before the stat, so a failing "." moves on to ".." instead of being tried
        // again.
        --s->dots_left;
        const std::string& host = self ? s->dir_host : s->parent_host;
        struct stat st {};
        if (stat(host.c_str(), &st) != 0) continue;
        fill_found(host, st, "", out);
        out.name = out.host_name = self ? "." : "..";
        return DosResult::ok;
    }
    while (s->next < s->entries.size()) {
        const detail::NameEntry& e = s->entries[s->next++];
        if (e.is_link && (e.link_target.empty() || !detail::below_root(s->root, e.link_target))) continue;
        if (!match_dos_mask(e.dos, s->mask)) continue;
        std::string host = detail::host_join(s->dir_host, e.host);
        struct stat st {};
        // Both ways follow links, so size, time and kind are those of the link's target.
        int got = s->dir_fd >= 0 ? fstatat(s->dir_fd, e.host.c_str(), &st, 0) : stat(host.c_str(), &st);
        if (got != 0) continue;  // gone since the reading
        FindData found;
        // The remembered bits count only while device, inode and change time all agree with the
        // fresh stat; otherwise they are read again and noted.
        bool same = e.stored_known && e.stored_dev == st.st_dev && e.stored_ino == st.st_ino &&
                    e.stored_ctime.tv_sec == st.st_ctim.tv_sec && e.stored_ctime.tv_nsec == st.st_ctim.tv_nsec;
        uint8_t stored = same ? e.stored : detail::read_stored_bits(host, st, s->dir_fd);
        // The index has already moved past this entry, hence the minus one.
        if (!same) impl_->note_stored_bits(s->dir_host, s->next - 1, e.host, stored, st);
        found.attr = detail::attributes_from(stored, st, e.host);
        found.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        pack_dos_time(static_cast<int64_t>(st.st_mtim.tv_sec), found.date, found.time);
        // A hidden directory needs both bits in the mask; other attribute bits never keep an entry
        // out.
        if ((found.attr & kAskedBits) & ~s->attr_mask) continue;
        found.name = e.dos;
        found.host_name = e.host;
        out = std::move(found);
        return DosResult::ok;
    }
    return DosResult::no_more_files;
}

// Numbers go low byte first, and bytes 0 to 20 stay zero here.
std::array<uint8_t, 43> to_search_record(const FindData& d) {
    std::array<uint8_t, 43> r{};
    r[21] = d.attr;
    r[22] = static_cast<uint8_t>(d.time);
    r[23] = static_cast<uint8_t>(d.time >> 8);
    r[24] = static_cast<uint8_t>(d.date);
    r[25] = static_cast<uint8_t>(d.date >> 8);
    // A size beyond 32 bits is held at the maximum rather than wrapped, so a 5 GiB file does not
    // appear as 1 GiB.
    uint32_t size = d.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(d.size);
    for (int i = 0; i < 4; ++i) r[26 + i] = static_cast<uint8_t>(size >> (8 * i));
    // At most 12 characters fill bytes 30 to 41, which leaves byte 42 as the closing zero.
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
    // Stops at the first zero or at the record's end, so a name without a terminator cannot run
    // past it. The host name is not in the record and stays unset.
    for (size_t i = 30; i < 43 && r[i] != 0; ++i) d.name += static_cast<char>(r[i]);
    return d;
}

}  // namespace kelpo::platform
