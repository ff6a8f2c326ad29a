#include "toolkit/ui.h"

#include <algorithm>

#include "toolkit/keys.h"

namespace kelpo::toolkit {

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
        int slice = std::max(1, std::min(timeout_ms, clock.ms_until_tick()));
        if (console.poll_key(slice)) return true;
        timeout_ms -= slice;
        if (timeout_ms <= 0) {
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
