/*
 * Waits for keys and mouse events while the clock, the screen and pending end or break requests
 * are still served. A key read goes from read_key through wait_for_input to poll_input, which does
 * that upkeep before each short wait; read_choice_key builds on read_key. Long work calls
 * check_break instead, and both routes record the last screen update in last_update_ms_. Clicks
 * become keys by looking at what the video buffer shows at that moment.
 */
#include "toolkit/ui.h"

#include <algorithm>

#include "toolkit/keys.h"

namespace kelpo::toolkit {

// Members are built in the order the class declares them: colors exists when screen is handed it,
// but windows gets *this before editor, clock and lists are constructed.
Ui::Ui(platform::Console& con, platform::Clock& clk)
    : console(con), system_clock(clk), screen(con.video(), colors), windows(*this), editor(*this),
      clock(*this), lists(*this) {}

void Ui::answer_break() {
    // An end request goes first and asks nothing: there may be nobody left to answer.
    if (int sig = console.end_request(); sig != 0 && end_handler) end_handler(sig);
    while (console.take_break()) {
        if (break_handler) break_handler();
    }
}

bool Ui::poll_input(int timeout_ms) {
    for (;;) {
        answer_break();
        clock.run_due_ticks();
        console.update();
        last_update_ms_ = system_clock.monotonic_ms();
        // With 1000 ms left and a tick due in 40, the slice is 40 and 960 remain. The floor of 1
        // makes timeout_ms shrink on every turn, even when a tick is already due.
        int slice = std::max(1, std::min(timeout_ms, clock.ms_until_tick()));
        if (console.poll_key(slice)) return true;
        timeout_ms -= slice;
        if (timeout_ms <= 0) {
            // Handles a request or tick that came during the last slice before the caller gets
            // control back.
            answer_break();
            clock.run_due_ticks();
            return false;
        }
    }
}

void Ui::wait_for_input() {
    while (!poll_input(1000)) {
    }
}

static_assert(keys::Mouse == platform::kMouseKey);

int Ui::read_key(bool take_mouse) {
    for (;;) {
        wait_for_input();
        int key = console.read_key();
        idle.reset_idle();
        if (key != keys::Mouse) return key;
        const platform::MouseEvent& e = console.mouse();
        if (e.kind == platform::MouseEvent::Kind::kClick && e.button == 0) {
            if (int k = key_bar_key(e.row, e.col)) return k;
        }
        if (take_mouse) return key;
    }
}

int shown_choice(std::string_view line, int col) {
    auto at = static_cast<size_t>(col - 1);
    if (col < 1 || at >= line.size() || line[at] == ' ') return 0;
    // The word around the click, cut at blanks: in "(Y)es (N)o" column 8 gives "(N)o" and so 'N'.
    size_t first = line.find_last_of(' ', at), last = line.find(' ', at);
    first = first == std::string_view::npos ? 0 : first + 1;
    std::string_view word = line.substr(first, (last == std::string_view::npos ? line.size() : last) - first);
    size_t in = at - first;
    // Only a click on the five characters themselves is Esc; elsewhere in a word such as
    // "(N)o/<ESC>" the letter counts.
    if (size_t esc = word.find("<ESC>"); esc != std::string_view::npos && in >= esc && in < esc + 5) return keys::Esc;
    for (size_t i = 0; i + 2 < word.size(); ++i) {
        char c = word[i + 1];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (word[i] == '(' && word[i + 2] == ')' && letter) return c;
    }
    return 0;
}

int Ui::read_choice_key(int row) {
    for (;;) {
        int key = read_key(true);
        if (key != keys::Mouse) return key;
        const platform::MouseEvent& e = console.mouse();
        if (e.kind != platform::MouseEvent::Kind::kClick || e.button != 0 || e.row != row) continue;
        const platform::VideoBuffer& v = console.video();
        std::string line;
        for (int c = 1; c <= platform::kScreenCols; ++c) line += static_cast<char>(v.at(row, c).ch);
        if (int k = shown_choice(line, e.col)) return k;
    }
}

int Ui::key_bar_key(int row, int col) const {
    const platform::VideoBuffer& v = console.video();
    for (const KeyBarLabel& l : key_bar_labels) {
        int len = static_cast<int>(l.text.size());
        if (row != l.row || col < l.col || col >= l.col + len) continue;
        // Covered by a window, or drawn over since: not the label any more.
        for (int i = 0; i < len; ++i)
            if (v.at(row, l.col + i).ch != static_cast<uint8_t>(l.text[static_cast<size_t>(i)])) return 0;
        return l.key;
    }
    return 0;
}

void Ui::check_break() {
    answer_break();
    clock.run_due_ticks();
    int64_t now = system_clock.monotonic_ms();
    if (now - last_update_ms_ >= 50) {
        console.update();
        last_update_ms_ = now;
    }
}

}  // namespace kelpo::toolkit
