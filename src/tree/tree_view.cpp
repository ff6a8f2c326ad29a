// The directory tree window and its key loop. Only the rows that change are drawn when the
// current node moves; the node area scrolls as the cursor passes its top or bottom row.
#include "tree/tree_view.h"

#include "toolkit/function_key_bar.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"

namespace kelpo::tree {

using namespace config;

namespace {

// A name starts at index 5 * depth, so at depth 14 it starts at 70 and keeps three characters of
// the 73; from depth 15 on (75) it falls outside and put_at drops it.
constexpr int kLineWidth = 73;
// The columns of a node's row in the window: the tree line (or "<ROOT>" and the totals line),
// the node's files and bytes, and their headings in the window's top frame.
constexpr layout::Box kWindow = layout::kTreeWindow;
constexpr int kInsideCol = kWindow.left + 1, kRightCol = kWindow.right - 1;
// The root's totals line starts at column 10, so that its own files and bytes, at offsets 47 and
// 54 of root_line, land on 57 and 64, the kFilesCol and kBytesCol of the other rows. Move these
// columns and the offsets together.
constexpr int kLineCol = kInsideCol + 1, kRootLineCol = 10;
constexpr int kFilesCol = 57, kBytesCol = 64, kFilesWidth = 7, kBytesWidth = 15;
constexpr int kFilesHeadingCol = 56, kBytesHeadingCol = 65;
constexpr std::string_view kRootLabel = "<ROOT>", kFilesHeading = "*Files *", kBytesHeading = "*Total Bytes *";
// A printed line holds the same fields at the index of their window columns (index 0 standing
// for column 0, left of the frame), so the print's counts stand under the screen's; only the
// tree line and "<ROOT>" move to the paper's left edge.
constexpr int kPrintOrigin = 0;
constexpr size_t print_at(int window_col) { return static_cast<size_t>(window_col - kPrintOrigin); }
constexpr int kMarkBackground = 4;
constexpr uint8_t kTee = 195, kCorner = 192, kHorizontal = 196, kVertical = 179;

// Keys as the loop reads them: an extended key stands as its scan code, so that a character of
// the same code acts as that key (H Up, P Down, K Left, M Right, ; to ? F1 to F5).
enum TreeKey : int {
    kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHelp = 59, kPrint = 60, kGoto = 61, kToggle = 62,
    kProcess = 63, kEnterKey = 13, kEscKey = 27
};

constexpr const char* kHelpLines[] = {
    "Use the cursor keys (up, down, left and right)",
    "to move the high-lighted node.  Hitting the",
    "<ENTER> key will set the active path to that",
    "parent and child.",
    "",
    "When executing any of the directory functions,",
    "hitting the F4 function key will toggle the",
    "current node and any relative nodes on or off.",
    "Any nodes that have been turned off will not",
    "be processed.  Copy type functions will toggle",
    "from the current node down.  Delete type",
    "functions will toggle from the current node",
    "up as any of the parent nodes can not be",
    "removed if any of the children are still",
    "hanging around.",
    "",
    "Once the directory tree is set the way you",
    "want it, pressing the F5 function key will",
    "start directory process.",
};
// show_help writes one line a row from the third row of a fixed window and does not check its
// bottom, so a change in the number of lines needs a look at kTreeHelpWindow too.
static_assert(std::size(kHelpLines) == 19);

std::string number(uint64_t value, int width) { return toolkit::format_figure(value, width); }

// Overwrites in place and keeps the line's length, since the fields are placed by fixed index.
// Text running past the end is cut, and text starting there is dropped: six characters put at 70
// of a 73-character line leave three.
void put_at(std::string& line, size_t at, std::string_view text) {
    if (at >= line.size()) return;
    line.replace(at, std::min(text.size(), line.size() - at), text.substr(0, line.size() - at));
}

// Holds the tree flattened in display order; top_ and current_ are indices into that list, and a
// node's row is kTreeTop + index - top_. Moving and drawing work from these indices, so the tree
// must keep its nodes and their order as long as the view lives.
class View {
public:
    // Writes each node's place in order_ back into its display_index, which move_to relies on. The
    // tree must be fully built by now and have a root, because current() indexes order_ without a
    // check.
    View(toolkit::Ui& ui, DirTree& tree, std::vector<std::string> legend)
        : ui_(ui), c_(ui.colors), tree_(tree), legend_(std::move(legend)) {
        for (DirTreeNode* n = tree.root; n; n = next_in_display_order(n)) {
            n->display_index = static_cast<int>(order_.size());
            order_.push_back(n);
        }
    }

    void draw_all() {
        for (int row = kTreeTop; row <= kTreeBottom; ++row) draw_row(row);
        mark_current();
    }

    DirTreeNode* current() const { return order_[static_cast<size_t>(current_)]; }
    // The node shown on a row of the tree, or null.
    DirTreeNode* node_at_row(int row) const {
        if (row < kTreeTop || row > kTreeBottom) return nullptr;
        // With top_ at 10, the third row of the tree gives index 12. Rows below the last node give
        // null, so a click there selects nothing.
        size_t index = static_cast<size_t>(top_ + row - kTreeTop);
        return index < order_.size() ? order_[index] : nullptr;
    }

    // A null target is ignored, which lets the key loop pass a missing sibling, parent or child
    // straight in.
    void move_to(const DirTreeNode* target) {
        if (!target || target == current()) return;
        // The old row is redrawn without its mark before top_ changes: row_of still gives its
        // place on the screen, and a scroll would otherwise carry the mark along with the text.
        draw_row(row_of(current_));
        int to = target->display_index;
        int rows = kTreeBottom - kTreeTop + 1;
        int bg = c_[windo_background];
        if (to < top_) {
            int lines = top_ - to;
            top_ = to;
            // A jump of a full window height or more leaves none of the old rows in view, so there
            // is nothing to scroll.
            if (lines >= rows) {
                draw_all_rows();
            } else {
                // The rows that stay move down, and the freed ones at the top are drawn afresh.
                // draw_row reads the new top_, so it has to be set before this.
                ui_.screen.scroll_region(1, lines, kTreeTop, kLineCol, kTreeBottom, kRightCol, bg);
                for (int r = kTreeTop; r < kTreeTop + lines; ++r) draw_row(r);
            }
        } else if (to > top_ + rows - 1) {
            // The target ends on the bottom row. With ten rows, top_ 0 and target 12, the last
            // visible index is 9, lines is 3 and top_ becomes 3, which shows 3 to 12.
            int lines = to - (top_ + rows - 1);
            top_ += lines;
            if (lines >= rows) {
                draw_all_rows();
            } else {
                ui_.screen.scroll_region(-1, lines, kTreeTop, kLineCol, kTreeBottom, kRightCol, bg);
                for (int r = kTreeBottom - lines + 1; r <= kTreeBottom; ++r) draw_row(r);
            }
        }
        current_ = to;
        mark_current();
    }

    // Keeps the scroll position and redraws the visible rows, since a toggle can change nodes
    // above or below the current one as well.
    void redraw_from_top() {
        draw_all_rows();
        mark_current();
    }

    void draw_legend(int key_number) { toolkit::draw_function_key_bar(ui_, legend_, key_number, c_[windo_background]); }

private:
    int row_of(int index) const { return kTreeTop + index - top_; }

    void draw_all_rows() {
        for (int row = kTreeTop; row <= kTreeBottom; ++row) draw_row(row);
    }

    void draw_row(int row) {
        toolkit::Screen& scr = ui_.screen;
        // The row is blanked first, because a row past the last node shows nothing else and would
        // keep its old text.
        scr.put_text(std::string(kRightCol - kInsideCol + 1, ' '), row, kInsideCol, c_[windo_background],
                     c_[windo_background]);
        size_t index = static_cast<size_t>(top_ + row - kTreeTop);
        if (index >= order_.size()) return;
        const DirTreeNode* n = order_[index];
        if (!n->parent) {
            scr.put_text(kRootLabel, row, kLineCol, c_[error_for], c_[error_bck]);
            scr.put_text(root_line(tree_), row, kRootLineCol, c_[windo_oldinfo_for], c_[windo_oldinfo_bck]);
            return;
        }
        if (n->active())
            scr.put_text(tree_line(n), row, kLineCol, c_[scrn_high_for], c_[windo_background]);
        else
            scr.put_text(tree_line(n), row, kLineCol, c_[windo_oldinfo_for], c_[windo_oldinfo_bck]);
        // The counts go on after the tree line, whose dots and long names run through these
        // columns; in the other order they would be overwritten.
        scr.put_text(number(n->files, kFilesWidth), row, kFilesCol, c_[windo_oldinfo_for], c_[windo_oldinfo_bck]);
        scr.put_text(number(n->bytes, kBytesWidth), row, kBytesCol, c_[windo_oldinfo_for], c_[windo_oldinfo_bck]);
    }

    void mark_current() {
        const DirTreeNode* n = current();
        // The same 5 * depth offset at which tree_line puts the name, so the mark covers it
        // exactly; the root, at depth 0, has its label there.
        int col = 5 * n->depth + kLineCol;
        if (col > kRightCol) return;
        std::string text = n->parent ? n->name : std::string(kRootLabel);
        // Cut at the window's right column: a name starting two columns before it keeps three
        // characters.
        text = text.substr(0, static_cast<size_t>(kRightCol - col + 1));
        int fg = n->active() ? c_[scrn_high_for] : c_[windo_background];
        ui_.screen.put_text(text, row_of(current_), col, fg, kMarkBackground);
    }

    toolkit::Ui& ui_;
    const ColorScheme& c_;
    DirTree& tree_;
    std::vector<std::string> legend_;
    // Pointers into the tree, which owns the nodes; the position here equals the node's
    // display_index.
    std::vector<DirTreeNode*> order_;
    int top_ = 0;      // index of the node on the top row
    int current_ = 0;  // index of the current node
};

void show_help(toolkit::Ui& ui, View& view) {
    const auto& c = ui.colors;
    view.draw_legend(1);
    toolkit::ClockHidden clock_hidden(ui.clock);  // the clock does not draw over the window
    ui.windows.set_blank_style(c[help_shadow]);
    constexpr layout::Box kHelp = layout::kTreeHelpWindow;
    if (ui.windows.open_window("Directory Tree Help", c[help_title_for], kHelp.top, kHelp.left, kHelp.bottom,
                               kHelp.right, c[help_border_for], c[help_border_bck], c[help_background]) == 0) {
        int row = kHelp.top + 2;
        for (const char* line : kHelpLines)
            ui.screen.put_text(toolkit::pad_right(line, 46), row++, kHelp.left + 2, c[help_item], c[help_background]);
        ui.screen.hide_cursor();
        ui.editor.wait_for_key();
        // Takes the key that ended the wait, so that it does not reach the tree's key loop as a
        // command.
        ui.read_key();
        ui.windows.close_window();
    }
    // Outside the branch, because the style was changed before the window was tried and must go
    // back even when it did not open.
    ui.windows.set_standard_style();
    clock_hidden.show();
    view.draw_legend(0);
}

void print_from_view(toolkit::Ui& ui, View& view, const DirTree& tree, platform::Printer* printer) {
    view.draw_legend(2);
    // Declared out here so that a printer made below lives through the retries that use the plain
    // pointer.
    std::unique_ptr<platform::CommandPrinter> own;
    if (!printer) {
        own = platform::CommandPrinter::from_environment();
        printer = own.get();
    }
    bool ok = print_dir_tree(tree, *printer);
    // Asks for a retry after a fault in a started job, as long as the tree's retry_print agrees;
    // each retry sends the whole tree again. A fault before the start goes straight to the
    // message.
    while (!ok && printer->fault_after_start() && tree.retry_print && tree.retry_print())
        ok = print_dir_tree(tree, *printer);
    view.draw_legend(0);
    if (!ok) toolkit::message_box(ui, "Directory Tree Print", "Printer error.", 0);
}

}  // namespace

// Fills a line with leader dots, then lays name, connector and guides over them. For a last child
// BIN at depth 2 whose parent has a later sibling: a vertical at 0, the corner and four
// horizontals at 5 to 9, BIN at 10, and the next dot at 18.
std::string tree_line(const DirTreeNode* node) {
    std::string line(kLineWidth, ' ');
    for (size_t i = 0; i < line.size(); i += 6) line[i] = '.';
    int d = node->depth;
    if (d < 1) return line;
    size_t at = static_cast<size_t>(5 * d);
    put_at(line, at, node->name + "  ");
    // Clears the dots left of the connector, indices 0 to at - 6. This comes before the guides,
    // which it would wipe out.
    for (size_t i = 0; i + 6 <= at && i < line.size(); ++i) line[i] = ' ';
    std::string connector(1, static_cast<char>(node->next_sibling ? kTee : kCorner));
    connector.append(4, static_cast<char>(kHorizontal));
    put_at(line, at - 5, connector);
    // An ancestor with a later sibling gets a vertical under its own connector, at 5 * (depth -
    // 1); the walk stops short of the root, which has no connector.
    for (const DirTreeNode* a = node->parent; a && a->depth >= 1; a = a->parent)
        if (a->next_sibling) put_at(line, static_cast<size_t>(5 * (a->depth - 1)), std::string(1, static_cast<char>(kVertical)));
    return line;
}

std::string root_line(const DirTree& tree) {
    std::string line(70, ' ');
    const DirTreeNode* root = tree.root;
    put_at(line, 0, number(tree.totals.directories, 5));
    put_at(line, 6, "dirs");
    put_at(line, 11, number(tree.totals.files, 7));
    put_at(line, 19, "files");
    put_at(line, 25, number(tree.totals.bytes, 13));
    put_at(line, 39, "bytes");
    put_at(line, 47, number(root ? root->files : 0, 7));
    put_at(line, 54, number(root ? root->bytes : 0, 15));
    return line;
}

void toggle_node(DirTreeNode* node) {
    if (!node) return;
    // Taken once from the node itself and given to the others as it is, so a mixed branch becomes
    // uniform: an active node with an inactive child turns both off, and the next toggle turns
    // both on.
    char value = node->active() ? ' ' : 'A';
    if (node->action == 'D') {
        for (DirTreeNode* n = node; n; n = n->parent) n->toggle = value;
        return;
    }
    node->toggle = value;
    // A subtree follows its node without a gap in display order and ends at the first node no
    // deeper. With depths 1, 2, 3, 2, 1, toggling the first node takes the next three and stops at
    // the last.
    for (DirTreeNode* n = next_in_display_order(node); n && n->depth > node->depth; n = next_in_display_order(n))
        n->toggle = value;
}

std::vector<std::string> dir_tree_print_lines(const DirTree& tree) {
    std::vector<std::string> lines;
    lines.push_back("Directory tree print for - " + tree.base_path);
    std::string heading(print_at(kBytesHeadingCol) + kBytesHeading.size(), ' ');
    put_at(heading, print_at(kFilesHeadingCol), kFilesHeading);
    put_at(heading, print_at(kBytesHeadingCol), kBytesHeading);
    lines.push_back(heading);
    for (const DirTreeNode* n = tree.root; n; n = next_in_display_order(n)) {
        std::string line;
        if (!n->parent) {
            line = toolkit::pad_right(kRootLabel, print_at(kRootLineCol)) + root_line(tree);
        } else {
            line = tree_line(n);
            // Lengthened first, because put_at does not extend a line: at 73 characters the bytes
            // field at 64 would lose six of its 15.
            line.resize(print_at(kRightCol) + 1, ' ');
            put_at(line, print_at(kFilesCol), number(n->files, kFilesWidth));
            put_at(line, print_at(kBytesCol), number(n->bytes, kBytesWidth));
        }
        lines.push_back(line);
    }
    return lines;
}

bool print_dir_tree(const DirTree& tree, platform::Printer& printer) {
    if (!printer.begin_job()) return false;
    std::string job;
    for (const std::string& line : dir_tree_print_lines(tree)) job += line + "\r\n";
    job += "\r\n";
    if (tree.print_form_feed) job += '\f';
    bool ok = printer.write(job);
    // end_job stands first so that a started job is closed even when the write failed; with the
    // operands swapped, a failed write would skip it.
    return printer.end_job() && ok;
}

DirTreeNode* show_dir_tree(toolkit::Ui& ui, DirTree& tree, const std::string& path, bool& process, bool rebuild,
                           const DirLister& list, platform::Printer* printer) {
    const auto& c = ui.colors;
    // Kept before process is cleared, so that the early returns below also report false to the
    // caller.
    bool offer_process = process;
    process = false;
    std::string legend = "23,c:F1=Help;F2=Print;";
    legend += offer_process ? "F4=Toggle status;F5=Process Active Nodes;" : "F3=Goto Directory;";

    // A held tree of the same path is shown as it stands, with the toggles it already has.
    if (!tree.held() || tree.base_path != path || rebuild) {
        if (!start_dir_tree(tree, path)) return nullptr;
        build_dir_tree(tree, tree.root, list);
    }

    if (ui.windows.open_window(" Directory tree for - " + path + " ", c[windo_title], kWindow.top, kWindow.left,
                               kWindow.bottom, kWindow.right, c[windo_border_for], c[windo_border_bck],
                               c[windo_background]) != 0)
        return nullptr;
    ui.screen.put_text(kFilesHeading, kWindow.top, kFilesHeadingCol, c[windo_title], c[windo_border_bck]);
    ui.screen.put_text(kBytesHeading, kWindow.top, kBytesHeadingCol, c[windo_title], c[windo_border_bck]);
    // Made after the tree is complete, as the view takes its list of nodes once, here.
    View view(ui, tree, {legend});
    view.draw_legend(0);
    ui.screen.hide_cursor();
    view.draw_all();

    DirTreeNode* chosen = nullptr;
    for (;;) {
        ui.editor.wait_for_key();
        int key = ui.read_key(true);
        if (key == keys::Mouse) {
            // The wheel steps as Up and Down; a click selects the node on its row, a double click
            // goes to it as Enter; a click above the window leaves as Esc.
            const platform::MouseEvent& e = ui.mouse();
            using Kind = platform::MouseEvent::Kind;
            // Zero means nothing is left to do; a translated event goes on below as its key. The
            // wheel is tested first, so that turning it above the window does not leave the view.
            key = 0;
            if (e.kind == Kind::kWheelUp || e.kind == Kind::kWheelDown) {
                key = e.kind == Kind::kWheelUp ? keys::Up : keys::Down;
            } else if (e.button == 0 && e.row < kWindow.top) {
                key = keys::Esc;
            } else if (DirTreeNode* n = e.button == 0 && e.col > kWindow.left && e.col < kWindow.right
                                            ? view.node_at_row(e.row)
                                            : nullptr) {
                view.move_to(n);
                if (e.kind == Kind::kDoubleClick) key = keys::Enter;
            }
            if (key == 0) continue;
        }
        int code = keys::is_extended(key) ? keys::scan_code(key) : key;
        // Read after the mouse handling, so that the Enter of a double click acts on the node just
        // clicked.
        DirTreeNode* at = view.current();
        if (code == kEscKey) break;
        if (code == kEnterKey || code == kGoto) {
            chosen = at;
            break;
        }
        // Leaves chosen null as Esc does; process is what tells the two apart.
        if (code == kProcess) {
            process = true;
            break;
        }
        switch (code) {
            case kUp:
                // Up and Down step between siblings and pass over their subtrees; Up from a first
                // child goes to the parent, and Down from the root, which has no siblings, enters
                // its children.
                if (at->parent) view.move_to(at->prev_sibling ? at->prev_sibling : at->parent);
                break;
            case kDown: view.move_to(at->parent ? at->next_sibling : at->first_child); break;
            case kRight: view.move_to(at->first_child); break;
            case kLeft: view.move_to(at->parent); break;
            case kHelp: show_help(ui, view); break;
            case kPrint: print_from_view(ui, view, tree, printer); break;
            case kToggle:
                toggle_node(at);
                view.redraw_from_top();
                break;
            default: break;
        }
    }
    ui.windows.close_window();
    return chosen;
}

}  // namespace kelpo::tree
