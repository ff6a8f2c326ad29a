// The one narrow interface between the program and its terminal: a video buffer to draw into,
// keys in the program's key-code convention, the break (Ctrl-C) flag, the request to end the
// program (a signal, the terminal hanging up) and hand-over to children.
#pragma once

#include "platform/video_buffer.h"

namespace kelpo::platform {

// What the mouse did, at a cell of the grid (1-based row and column; a window larger than the
// grid reports cells beyond it as they are).
struct MouseEvent {
    enum class Kind { kClick, kDoubleClick, kWheelUp, kWheelDown };
    Kind kind = Kind::kClick;
    int row = 0, col = 0;
    int button = 0;  // of a click: 0 left, 1 middle, 2 right
    bool shift = false;
    bool operator==(const MouseEvent&) const = default;
};

// The code read_key gives for a mouse event (mouse() tells which): beyond every key's code.
inline constexpr int kMouseKey = 4000;

class Console {
public:
    virtual ~Console() = default;

    VideoBuffer& video() { return video_; }
    const VideoBuffer& video() const { return video_; }

    // Brings the terminal up to date with the cells that changed since the last update.
    virtual void update() = 0;
    // The next update sends every cell again, as after Ctrl-L (which the consoles take as this
    // request, never as a key) or when what the terminal shows is not known.
    virtual void repaint() {}
    // Waits up to timeout_ms for a key; true when one is waiting (it is not read).
    virtual bool poll_key(int timeout_ms) = 0;
    // Reads one key (waiting for it when none is there): a character code 1-255, or 2700 plus
    // the PC scan code for an extended key, or kMouseKey for a mouse event; 0 when the program is
    // asked to end meanwhile.
    virtual int read_key() = 0;
    // The mouse event that read_key last gave as kMouseKey.
    const MouseEvent& mouse() const { return mouse_; }
    // True once after a break request (Ctrl-C) arrived; the request is then cleared.
    virtual bool take_break() = 0;
    // The signal that asks the program to end (SIGTERM, SIGHUP, SIGQUIT; SIGHUP also when the
    // terminal has gone away), 0 while none has. It stays set: the program is on its way out, and
    // poll_key returns false at once from then on.
    virtual int end_request() { return 0; }
    // For waits outside the console (the NetBIOS transport's): a descriptor on which input for
    // the console arrives (-1: none), and whether a key, a break, an end request or a redraw is
    // waiting for the program already. Neither reads nor waits.
    virtual int wake_descriptor() const { return -1; }
    virtual bool wake_pending() { return false; }
    // The terminal bell (a visible flash where the terminal has no bell).
    virtual void beep() {}
    // From now on the terminal is asked to report when it gains and loses the focus.
    virtual void report_focus() {}
    // False only while the terminal has reported that it lost the focus: a terminal that never
    // reports counts as focused.
    virtual bool focused() { return true; }
    // Hands the terminal to a child program in its normal mode, and takes it back.
    virtual void suspend() {}
    virtual void resume() {}

protected:
    void set_mouse(const MouseEvent& e) { mouse_ = e; }

private:
    VideoBuffer video_;
    MouseEvent mouse_;
};

}  // namespace kelpo::platform
