#include "platform/headless_console.h"

namespace kelpo::platform {

// Break steps at the front of the script become the pending flag at once.
void HeadlessConsole::settle_front() {
    while (!script_.empty() && script_.front().kind == Step::kBreak) {
        break_pending_ = true;
        script_.pop_front();
    }
}

bool HeadlessConsole::poll_key(int timeout_ms) {
    settle_front();
    if (break_pending_) return false;
    if (script_.empty()) throw ScriptExhausted();
    Step& s = script_.front();
    if (s.kind == Step::kKey) return true;
    // A wait: use up to timeout_ms of it.
    int used = timeout_ms < s.value ? timeout_ms : s.value;
    if (used < 1) used = 1;
    if (clock_) clock_->advance_ms(used);
    s.value -= used;
    if (s.value <= 0) script_.pop_front();
    return false;
}

int HeadlessConsole::read_key() {
    for (;;) {
        settle_front();
        if (script_.empty()) throw ScriptExhausted();
        Step s = script_.front();
        if (s.kind == Step::kKey) {
            script_.pop_front();
            if (before_key) before_key(video());
            return s.value;
        }
        poll_key(1000);
    }
}

bool HeadlessConsole::take_break() {
    settle_front();
    bool b = break_pending_;
    break_pending_ = false;
    return b;
}

}  // namespace kelpo::platform
