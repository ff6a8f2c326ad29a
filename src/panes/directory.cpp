// Reading a directory into a pane (from the local drives or, on the client side of a
// NetBIOS session, from the server) and moving a pane to another directory.
#include "panes/directory.h"

#include <new>

#include "panes/pane_display.h"
#include "panes/pane_messages.h"
#include "platform/ascii.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::panes {

namespace {

// A local directory yields thousands of entries a millisecond, so its reading looks for a break
// after every so many of them (still far more often than anyone presses a key); an entry from
// the server may take a while to come, so each is followed by a look.
constexpr int kLocalEntriesPerBreakCheck = 32;

// One directory search, local or through the server, one record at a time.
class Search {
public:
    Search(Session& s, bool remote) : s_(s), remote_(remote) {}

    // 0 when a record was found, negative when not.
    int first(const std::string& pattern, platform::FindData& out) {
        int status;
        if (remote_) {
            status = s_.remote_find_first ? s_.remote_find_first(pattern, out) : -1;
        } else {
            result_ = s_.fs.find_first(pattern, kSearchMask, out, handle_);
            status = result_ == platform::DosResult::ok ? 0 : -1;
            pass_on(status, out);
        }
        return status;
    }
    // Whether first found the directory unreadable rather than without a matching entry (a
    // server's listing does not tell the two apart).
    bool unreadable() const {
        return !remote_ && result_ != platform::DosResult::ok && result_ != platform::DosResult::no_more_files &&
               result_ != platform::DosResult::file_not_found;
    }
    int next(platform::FindData& out) {
        int status;
        if (remote_) {
            status = s_.remote_find_next ? s_.remote_find_next(out) : -1;
        } else {
            status = handle_ && s_.fs.find_next(*handle_, out) == platform::DosResult::ok ? 0 : -1;
            pass_on(status, out);
        }
        return status;
    }

private:
    void pass_on(int status, const platform::FindData& d) {
        if (s_.netbios_session && s_.netbios_server && s_.serve_search_step) s_.serve_search_step(status, d);
    }
    Session& s_;
    bool remote_;
    platform::DosResult result_ = platform::DosResult::ok;
    std::unique_ptr<platform::FindHandle> handle_;
};

}  // namespace

EntryRef make_entry(const platform::FindData& d) {
    auto e = std::make_shared<FileEntry>();
    e->attr = d.attr;
    e->time = d.time;
    e->date = d.date;
    e->size = d.size;
    e->name = d.name;
    e->host_name = d.host_name;
    e->id = d.id;
    return e;
}

int read_directory(Session& s, Pane& pane, const std::string& path, bool whole) {
    toolkit::Screen& scr = s.ui.screen;
    scr.show_prompt_line(layout::kMessageRow, msg::kReading);
    pane.dir_space = 0;
    bool seen_dotdot = false;
    bool nothing_found = false;

    std::string pattern = toolkit::join_path(toolkit::trim_right(path), toolkit::trim_right(s.dir_mask));
    free_entries(pane);

    bool remote = s.client_session() && &pane == &s.pane1;
    Search search(s, remote);
    int until_check = 0;
    platform::FindData found;
    int status = search.first(pattern, found);
    bool unreadable = status < 0 && search.unreadable();
    if (status < 0) {
        nothing_found = true;
        scr.clear_message_row(layout::kMessageRow);
        scr.show_error_line(layout::kMessageRow, msg::kNoMatch);
        settle_stats(s, pane);
    }
    try {
        while (status >= 0 && (whole || pane.last_file <= kMaxFileIndex)) {
            if (--until_check <= 0) {
                s.ui.check_break();
                until_check = remote ? 1 : kLocalEntriesPerBreakCheck;
            }
            if (found.name == "..") seen_dotdot = true;
            if (found.name != ".") {
                EntryRef e = make_entry(found);
                if (e->is_directory()) {
                    pane.dir_list.push_back(std::move(e));
                    ++pane.last_dir;
                } else {
                    pane.dir_space += e->size;
                    pane.file_list.push_back(std::move(e));
                    ++pane.last_file;
                }
            }
            status = search.next(found);
        }
        // The server's listing goes on past what the pane keeps: the rest is read and dropped
        // now, so the server is not left waiting with it until the next request.
        while (remote && status >= 0) status = search.next(found);
        std::string trimmed = toolkit::trim_right(path);
        if (!seen_dotdot && trimmed.size() > 3) {
            platform::FindData up;
            up.attr = platform::kAttrDirectory;
            up.name = "..";
            pane.dir_list.push_back(make_entry(up));
            ++pane.last_dir;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }

    // Marks went with the old entries. A record that the other pane still counts its own marks
    // in (it shows another path and shared until now) is left to rearrange_stats.
    Pane& other = s.other_pane(pane);
    if (pane.stats != other.stats || other.path == pane.path) pane.stats->clear();

    if (!nothing_found) {
        scr.show_prompt_line(layout::kMessageRow, msg::kSorting);
        sort_entries(s, pane);
        scr.clear_message_row(layout::kMessageRow);
    }
    draw_dir_space(s, pane);
    return unreadable ? kDirectoryUnreadable : 0;
}

void free_entries(Pane& pane) {
    // Entries are reference counted: those that the other pane shares stay alive with it.
    pane.dir_list = EntryList{};
    pane.file_list = EntryList{};
    pane.last_dir = pane.last_file = -1;
}

int move_pane_to(Session& s, Pane& pane, const std::string& path, bool force_read, bool whole) {
    Pane& other = s.other_pane(pane);
    pane.path = path;
    if (path.size() >= 2 && path[1] == ':') pane.drive = platform::upper_ascii(path[0]) - 'A' + 1;
    bool same = other.path == pane.path;
    int result = 0;
    if (same && !force_read && !s.netbios_session) {
        take_other_entries(s, pane);
        if (pane.stats == other.stats) rearrange_stats(s, pane);
    } else {
        bool shared = pane.stats == other.stats;
        result = read_directory(s, pane, pane.path, whole);
        if (same && shared && !s.netbios_session) {
            // A fresh reading of the directory both panes show: both show the fresh entries.
            Pane& from = pane;
            other.dir_list = from.dir_list;
            other.file_list = from.file_list;
            other.last_dir = from.last_dir;
            other.last_file = from.last_file;
            other.dir_space = from.dir_space;
        } else if (pane.stats == other.stats) {
            rearrange_stats(s, pane);
        }
    }
    redraw_volume_figures(s, pane);
    return result;
}

}  // namespace kelpo::panes
