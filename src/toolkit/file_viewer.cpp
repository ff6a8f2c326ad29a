// The file viewer's screen and keys. The page is a list of the file offsets of the lines shown;
// every move is worked out from them through the ViewBuffer, so nothing but the buffer and the
// 21 offsets is held whatever the size of the file.
#include "toolkit/file_viewer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"
#include "toolkit/ui.h"
#include "toolkit/view_buffer.h"

namespace kelpo::toolkit {

using namespace config;

namespace {

// Inside the full-screen window: the ruler on its first two rows, the text below, the file's
// start and end markers and the clock on the bottom frame.
constexpr layout::Box kWindow = layout::kViewerWindow;
constexpr int kRulerNumbersRow = kWindow.top + 1, kRulerMarksRow = kWindow.top + 2;
constexpr int kFirstRow = kWindow.top + 3, kLastRow = kWindow.bottom - 1, kPageLines = kLastRow - kFirstRow + 1;
constexpr int kTextCol = kWindow.left + 2, kTextWidth = 75, kClearRight = kWindow.right - 2;
constexpr int kStartMarkerCol = kWindow.left + 2, kEndMarkerCol = kWindow.left + 15;
constexpr int kClockTimeCol = 45, kClockWeekdayCol = 58, kClockDateCol = 68;
constexpr int kMaxFirstCol = static_cast<int>(kLongestViewLine);  // no line is longer
constexpr uint8_t kRulerAttr = 0x1F;  // white on blue
constexpr uint8_t kFrameLine = 205;

// The open file as the buffer's source.
class FileSource : public ViewSource {
public:
    FileSource(platform::DosFs& fs, platform::FileHandle& f) : fs_(fs), f_(f) {}
    bool read_at(uint64_t offset, uint8_t* buf, size_t len, size_t& got) override {
        got = 0;
        uint64_t at = 0;
        if (fs_.seek_file(f_, static_cast<int64_t>(offset), platform::SeekFrom::start, at) != platform::DosResult::ok)
            return false;
        return fs_.read_file(f_, buf, len, got) == platform::DosResult::ok;
    }

private:
    platform::DosFs& fs_;
    platform::FileHandle& f_;
};

enum class Action { up, down, page_up, page_down, left, right, tab, back_tab, leave };
constexpr int kWheelLines = 3;

// The keys by the byte the viewer reads: the scan code of an extended key, else the character,
// so that an extended key and the character of the same code act alike.
struct ViewKey {
    int byte;
    Action action;
};
constexpr std::array<ViewKey, 9> kViewKeys = {{
    {72, Action::up},      {80, Action::down},  {73, Action::page_up}, {81, Action::page_down},
    {75, Action::left},    {77, Action::right}, {9, Action::tab},      {15, Action::back_tab},
    {27, Action::leave},
}};

class Viewer {
public:
    Viewer(Ui& ui, ViewBuffer& buf) : ui_(ui), buf_(buf) {}

    void draw_ruler() {
        std::string numbers(kTextWidth, ' '), marks(kTextWidth, ' ');
        for (int i = 0; i < kTextWidth; ++i) {
            int n = first_col_ + i;
            marks[static_cast<size_t>(i)] = n % 10 == 0 ? '\x04' : n % 5 == 0 ? '*' : '.';
            if (n % 10 == 0) {
                std::string digits = std::to_string(n);
                for (size_t d = 0; d < digits.size() && i + static_cast<int>(d) < kTextWidth; ++d)
                    numbers[static_cast<size_t>(i) + d] = digits[d];
            }
        }
        ui_.screen.put_attr_text(numbers, kRulerNumbersRow, kTextCol, kRulerAttr);
        ui_.screen.put_attr_text(marks, kRulerMarksRow, kTextCol, kRulerAttr);
    }

    void draw_page(uint64_t top) {
        ui_.screen.scroll_region(-1, kPageLines, kFirstRow, kTextCol, kLastRow, kClearRight, ui_.colors[windo_background]);
        starts_.clear();
        uint64_t p = top;
        while (static_cast<int>(starts_.size()) < kPageLines && buf_.byte_at(p) >= 0) {
            starts_.push_back(p);
            p = draw_line(p, kFirstRow + static_cast<int>(starts_.size()) - 1);
        }
        top_ = top;
        after_ = p;
    }

    void draw_markers() {
        const uint8_t frame = make_attribute(ui_.colors[windo_border_for], ui_.colors[windo_border_bck]);
        const uint8_t marker = make_attribute(ui_.colors[windo_title], ui_.colors[windo_background]);
        bool at_start = top_ == 0;
        bool at_end = static_cast<int>(starts_.size()) < kPageLines || buf_.byte_at(after_) < 0;
        ui_.screen.put_attr_text(at_start ? " File Start " : std::string(12, static_cast<char>(kFrameLine)),
                                 kWindow.bottom, kStartMarkerCol, at_start ? marker : frame);
        ui_.screen.put_attr_text(at_end ? " File End " : std::string(10, static_cast<char>(kFrameLine)), kWindow.bottom,
                                 kEndMarkerCol,
                                 at_end ? marker : frame);
    }

    // False on Esc.
    bool act(Action a) {
        // A file that shrank under the page: the page moves back to what is left of it.
        if (top_ > 0 && buf_.byte_at(top_) < 0) draw_page(lines_back(buf_.end(), kPageLines - 1));
        switch (a) {
            case Action::up: line_up(); break;
            case Action::down: line_down(); break;
            case Action::page_up: draw_page(top_ == 0 ? 0 : lines_back(top_, kPageLines - 1)); break;
            case Action::page_down:
                if (buf_.byte_at(after_) >= 0) draw_page(after_);
                break;
            case Action::left: set_first_col(first_col_ - 1); break;
            case Action::right: set_first_col(first_col_ + 1); break;
            case Action::tab: set_first_col(first_col_ + 10); break;
            case Action::back_tab: set_first_col(first_col_ - 10); break;
            case Action::leave: return false;
        }
        return true;
    }

private:
    // Draws the line at p on row; returns the start of the next line.
    uint64_t draw_line(uint64_t p, int row) {
        std::string text;
        ViewLine line = buf_.line_at(p, first_col_, kTextWidth, &text);
        ui_.screen.put_text(text, row, kTextCol, ui_.colors[windo_oldinfo_for], ui_.colors[windo_oldinfo_bck]);
        return line.next;
    }

    uint64_t lines_back(uint64_t from, int count) {
        for (int i = 0; i < count && from > 0; ++i) from = buf_.line_before(from);
        return from;
    }

    void line_up() {
        if (top_ == 0) return;
        uint64_t prev = buf_.line_before(top_);
        ui_.screen.scroll_region(1, 1, kFirstRow, kTextCol, kLastRow, kClearRight, ui_.colors[windo_background]);
        draw_line(prev, kFirstRow);
        starts_.insert(starts_.begin(), prev);
        if (static_cast<int>(starts_.size()) > kPageLines) {
            after_ = starts_.back();
            starts_.pop_back();
        }
        top_ = prev;
    }

    void line_down() {
        // A short page already shows the end of the file.
        if (static_cast<int>(starts_.size()) < kPageLines || buf_.byte_at(after_) < 0) return;
        ui_.screen.scroll_region(-1, 1, kFirstRow, kTextCol, kLastRow, kClearRight, ui_.colors[windo_background]);
        uint64_t next = draw_line(after_, kLastRow);
        starts_.erase(starts_.begin());
        starts_.push_back(after_);
        after_ = next;
        top_ = starts_.front();
    }

    void set_first_col(int col) {
        col = std::clamp(col, 1, kMaxFirstCol);
        if (col == first_col_) return;
        first_col_ = col;
        draw_ruler();
        draw_page(top_);
    }

    Ui& ui_;
    ViewBuffer& buf_;
    std::vector<uint64_t> starts_;  // the line starts of rows 4, 5, ...
    uint64_t top_ = 0;
    uint64_t after_ = 0;  // the start of the line after the last one shown
    int first_col_ = 1;
};

Action action_for(int key, bool& known) {
    int byte = (key >= 2700 ? key - 2700 : key) & 0xFF;
    for (const ViewKey& k : kViewKeys)
        if (k.byte == byte) {
            known = true;
            return k.action;
        }
    known = false;
    return Action::leave;
}

}  // namespace

int view_file(Ui& ui, platform::DosFs& fs, const platform::EntryName& file, std::string_view title_name) {
    std::unique_ptr<platform::FileHandle> handle;
    uint64_t size = 0;
    if (fs.guarded(file, platform::DiskArea::directory, platform::IoSide::read,
                   [&] { return fs.open_file(file, platform::OpenMode::read, handle); }) != platform::DosResult::ok ||
        fs.file_size(*handle, size) != platform::DosResult::ok)
        return kViewCannotOpen;
    FileSource source(fs, *handle);
    ViewBuffer buf(source, size);
    if (!buf.allocated()) return kViewNoMemory;
    if (size == 0) return kViewEmpty;
    // The first read tells an unreadable file before anything is drawn.
    if (buf.byte_at(0) < 0) return buf.end() == 0 ? kViewEmpty : kViewCannotOpen;

    ClockDisplay& clock = ui.clock;
    const ClockPlaces saved = clock.places();
    int cursor_row = 0, cursor_col = 0;
    {
        ClockHidden hidden(clock);
        clock.time_row = clock.weekday_row = clock.date_row = kWindow.bottom;
        clock.time_col = kClockTimeCol;
        clock.weekday_col = kClockWeekdayCol;
        clock.date_col = kClockDateCol;
        ui.screen.get_cursor_pos(cursor_row, cursor_col);
        ui.screen.hide_cursor();

        std::string title = " Viewing - " + std::string(title_name) + " ";
        ui.windows.open_window(title, ui.colors[windo_title], kWindow.top, kWindow.left, kWindow.bottom, kWindow.right,
                               ui.colors[windo_border_for],
                               ui.colors[windo_border_bck], ui.colors[windo_background]);
    }
    clock.draw_clock_time();
    clock.draw_clock_date();
    Viewer viewer(ui, buf);
    viewer.draw_ruler();
    viewer.draw_page(0);
    viewer.draw_markers();
    for (;;) {
        ui.editor.wait_for_key();
        bool known = false;
        int key = ui.read_key(true);
        if (key == keys::Mouse) {
            // A step of the wheel moves three lines.
            using Kind = platform::MouseEvent::Kind;
            Kind kind = ui.mouse().kind;
            if (kind != Kind::kWheelUp && kind != Kind::kWheelDown) continue;
            for (int i = 0; i < kWheelLines; ++i) viewer.act(kind == Kind::kWheelUp ? Action::up : Action::down);
            viewer.draw_markers();
            continue;
        }
        Action a = action_for(key, known);
        if (!known) continue;
        if (!viewer.act(a)) break;
        viewer.draw_markers();
    }
    handle.reset();
    {
        ClockHidden hidden(clock);
        ui.windows.close_window();
        clock.place(saved);
    }
    clock.draw_clock_time();
    clock.draw_clock_date();
    ui.screen.set_cursor_pos(cursor_row, cursor_col);
    return kViewDone;
}

}  // namespace kelpo::toolkit
