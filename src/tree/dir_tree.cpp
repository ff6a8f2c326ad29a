// Building and releasing the directory tree, and its two orders: the breadth-first scan chain
// of creation and the pre-order of the display.
#include "tree/dir_tree.h"

#include <memory>
#include <new>
#include <unordered_map>

#include "toolkit/text.h"

namespace kelpo::tree {

DirTree::~DirTree() { release_dir_tree(*this); }

// The new node knows its parent, but the parent's child list does not know it yet. Until it is put
// on a scan chain the caller has to free it.
int create_dir_tree_node(const std::string& name, DirTreeNode* parent, DirTreeNode*& out) {
    out = new (std::nothrow) DirTreeNode;
    if (!out) return -1;
    try {
        out->name = name;
    } catch (const std::bad_alloc&) {
        // The allocation above reports failure by a null pointer, but copying the name can throw;
        // both end as -1 with out null.
        delete out;
        out = nullptr;
        return -1;
    }
    out->parent = parent;
    out->depth = parent ? parent->depth + 1 : 0;
    return 0;
}

void insert_child_sorted(DirTreeNode* parent, DirTreeNode* node) {
    node->parent = parent;
    node->depth = parent->depth + 1;
    DirTreeNode* before = nullptr;
    DirTreeNode* at = parent->first_child;
    // Stopping at the first name that is not smaller puts a duplicate in front of its equal. With
    // children A and C, a new B ends with before at A and at at C.
    while (at && at->name < node->name) {
        before = at;
        at = at->next_sibling;
    }
    node->prev_sibling = before;
    node->next_sibling = at;
    if (at) at->prev_sibling = node;
    if (before)
        before->next_sibling = node;
    else
        parent->first_child = node;
}

namespace {

// Listings come in byte order of host names, mostly the order of the DOS names too: a new child
// goes right after the one inserted last when that is its place, and is looked for otherwise.
void insert_after_hint(DirTreeNode* parent, DirTreeNode* node, DirTreeNode* hint) {
    // The hint serves only if it sorts strictly before the node and its next sibling does not,
    // which is the very place insert_child_sorted would find. After B with F next, D is linked at
    // once, while A goes through the search. A first child has no hint and is searched for too.
    if (!hint || !(hint->name < node->name) || (hint->next_sibling && hint->next_sibling->name < node->name)) {
        insert_child_sorted(parent, node);
        return;
    }
    node->parent = parent;
    node->depth = parent->depth + 1;
    node->prev_sibling = hint;
    node->next_sibling = hint->next_sibling;
    if (hint->next_sibling) hint->next_sibling->prev_sibling = node;
    // This comes last because the lines above still need the hint's old next sibling.
    hint->next_sibling = node;
}

}  // namespace

// The node must not be on the chain yet: clearing its scan_link would cut off the nodes behind it,
// and release_dir_tree would no longer reach them.
void append_to_chain(DirTree& tree, DirTreeNode* node) {
    node->scan_link = nullptr;
    if (tree.tail) tree.tail->scan_link = node;
    tree.tail = node;
}

void build_dir_tree(DirTree& tree, DirTreeNode* start, const DirLister& list) {
    std::vector<platform::ScanEntry> entries;
    bool out_of_memory = false;
    // The chain serves as the queue of the walk: children are appended while their parent is
    // handled, so the loop meets them later. A root with A and B, and C below A, is listed as
    // root, A, B, C. Were start not the tail, nodes already behind it would be listed again.
    for (DirTreeNode* node = start; node; node = node->scan_link) {
        if (list.list(*node, node_path(tree.base_path, node), entries) < 0) {
            node->unread = true;
            continue;
        }
        // The hint has to be a child of this node, so it starts empty for each directory.
        DirTreeNode* last = nullptr;
        for (const platform::ScanEntry& e : entries) {
            if (e.name.empty() || e.name == "." || e.name == "..") continue;
            if (e.is_dir) {
                // A link to a directory is never walked: a loop or a link to / cannot make the
                // tree (and a move or delete of it) run wild.
                if (e.is_link || out_of_memory) continue;
                DirTreeNode* child = nullptr;
                if (create_dir_tree_node(e.name, node, child) != 0) {
                    // The flag holds for the rest of the walk, but nodes already on the chain are
                    // still listed and their files counted.
                    out_of_memory = true;
                    continue;
                }
                try {
                    child->host_name = e.host_name;
                } catch (const std::bad_alloc&) {
                    // Neither the siblings nor the chain point to the child yet, so deleting it
                    // leaves no dangling link.
                    delete child;
                    out_of_memory = true;
                    continue;
                }
                ++tree.totals.directories;
                child->action = start->action;
                insert_after_hint(node, child, last);
                last = child;
                append_to_chain(tree, child);
                // The child is on the chain by now, so this announces only directories that the
                // loop will come to.
                if (list.ahead) list.ahead(*child);
            } else {
                ++tree.totals.files;
                ++node->files;
                tree.totals.bytes += e.size;
                node->bytes += e.size;
            }
        }
    }
}

// Following the chain instead of the child links avoids recursion, however deep the tree. The next
// link must be read before its node is deleted. Clearing root and tail makes a second release do
// nothing and lets a new chain start afresh.
void release_dir_tree(DirTree& tree) {
    DirTreeNode* node = tree.root;
    while (node) {
        DirTreeNode* next = node->scan_link;
        delete node;
        node = next;
    }
    tree.root = tree.tail = nullptr;
}

bool start_dir_tree(DirTree& tree, const std::string& base_path) {
    release_dir_tree(tree);
    tree.base_path = base_path;
    tree.totals = DirTreeTotals{};
    DirTreeNode* root = nullptr;
    // If this fails the old tree is already gone, root stays null and held() reports false.
    if (create_dir_tree_node("", nullptr, root) != 0) return false;
    tree.root = root;
    append_to_chain(tree, root);
    return true;
}

std::string node_path(const std::string& base_path, const DirTreeNode* node) {
    std::vector<const std::string*> names;
    // The climb stops before the root, whose place base_path takes, and collects the names deepest
    // first; the loop below reverses them. For base C:\DATA and node B below A the result is
    // C:\DATA\A\B.
    for (const DirTreeNode* n = node; n && n->parent; n = n->parent) names.push_back(&n->name);
    std::string path = toolkit::trim_right(base_path);
    for (auto it = names.rbegin(); it != names.rend(); ++it) path = toolkit::join_path(path, **it);
    return path;
}

DirTreeNode* next_in_display_order(const DirTreeNode* node) {
    if (!node) return nullptr;
    if (node->first_child) return node->first_child;
    // A node without children is followed by the next sibling of the nearest node on its way up,
    // itself included, that has one. With A and B below the root and C below A, the order is root,
    // A, C, B.
    for (const DirTreeNode* n = node; n; n = n->parent)
        if (n->next_sibling) return n->next_sibling;
    return nullptr;
}

DirLister local_lister(platform::DosFs& fs, std::function<void()> between) {
    // One reader for each walk from a start node; each node read ahead by its number there.
    struct State {
        platform::DosFs& fs;
        std::unique_ptr<platform::TreeReader> reader;
        std::unordered_map<const DirTreeNode*, int> numbers;
    };
    // Both functions share this state, and so do copies of the lister. It holds only a reference
    // to fs, which must outlive them all.
    auto state = std::make_shared<State>(State{fs, nullptr, {}});
    DirLister lister;
    lister.list = [state, between](const DirTreeNode& node, const std::string& path,
                                   std::vector<platform::ScanEntry>& out) {
        if (between) between();
        auto it = state->numbers.find(&node);
        // A node that was never announced is the start of a new walk: the old reader and its
        // numbers go, and the node becomes number 0 of a new reader.
        if (it == state->numbers.end()) {
            state->reader.reset();
            state->numbers.clear();
            state->reader = std::make_unique<platform::TreeReader>(state->fs, path);
            it = state->numbers.emplace(&node, 0).first;
        }
        return state->reader->take(it->second, out) == platform::DosResult::ok ? 0 : -1;
    };
    lister.ahead = [state](const DirTreeNode& node) {
        auto parent = state->numbers.find(node.parent);
        if (!state->reader || parent == state->numbers.end()) return;
        // The right side is evaluated before the map inserts the new key, so parent is read before
        // a rehash could invalidate it.
        state->numbers[&node] = state->reader->add(parent->second, node.host());
    };
    return lister;
}

}  // namespace kelpo::tree
