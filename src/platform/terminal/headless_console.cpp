#include "platform/terminal/headless_console.h"

namespace kelpo::platform {

// Break and end steps at the front of the script become the pending flags at once, as signals
// would, and so do focus reports; a Ctrl-L there is taken as the terminal console takes it, as a repaint request and no key.
void HeadlessConsole::settle_front() {
    for (; !script_.empty(); script_.pop_front()) {
        const Step& s = script_.front();
        if (s.kind == Step::kBreak)
            break_pending_ = true;
        else if (s.kind == Step::kEnd)
            end_signal_ = end_signal_ ? end_signal_ : s.value;
        else if (s.kind == Step::kFocus)
            focused_ = s.value != 0;
        else if (s.kind == Step::kKey && s.value == kCtrlL)
            repaint();
        else
            break;
    }
}

bool HeadlessConsole::poll_key(int timeout_ms) {
    settle_front();
    if (end_signal_ || break_pending_) return false;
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

bool HeadlessConsole::wake_pending() {
    settle_front();
    if (end_signal_ || break_pending_) return true;
    if (!script_.empty() && script_.front().kind == Step::kKey) return true;
    poll_key(1);
    return false;
}

int HeadlessConsole::read_key() {
    for (;;) {
        settle_front();
        if (!script_.empty() && script_.front().kind == Step::kKey) {
            int key = script_.front().value;
            if (key == kMouseKey) set_mouse(script_.front().mouse);
            script_.pop_front();
            if (before_key) before_key(video());
            return key;
        }
        if (end_signal_) return 0;  // no key will come: the program is to end
        if (script_.empty()) throw ScriptExhausted();
        poll_key(1000);
    }
}

bool HeadlessConsole::take_break() {
    settle_front();
    bool b = break_pending_;
    break_pending_ = false;
    return b;
}

int HeadlessConsole::end_request() {
    settle_front();
    return end_signal_;
}

}  // namespace kelpo::platform
