// The pass of marked directories: each marked directory with every directory below it becomes a
// subtree of the directory tree, which the user confirms or trims in the tree view; then each
// active node in turn has its files marked with the directory's action and carried out by the
// ordinary pass of files, the matching output directories made under the other pane's path and,
// for moves and deletes, the emptied directories removed from the deepest up.
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "actions/later_passes.h"
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/directory.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/pane_messages.h"
#include "toolkit/text.h"
#include "tree/tree_select.h"
#include "tree/tree_view.h"

namespace kelpo::actions {

using panes::EntryList;
using panes::Pane;
using tree::DirTreeNode;

namespace {

constexpr const char* kCreateTitle = "Path Create";
constexpr const char* kCreateText = "Could not Create the Output Path %s.";
constexpr const char* kRefusedTitle = "Directory Mark";
constexpr const char* kIntoItselfText =
    "%s holds the other path.\r\rA directory cannot be copied or moved into itself; nothing was done with it.";
constexpr const char* kOntoItselfText =
    "%s would go onto itself: both paths show the same directory.\r\rNothing was done with it.";
constexpr const char* kLinkText = "%s is a link to a directory.\r\rLinks are not followed; nothing was done with it.";
constexpr const char* kUnreadText = "%s could not be read.\r\rNothing was done with it; it stays where it is.";
constexpr const char* kTooLongTitle = "Path Too Long";
constexpr const char* kTooLongText =
    "%s\r\rA path may hold at most 63 characters; directories this deep are passed over.";

bool is_directory_action(char mark) {
    return mark == 'C' || mark == 'M' || mark == 'D' || mark == 'E' || mark == 'N' || mark == 'S' || mark == 'U';
}

std::string with_path(const char* text, const std::string& path) {
    std::string out = text;
    size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, path);
    return out;
}

// What a refusal's box says, in one line for the run's report: its first paragraph, or the
// title and the path when that is the path alone.
std::string refusal_reason(const char* title, const char* text, const std::string& path) {
    std::string first = with_path(text, path);
    first = first.substr(0, first.find("\r\r"));
    return first == path ? std::string(title) + ": " + path : first;
}

// Every box of the pass refuses a directory: it counts in the run's report.
void show_box(MarkProcessor& mp, const char* title, const char* text, const std::string& path) {
    before_prompt(mp);
    toolkit::message_box(mp.s.ui, title, with_path(text, path), 0);
    count_refusal(mp, refusal_reason(title, text, path));
}

// The other pane's lists become what its directory holds (the copy pass asks about existing
// outputs only for the names its destination listed): nothing for a directory just made.
void list_destination(panes::Session& s, Pane& pane, bool just_made) {
    pane.dir_list.clear();
    pane.file_list.clear();
    pane.dir_space = 0;
    if (!just_made) {
        platform::FindData d;
        std::unique_ptr<platform::FindHandle> h;
        auto r = s.fs.find_first(toolkit::join_path(pane.path, "*.*"), panes::kSearchMask, d, h);
        for (; r == platform::DosResult::ok; r = s.fs.find_next(*h, d)) {
            if (d.name == "." || d.name == "..") continue;
            panes::EntryRef e = panes::make_entry(d);
            if (e->is_directory()) {
                pane.dir_list.push_back(std::move(e));
            } else {
                pane.dir_space += e->size;
                pane.file_list.push_back(std::move(e));
            }
        }
    }
    pane.last_dir = static_cast<int>(pane.dir_list.size()) - 1;
    pane.last_file = static_cast<int>(pane.file_list.size()) - 1;
}

// The same for the server pane, from the server's listing: the File Exists question looks there.
void list_server_destination(panes::Session& s, Pane& pane) {
    pane.dir_list.clear();
    pane.file_list.clear();
    pane.dir_space = 0;
    platform::FindData d;
    if (s.remote_find_first && s.remote_find_next)
        for (int status = s.remote_find_first(toolkit::join_path(pane.path, "*.*"), d); status >= 0;
             status = s.remote_find_next(d)) {
            if (d.name == "." || d.name == ".." || (d.attr & platform::kAttrDirectory)) continue;
            pane.dir_space += d.size;
            pane.file_list.push_back(panes::make_entry(d));
        }
    pane.last_dir = -1;
    pane.last_file = static_cast<int>(pane.file_list.size()) - 1;
}

// Where a pane stood and what it held when the walk began, given back at its end: the pass of
// the other pane's marked directories comes after this one and starts from there, and the
// entries of the marked directories keep what became of them (B: not everything was done).
struct SavedPane {
    explicit SavedPane(Pane& p)
        : pane(p), path(p.path), drive(p.drive), dirs(p.dir_list), files(p.file_list), last_dir(p.last_dir),
          last_file(p.last_file), dir_space(p.dir_space) {}
    ~SavedPane() {
        pane.path = std::move(path);
        pane.drive = drive;
        pane.dir_list = std::move(dirs);
        pane.file_list = std::move(files);
        pane.last_dir = last_dir;
        pane.last_file = last_file;
        pane.dir_space = dir_space;
    }
    Pane& pane;
    std::string path;
    int drive;
    EntryList dirs, files;
    int last_dir, last_file;
    uint64_t dir_space;
};

// For the pass the marked pane is the active one on the screen: the header points at it, and the
// list, Dir Space and statistics drawn while its directories are worked on are its own. The
// pane that was active comes back afterwards; neither shows its marker meanwhile.
class ShownActive {
public:
    ShownActive(panes::Session& s, Pane& pane) : s_(s), before_(s.active_pane) {
        panes::erase_marker(s_, s_.active_pane->cursor_row);
        s_.active_pane = &pane;
    }
    ~ShownActive() {
        panes::erase_marker(s_, s_.active_pane->cursor_row);
        s_.active_pane = before_;
    }
    ShownActive(const ShownActive&) = delete;
    ShownActive& operator=(const ShownActive&) = delete;

private:
    panes::Session& s_;
    Pane* before_;
};

class DirectoryWalk {
public:
    DirectoryWalk(MarkProcessor& mp, Pane& marked, Pane& other, CopyDirection direction, tree::DirTree& tree)
        : mp_(mp), s_(mp.s), marked_(marked), other_(other), direction_(direction), tree_(tree),
          marked_base_(toolkit::trim_right(marked.path)), other_base_(toolkit::trim_right(other.path)) {}

    // Step by step as the pass goes: build, confirm, walk.
    bool build(EntryList& dirs);
    bool confirm();
    void walk();
    // Whether a Q at a prompt of the walk's file passes ended it.
    bool quit() const { return quit_; }
    // The view was left without F5: no marked directory was done.
    void cancel();

private:
    bool refused(const panes::FileEntry& entry, char mark, const std::vector<platform::ScanEntry>& base_listing);
    void work_on(DirTreeNode* node);
    // The node's directory on the other side, made (with the levels above it) when missing;
    // nullopt when its path would be too long.
    std::optional<std::string> output_of(const DirTreeNode* node);
    // The node's directory is passed over: said once a run, counted each time.
    void too_long(const DirTreeNode* node, const std::string& path);
    // The marked directory that node belongs to was not wholly done: its entry is left B.
    void leave_undone(const DirTreeNode* node);
    // The node's directory could not be read: said, and its marked directory's entry left B.
    void report_unread(DirTreeNode* node, const std::string& path);
    // False when the action was not carried out at all (E or N without a password).
    bool run_files(char action);
    // The node the walk comes to after node (whether active or not), nullptr after the last.
    static const DirTreeNode* walked_after(const DirTreeNode* node);
    // Has the listing of the next active node read while node's files are worked on.
    void read_next_ahead(const DirTreeNode* node);
    void remove_directory(const DirTreeNode* node);
    bool remote_marked() const { return s_.client_session() && &marked_ == &s_.pane1; }
    bool marked_is_path1() const { return direction_ == CopyDirection::path1_to_path2; }

    MarkProcessor& mp_;
    panes::Session& s_;
    Pane& marked_;
    Pane& other_;
    CopyDirection direction_;  // path2_to_path1: the marked pane is Path 2
    tree::DirTree& tree_;
    std::string marked_base_, other_base_;
    bool encrypt_seen_ = false;
    bool have_password_ = false;
    bool too_long_shown_ = false;
    bool quit_ = false;
    // The other side's DOS path of each node (the names there may be settled otherwise).
    std::unordered_map<const DirTreeNode*, std::string> output_paths_;
    std::unordered_set<const DirTreeNode*> made_;  // made by this walk, so empty
    // The pane's entry of each marked directory, by its node below the root.
    std::unordered_map<const DirTreeNode*, panes::EntryRef> marked_entries_;
    panes::FileEntry* marked_entry(const DirTreeNode* node);
};

panes::FileEntry* DirectoryWalk::marked_entry(const DirTreeNode* node) {
    while (node && node->parent && node->parent->parent) node = node->parent;
    auto it = marked_entries_.find(node);
    return it == marked_entries_.end() ? nullptr : it->second.get();
}

void DirectoryWalk::leave_undone(const DirTreeNode* node) {
    if (panes::FileEntry* e = marked_entry(node)) e->mark = kMarkNotDone;
}

void DirectoryWalk::report_unread(DirTreeNode* node, const std::string& path) {
    node->unread = true;
    leave_undone(node);
    show_box(mp_, kRefusedTitle, kUnreadText, path);
}

void DirectoryWalk::cancel() {
    for (auto& [node, entry] : marked_entries_) entry->mark = kMarkNotDone;
}

bool DirectoryWalk::refused(const panes::FileEntry& entry, char mark,
                            const std::vector<platform::ScanEntry>& base_listing) {
    std::string path = toolkit::join_path(marked_base_, entry.name);
    for (const platform::ScanEntry& e : base_listing)
        if (e.host_name == entry.host() && e.is_link) {
            show_box(mp_, kRefusedTitle, kLinkText, path);
            return true;
        }
    if (mark == 'D' || s_.netbios_session) return false;
    platform::EntryName top = entry_name(marked_base_, entry);
    if (s_.fs.directory_within(other_base_, marked_base_) && s_.fs.directory_within(marked_base_, other_base_)) {
        show_box(mp_, kRefusedTitle, kOntoItselfText, path);
        return true;
    }
    if (s_.fs.directory_within(other_base_, top)) {
        show_box(mp_, kRefusedTitle, kIntoItselfText, path);
        return true;
    }
    return false;
}

bool DirectoryWalk::build(EntryList& dirs) {
    bool started = false;
    std::vector<platform::ScanEntry> base_listing;
    tree::DirLister list = tree::session_lister(s_, marked_);
    for (size_t i = 0; i < dirs.size(); ++i) {
        panes::EntryRef entry = dirs[i];  // kept alive whatever the boxes do to the lists
        char mark = entry->mark;
        if (!is_directory_action(mark) || entry->name == "..") continue;
        if (!started) {
            s_.ui.screen.show_error_line(layout::kMessageRow, panes::msg::kTreeReading);
            if (!tree::start_dir_tree(tree_, marked_base_)) return false;
            if (!remote_marked()) s_.fs.scan_directory(marked_base_, base_listing);
            started = true;
        }
        entry->mark = ' ';
        if (refused(*entry, mark, base_listing)) {
            entry->mark = kMarkNotDone;
            continue;
        }
        if (mark == 'E' || mark == 'N') encrypt_seen_ = true;
        DirTreeNode* node = nullptr;
        if (tree::create_dir_tree_node(entry->name, tree_.root, node) != 0) {
            entry->mark = kMarkNotDone;  // the entries after it keep their marks
            break;
        }
        node->host_name = entry->host();
        node->action = mark;
        marked_entries_[node] = entry;
        ++tree_.totals.directories;
        tree::insert_child_sorted(tree_.root, node);
        tree::append_to_chain(tree_, node);
        platform::DirectoryHold hold(s_.fs);
        tree::build_dir_tree(tree_, node, list);
    }
    s_.ui.screen.clear_message_row(layout::kMessageRow);
    return started && tree_.root && tree_.root->first_child;
}

bool DirectoryWalk::confirm() {
    if (!s_.unattended_mode) {
        before_prompt(mp_);
        bool process = true;
        tree::show_dir_tree(s_.ui, tree_, marked_base_, process, false, tree::session_lister(s_, marked_),
                            &mp_.printer);
        if (!process) return false;
    }
    if (encrypt_seen_) have_password_ = get_encryption_password(mp_) == 0;
    return true;
}

std::optional<std::string> DirectoryWalk::output_of(const DirTreeNode* node) {
    if (!node->parent) return other_base_;
    if (auto it = output_paths_.find(node); it != output_paths_.end()) return it->second;
    // A level that was passed over (switched off) is made all the same for what lies below it.
    std::optional<std::string> parent_path = output_of(node->parent);
    if (!parent_path) return std::nullopt;
    std::string path = toolkit::join_path(*parent_path, node->name);
    if (path.size() > platform::kMaxDosPath) {
        too_long(node, path);
        return std::nullopt;
    }
    if (!s_.netbios_session || marked_is_path1()) {
        // The directory takes the host name of the one it comes from, as a copied file does.
        platform::EntryName name = platform::EntryName::in(*parent_path, node->host());
        platform::FindData found;
        bool there = s_.fs.entry_info(name, found, true) == platform::DosResult::ok;
        if (!there || !(found.attr & platform::kAttrDirectory)) {
            // It takes the mode of the directory it comes from.
            platform::EntryName from = platform::EntryName::in(tree::node_path(marked_base_, node->parent), node->host());
            if (there ||
                s_.fs.guarded(name, platform::DiskArea::directory, platform::IoSide::write,
                              [&] { return s_.fs.make_directory(name, &from); }) != platform::DosResult::ok ||
                s_.fs.entry_info(name, found, true) != platform::DosResult::ok) {
                // Its files fail in the copy routine and are reported there; an empty one
                // fails all the same.
                show_box(mp_, kCreateTitle, kCreateText, path);
                leave_undone(node);
                found.name.clear();
            } else {
                made_.insert(node);
            }
        }
        if (!found.name.empty()) path = toolkit::join_path(*parent_path, found.name);
    }
    output_paths_[node] = path;
    return path;
}

void DirectoryWalk::too_long(const DirTreeNode* node, const std::string& path) {
    if (too_long_shown_)
        count_refusal(mp_, refusal_reason(kTooLongTitle, kTooLongText, path));
    else
        show_box(mp_, kTooLongTitle, kTooLongText, path);
    too_long_shown_ = true;
    leave_undone(node);
}

bool DirectoryWalk::run_files(char action) {
    PassResult result = PassResult::done;
    // The outputs of encrypting and squeezing a directory of Path 1 take the entries' attributes.
    OutputAttributes attributes = marked_is_path1() ? OutputAttributes::from_entry : OutputAttributes::fresh;
    switch (action) {
        case 'D':
            result = delete_pass(mp_, marked_, marked_.file_list, marked_.path, marked_is_path1() ? 1 : 2);
            break;
        case 'C':
        case 'M': result = copy_move_pass(mp_, marked_, other_, marked_.file_list, direction_); break;
        case 'E':
        case 'N':
            if (!have_password_) return false;
            result = encrypt_pass(mp_, marked_, marked_.file_list, marked_.path, other_.path, false, attributes);
            break;
        case 'S':
        case 'U':
            result = squeeze_pass(mp_, marked_, marked_.file_list, marked_.path, other_.path, attributes);
            break;
        default: break;
    }
    if (result == PassResult::quit) quit_ = true;  // Q at a prompt ends the walk as well
    return true;
}

void DirectoryWalk::work_on(DirTreeNode* node) {
    char action = node->action;
    std::string path = tree::node_path(marked_base_, node);
    if (path.size() > platform::kMaxDosPath) {
        too_long(node, path);
        return;
    }
    // Nothing is made for a directory whose files and subdirectories are not known, so it is
    // read (every file of it, however many the pane would show) before its output is made.
    if (node->unread || panes::move_pane_to(s_, marked_, path, true, true) == panes::kDirectoryUnreadable) {
        report_unread(node, path);
        return;
    }
    if (action != 'D') {
        std::optional<std::string> output = output_of(node);
        if (!output) return;
        other_.path = *output;
        if (!s_.netbios_session) {
            list_destination(s_, other_, made_.count(node) != 0);
            // A copy puts one output there for each file, the first of them soon (a move
            // within the drive renames).
            if (action == 'C') s_.fs.expect_outputs(*output, marked_.file_list.size());
        }
        if (s_.client_session() && &other_ == &s_.pane1) list_server_destination(s_, other_);
    }
    read_next_ahead(node);
    panes::draw_header(s_);
    panes::mark_all_files(s_, action, "*.*");
    bool carried_out = run_files(action);
    for (const panes::EntryRef& e : marked_.file_list)
        if (e->mark == kMarkNotDone || (!carried_out && e->mark == action)) {
            leave_undone(node);
            break;
        }
}

const DirTreeNode* DirectoryWalk::walked_after(const DirTreeNode* node) {
    if (node->first_child) return node->first_child;
    for (; node && node->parent; node = node->parent)
        if (node->next_sibling) return node->next_sibling;
    return nullptr;
}

void DirectoryWalk::read_next_ahead(const DirTreeNode* node) {
    if (remote_marked()) return;
    const DirTreeNode* next = walked_after(node);
    while (next && !next->active()) next = walked_after(next);
    if (!next) return;
    std::string path = tree::node_path(marked_base_, next);
    // Its listing is read while this directory's files are worked on.
    if (path.size() <= platform::kMaxDosPath) s_.fs.read_ahead(path);
}

void DirectoryWalk::remove_directory(const DirTreeNode* node) {
    // Never the marked pane's own directory (the root stands for it), nor one that could not be read.
    for (const DirTreeNode* n = node; n && n->parent && !n->unread; n = n->parent)
        if (s_.fs.remove_directory(tree::node_path(marked_base_, n)) != platform::DosResult::ok) return;
}

void DirectoryWalk::walk() {
    SavedPane saved_marked(marked_), saved_other(other_);
    // The drive roots stay open for the walk (a prompt closes them until they are needed again).
    platform::DirectoryHold hold(s_.fs);
    // The run reads both panes again at its end, and those are the bases of the walk: nothing
    // the walk sees below them is asked for again, so none of it is kept.
    struct Unseen {
        platform::DosFs& fs;
        explicit Unseen(platform::DosFs& f) : fs(f) { fs.pause_seen_states(true); }
        ~Unseen() { fs.pause_seen_states(false); }
    } unseen{s_.fs};
    DirTreeNode* node = tree_.root->first_child;
    while (node && !mp_.state.stop_requested && !quit_) {
        if (node->active()) work_on(node);
        // Never a directory that could not be read: what it holds is not known.
        bool removes = (node->action == 'D' || node->action == 'M') && !node->unread;
        if (node->first_child) {
            node = node->first_child;
        } else if (node->next_sibling) {
            if (removes) s_.fs.remove_directory(tree::node_path(marked_base_, node));
            node = node->next_sibling;
        } else {
            if (removes) remove_directory(node);
            const DirTreeNode* up = node->parent;
            while (up && up->parent && !up->next_sibling) up = up->parent;
            node = up && up->parent ? up->next_sibling : nullptr;
        }
    }
}

}  // namespace

PassResult directory_pass(MarkProcessor& mp, Pane& marked, Pane& other, EntryList& dirs, CopyDirection direction) {
    panes::Session& s = mp.s;
    tree::DirTree own;
    tree::DirTree& tree = mp.dir_tree ? *mp.dir_tree : own;
    bool any = false;
    for (const auto& e : dirs)
        if (is_directory_action(e->mark) && e->name != "..") any = true;
    if (!any) return PassResult::done;

    PassResult result = PassResult::done;
    {
        ShownActive shown(s, marked);
        DirectoryWalk walk(mp, marked, other, direction, tree);
        if (walk.build(dirs)) {
            if (walk.confirm()) {
                walk.walk();
                if (walk.quit()) result = PassResult::quit;
            } else {
                walk.cancel();
                result = PassResult::quit;  // as a Q: the pass ended before its work
            }
        }
    }
    tree::release_dir_tree(tree);
    return result;
}

}  // namespace kelpo::actions
