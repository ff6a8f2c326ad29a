// Turns terminal input (bytes, and the key codes that curses recognised from terminfo) into the
// program's key codes: a character 1-255 in code page 437, or 2700 + the PC scan code.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/terminal/console.h"

namespace kelpo::platform {

// Two presses of the left button on one cell within this time are a double click.
inline constexpr int kDoubleClickMs = 400;

// One escape sequence that some terminal sends for a key.
struct KeySequence {
    std::string_view bytes;
    int key;
};

// Every escape sequence the decoder knows, whatever TERM claims (xterm, tmux, screen, rxvt, PuTTY,
// the Linux console). No entry is a prefix of another.
std::span<const KeySequence> key_sequences();

// How a terminal numbers its shifted function keys in terminfo: xterm's kf13 is Shift-F1, the
// VT220 family's (rxvt, the Linux console, PuTTY) kf11 is.
enum class FunctionKeyStyle { kXterm, kVt220 };
// The style of a terminal whose kf13 capability is kf13 (empty when it has none).
FunctionKeyStyle function_key_style(std::string_view kf13);

// Names of the terminfo key capabilities worth asking for (standard and extended ones).
std::vector<std::string> key_capability_names();
// The program's key for a terminfo key capability, 0 when the program has no such key.
int key_for_capability(std::string_view name, FunctionKeyStyle style);

class KeyDecoder {
public:
    // utf8: input bytes above 127 are UTF-8; otherwise they are Latin-1.
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    // Makes a terminal key code (curses' codes, 256 and up) deliver key.
    void bind_code(int code, int key) { codes_[code] = key; }
    bool is_bound(int code) const { return codes_.count(code) != 0; }
    // One unit of input: a byte 0-255, or a terminal key code.
    void feed(int unit);
    void feed(std::string_view bytes) {
        for (unsigned char c : bytes) feed(static_cast<int>(c));
    }
    // The wait for the rest of an escape or UTF-8 sequence has run out.
    void expire();
    // The time of the input fed next (monotonic milliseconds), for telling double clicks.
    void set_time(int64_t ms) { now_ms_ = ms; }

    // Inside a sequence that may still go on; the caller waits briefly and then expires it.
    bool waiting() const { return !pending_.empty(); }
    // Only a lone Esc is pending.
    bool waiting_after_esc() const { return pending_.size() == 1 && pending_[0] == '\x1b'; }

    // Keys typed after a Ctrl-C wait until the break has been taken.
    bool has_key() const { return !keys_.empty() && !break_due(); }
    int next_key();  // 0 when none
    // The event of the kMouseKey that next_key gave last. Mouse reports come as xterm's SGR
    // (1006) ones, ESC [ < button ; column ; row M (press) or m (release), or as its older
    // ESC [ M and three bytes; presses and wheel steps are events, releases and motion are not.
    const MouseEvent& mouse() const { return mouse_; }
    // True once after Ctrl-C arrived (it is no key) and the keys typed before it have been read;
    // then cleared. So a key typed just before Ctrl-C is never taken as the answer to the quit
    // question, and the keys typed after it are.
    bool take_break();
    // True once after Ctrl-L arrived (it is no key either): the whole screen is to be drawn again.
    // It asks for nothing in its place among the keys, so it is due at once.
    bool take_repaint();
    // The terminal's focus reports (CSI I gained, CSI O lost; no keys): false only while the
    // last report said the focus was lost.
    bool focused() const { return focused_; }
    // The keys decoded and not yet read.
    size_t queued() const { return keys_.size(); }
    // Drops every key after the first n (keys typed while the screen could not be seen); a
    // pending break stays, with only the kept keys ahead of it.
    void discard_from(size_t n);

private:
    void feed_byte(uint8_t b);
    void feed_escape(uint8_t b);
    void feed_utf8(uint8_t b);
    void emit(int key) { keys_.push_back(key); }
    bool feed_mouse(uint8_t b);
    void mouse_report(int button, int col, int row, bool press);

    bool utf8_;
    std::string pending_;  // an unfinished escape sequence (starting with ESC) or UTF-8 character
    size_t utf8_length_ = 0;
    std::deque<int> keys_;
    bool break_due() const { return break_ && keys_before_break_ == 0; }

    bool break_ = false;
    bool repaint_ = false;
    bool focused_ = true;
    size_t keys_before_break_ = 0;  // keys queued ahead of the pending break
    std::unordered_map<int, int> codes_;

    std::deque<MouseEvent> mouse_events_;  // one for each kMouseKey in keys_
    MouseEvent mouse_;
    int64_t now_ms_ = 0;
    MouseEvent last_click_{};  // the last left click, for a double click
    int64_t last_click_ms_ = -1;
};

}  // namespace kelpo::platform
