// The directory tree window: the rows with their guides, connectors and counts, the keys that
// move through the tree, toggling nodes on and off, printing the tree and its help window.
#pragma once

#include <string>
#include <vector>

#include "platform/printer.h"
#include "toolkit/screen_layout.h"
#include "toolkit/ui.h"
#include "tree/dir_tree.h"

namespace kelpo::tree {

// The rows that show nodes: below the window's top frame, above the row of the key legend.
inline constexpr int kTreeTop = layout::kTreeWindow.top + 1, kTreeBottom = layout::kTreeWindow.bottom - 2;

// Shows the tree of path (built anew when no tree is held, the path is another one, or rebuild
// is set). process on entry: F4 and F5 are offered (the directory marks); on return: the view
// was left with F5. Returns the node chosen with Enter or F3, else nullptr. printer: where F2
// prints to; nullptr: the printer of KELPO_PRINTER, started when F2 is pressed.
DirTreeNode* show_dir_tree(toolkit::Ui& ui, DirTree& tree, const std::string& path, bool& process, bool rebuild,
                           const DirLister& list, platform::Printer* printer = nullptr);

// The copy-type rule: the node and its whole subtree take the new state; the delete-type rule
// (action D): the node and every node above it up to the root.
void toggle_node(DirTreeNode* node);

// The tree as printed lines (without line ends): heading, column heading and one line a node.
std::vector<std::string> dir_tree_print_lines(const DirTree& tree);
// Prints the tree as one job: every line ends with CR LF, then CR LF and, when the tree asks for
// it, a form feed. false on a printer fault.
bool print_dir_tree(const DirTree& tree, platform::Printer& printer);

// The 73-character tree line of a node below the root (guides, connector, name).
std::string tree_line(const DirTreeNode* node);
// The 70-character totals line of the root.
std::string root_line(const DirTree& tree);

}  // namespace kelpo::tree
