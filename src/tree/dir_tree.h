// The tree of one directory and every directory below it, with the files and bytes of each: the
// nodes, building them by walking the directories, and the orders the view and the directory
// marks go through them in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dosfs/dosfs.h"

namespace kelpo::tree {

struct DirTreeNode {
    char toggle = 'A';       // 'A' switched on (to be processed), ' ' switched off
    std::string name;        // the directory's DOS name; empty for a root
    std::string host_name;   // its name on the host (what outputs are named after)
    uint32_t files = 0;      // files directly in this directory
    uint64_t bytes = 0;      // their total size
    DirTreeNode* parent = nullptr;
    DirTreeNode* prev_sibling = nullptr;
    DirTreeNode* next_sibling = nullptr;
    DirTreeNode* first_child = nullptr;
    DirTreeNode* scan_link = nullptr;  // the next node in creation order
    char action = ' ';       // the mark to carry out on this directory; blank in a browsing tree
    int depth = 0;           // 0 for a root
    int display_index = 0;   // its place in display order while a view shows the tree
    bool unread = false;     // its directory could not be listed (it shows as empty)
    bool active() const { return toggle == 'A'; }
    const std::string& host() const { return host_name.empty() ? name : host_name; }
};

struct DirTreeTotals {
    uint32_t directories = 1;  // the root counts as one
    uint32_t files = 0;
    uint64_t bytes = 0;
};

// Where a walk reads its directories.
struct DirLister {
    // Lists the node's directory (its DOS path given): 0, or negative when it cannot be listed
    // (it then counts as empty).
    std::function<int(const DirTreeNode& node, const std::string& path, std::vector<platform::ScanEntry>& out)> list;
    // Told of each directory that the walk will list later, so that it can be read ahead; may
    // be left empty.
    std::function<void(const DirTreeNode& node)> ahead;
};

// The one tree held at a time; it survives between views (a later view of the same base path
// shows it again without reading the disk) until it is released.
struct DirTree {
    DirTree() = default;
    ~DirTree();
    DirTree(const DirTree&) = delete;
    DirTree& operator=(const DirTree&) = delete;

    DirTreeNode* root = nullptr;
    DirTreeNode* tail = nullptr;  // the last node of the scan chain
    std::string base_path;        // the directory the root stands for; the key of the cache
    DirTreeTotals totals;
    bool print_form_feed = true;  // a print of the tree ends with a form feed
    // Asked when a printer command ran and failed: true to print the tree again.
    std::function<bool()> retry_print;
    bool held() const { return root != nullptr; }
};

// -1 when no memory is left, else 0 with the new node (switched on, no links, blank action).
int create_dir_tree_node(const std::string& name, DirTreeNode* parent, DirTreeNode*& out);
// Links node among parent's children in ascending byte order of names: in front of the first
// child whose name is equal or greater.
void insert_child_sorted(DirTreeNode* parent, DirTreeNode* node);
// Appends a node to the tree's scan chain (the root starts it).
void append_to_chain(DirTree& tree, DirTreeNode* node);
// Walks start and every directory below it breadth-first through the scan chain (start must be
// the chain's tail): each subdirectory becomes a node with start's action, each file adds to
// its directory's counts and to the totals (hidden ones too; "." and ".." are no nodes). Links to
// directories are not walked into (they are neither nodes nor files). A directory that cannot be
// listed counts as empty and its node is marked unread; once no memory is left no more nodes are
// added.
void build_dir_tree(DirTree& tree, DirTreeNode* start, const DirLister& list);
// Frees every node along the scan chain and forgets the root.
void release_dir_tree(DirTree& tree);
// Starts a tree for base_path: released, totals reset, an empty-named root. false without memory.
bool start_dir_tree(DirTree& tree, const std::string& base_path);
// base_path followed by the names below the root down to node, joined with backslashes.
std::string node_path(const std::string& base_path, const DirTreeNode* node);
// The next node in display (pre-)order, or nullptr at the end.
DirTreeNode* next_in_display_order(const DirTreeNode* node);
// The lister of the local drives: the directories below a walk's start are read ahead on
// worker threads. between: called before each directory is listed (may be empty).
DirLister local_lister(platform::DosFs& fs, std::function<void()> between = {});

}  // namespace kelpo::tree
