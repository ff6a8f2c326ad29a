// A console without a terminal, for tests: keys come from a script, the clock is advanced by
// waits, and the screen is the video buffer that the test reads.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/clock.h"
#include "platform/terminal/console.h"

namespace kelpo::platform {

// Thrown when the program asks for a key after the script has run out.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class HeadlessConsole : public Console {
public:
    // clock may be null; with a TestClock, waiting advances it.
    explicit HeadlessConsole(TestClock* clock = nullptr) : clock_(clock) {}

    void push_key(int key) { script_.push_back({Step::kKey, key, {}}); }
    void push_keys(std::initializer_list<int> keys) {
        for (int k : keys) push_key(k);
    }
    // Ordinary characters, one key each.
    void push_text(const std::string& text) {
        for (unsigned char c : text) push_key(c);
    }
    // A mouse event: read_key gives kMouseKey for it, and mouse() the event.
    void push_mouse(const MouseEvent& e) {
        script_.push_back({Step::kKey, kMouseKey, e});
    }
    // The user does nothing for ms milliseconds.
    void push_wait(int ms) { script_.push_back({Step::kWait, ms, {}}); }
    // A Ctrl-C break request at this point of the script.
    void push_break() { script_.push_back({Step::kBreak, 0, {}}); }
    // The program is asked to end by a signal (SIGTERM, SIGHUP, ...) at this point of the script.
    void push_end(int signal) { script_.push_back({Step::kEnd, signal, {}}); }
    // The terminal reports that it gained (true) or lost the focus at this point of the script.
    void push_focus(bool in) { script_.push_back({Step::kFocus, in ? 1 : 0, {}}); }
    bool script_empty() const { return script_.empty(); }
    size_t keys_left() const { return script_.size(); }

    void update() override {
        ++updates_;
        if (on_update) on_update(video());
    }
    // Ctrl-L in the script (key 12) arrives here, never as a key.
    void repaint() override { ++repaints_; }
    bool poll_key(int timeout_ms) override;
    int read_key() override;
    bool take_break() override;
    int end_request() override;
    // A key, a break or an end at the front of the script; a wait there uses up a millisecond.
    bool wake_pending() override;
    void beep() override { ++beeps_; }
    void report_focus() override { focus_reported_ = true; }
    bool focused() override {
        settle_front();
        return focused_;
    }
    void suspend() override { ++suspends_; }
    void resume() override { ++resumes_; }

    int updates() const { return updates_; }
    int repaints() const { return repaints_; }
    // Called with the screen just before each scripted key is handed out, so a test can see what
    // the program showed while it waited for that key.
    std::function<void(const VideoBuffer&)> before_key;
    // Called with the screen at each update, that is with what a terminal would show then.
    std::function<void(const VideoBuffer&)> on_update;
    int suspends() const { return suspends_; }
    int beeps() const { return beeps_; }
    bool focus_reported() const { return focus_reported_; }

private:
    struct Step {
        enum Kind { kKey, kWait, kBreak, kEnd, kFocus } kind;
        int value;
        MouseEvent mouse{};
    };
    void settle_front();
    static constexpr int kCtrlL = 12;

    TestClock* clock_;
    std::deque<Step> script_;
    bool break_pending_ = false;
    int end_signal_ = 0;  // the first end request; later ones change nothing
    int updates_ = 0;
    int repaints_ = 0;
    int suspends_ = 0;
    int resumes_ = 0;
    int beeps_ = 0;
    bool focus_reported_ = false;
    bool focused_ = true;
};

}  // namespace kelpo::platform
