#include "toolkit/ui.h"

#include <algorithm>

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

int Ui::read_key() {
    wait_for_input();
    int key = console.read_key();
    idle.reset_idle();
    return key;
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
