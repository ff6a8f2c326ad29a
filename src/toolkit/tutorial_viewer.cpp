// The tutorial viewer. The file is read once into a bounded store of short lines; nothing of it
// stays once the viewer is left.
#include "toolkit/tutorial_viewer.h"

#include <fstream>
#include <new>

#include "toolkit/keys.h"
#include "toolkit/ui.h"

namespace kelpo::toolkit {

using namespace config;

bool read_tutorial_lines(const std::string& path, int max_lines, std::vector<std::string>& lines) {
    lines.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Read in blocks and keep only the first characters of each line, so that a huge file or
    // one without line ends costs no more than the store.
    std::string line;
    bool in_line = false, after_cr = false;
    char block[4096];
    while (static_cast<int>(lines.size()) < max_lines && in) {
        in.read(block, sizeof block);
        std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got && static_cast<int>(lines.size()) < max_lines; ++i) {
            char c = block[i];
            if (c == '\n' && after_cr) {  // the line feed of a CR LF line end
                after_cr = false;
                continue;
            }
            after_cr = c == '\r';
            if (c == '\r' || c == '\n') {
                lines.push_back(line);
                line.clear();
                in_line = false;
                continue;
            }
            in_line = true;
            if (line.size() < kTutorialLineChars) line.push_back(c);
        }
    }
    if (in_line && static_cast<int>(lines.size()) < max_lines) lines.push_back(line);
    return true;
}

namespace {

// The store of step 2: fewer lines, ten at a time, while memory is short.
bool make_store(std::vector<std::string>& store, int& capacity) {
    for (capacity = kTutorialMaxLines; capacity >= kTutorialMinLines; capacity -= 10) {
        try {
            store.reserve(static_cast<size_t>(capacity));
            return true;
        } catch (const std::bad_alloc&) {
        }
    }
    return false;
}

class Tutorial {
public:
    Tutorial(Ui& ui, const std::vector<std::string>& lines, const TutorialLayout& l, int page_lines)
        : ui_(ui), lines_(lines), l_(l), page_lines_(page_lines) {}

    int page = 1;

    int last_page() const {
        int n = static_cast<int>(lines_.size());
        return n == 0 ? 1 : (n + page_lines_ - 1) / page_lines_;
    }

    void show(bool wipe) {
        // One step back when the page before already reaches the last line.
        if (page > 1 && (page - 1) * page_lines_ >= static_cast<int>(lines_.size())) --page;
        if (wipe)
            ui_.windows.wipe_region(Wipe::kRowsDown, ui_.colors[help_background],
                                    {l_.top + 1, l_.left + 1, l_.top + page_lines_, l_.left + l_.line_width + 2});
        for (int k = 1; k <= page_lines_; ++k) {
            size_t i = static_cast<size_t>((page - 1) * page_lines_ + k - 1);
            if (i >= lines_.size()) break;
            ui_.screen.put_text(" " + lines_[i], l_.top + k, l_.left + 1, ui_.colors[help_item],
                                ui_.colors[help_background]);
        }
        uint8_t arrow = make_attribute(ui_.colors[help_title_for], ui_.colors[help_border_bck]);
        uint8_t frame = make_attribute(ui_.colors[help_border_for], ui_.colors[help_border_bck]);
        bool before = page > 1;
        bool after = page * page_lines_ < static_cast<int>(lines_.size());
        ui_.screen.put_attr_text(before ? "\x18" : " ", l_.top + 1, l_.left, before ? arrow : frame);
        ui_.screen.put_attr_text(after ? "\x19" : " ", l_.top + page_lines_, l_.left, after ? arrow : frame);
    }

    // The page's first line between ">" and "<", as a window left on the screen shows it.
    void mark_current_line() {
        size_t i = static_cast<size_t>((page - 1) * page_lines_);
        std::string text = i < lines_.size() ? lines_[i] : std::string();
        ui_.screen.put_text(">" + text + "<", l_.top + 1, l_.left + 1, ui_.colors[help_item],
                            ui_.colors[help_select_bar]);
    }

private:
    Ui& ui_;
    const std::vector<std::string>& lines_;
    const TutorialLayout& l_;
    int page_lines_;
};

}  // namespace

void show_tutorial(Ui& ui, const std::string& path, const std::string& title, const TutorialLayout& l) {
    ui.screen.hide_cursor();
    ui.windows.set_blank_style(ui.colors[help_shadow]);
    std::vector<std::string> lines;
    int capacity = 0;
    if (!make_store(lines, capacity) || !read_tutorial_lines(path, capacity, lines)) {
        ui.windows.set_standard_style();
        return;
    }
    int n = static_cast<int>(lines.size());
    int page_lines = std::max(1, std::min(l.page_lines, n));
    if (l.open_window)
        ui.windows.open_window(title, ui.colors[help_title_for], l.top, l.left, l.top + page_lines + 1,
                               l.left + l.line_width + 3, ui.colors[help_border_for], ui.colors[help_border_bck],
                               ui.colors[help_background]);
    Tutorial t(ui, lines, l, page_lines);
    t.page = std::max(1, l.first_page);
    t.show(false);
    for (;;) {
        int key = ui.read_key();  // read directly: the blanker does not run over the tutorial
        if (key == keys::Enter || key == keys::Esc) break;
        int page = t.page;
        if (key == keys::PgDn) page = page + 1;  // the step back of show() keeps it from passing the last page
        else if (key == keys::PgUp) page = std::max(page - 1, 1);
        else if (key == keys::CtrlHome) page = 1;
        else if (key == keys::CtrlEnd) page = t.last_page();
        else continue;
        t.page = page;
        t.show(true);
    }
    if (l.close_at_end) {
        if (l.open_window) ui.windows.close_window();
    } else {
        t.mark_current_line();
    }
    ui.windows.set_standard_style();
}

}  // namespace kelpo::toolkit
