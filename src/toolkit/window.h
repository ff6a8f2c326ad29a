// Pop-up windows: a stack of saved rectangles with frames, titles and shadows, and the animated
// blanking of a rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/video_buffer.h"

namespace kelpo::toolkit {

class Ui;

struct WindowStyle {
    uint8_t top_left = 201, top_right = 187, bottom_left = 200, bottom_right = 188;
    uint8_t horizontal = 205, vertical = 186;
    uint8_t title_open = '{', title_close = '}';
    char title_align = 'l';  // 'c'/'C' centre, 'r'/'R' right, else left
    char opening = 'g';      // 'f'/'F' flat, else growing from the centre
    char shadow = 'y';       // 'y'/'Y' draws a shadow
    char shadow_side = 'l';  // 'r'/'R' right, else left
    int shadow_color = 0;
};

struct ScreenWindow {
    int top, left, bottom, right;  // including the shadow when one was drawn
    std::vector<platform::ScreenCell> saved;
};

class WindowStack {
public:
    static constexpr int kMaxWindows = 100;
    explicit WindowStack(Ui& ui) : ui_(ui) {}

    void set_window_style(const WindowStyle& style) { style_ = style; }
    const WindowStyle& style() const { return style_; }
    // The values that start-up sets (black shadow on the left).
    void set_startup_style();
    // The standard style that callers restore: start-up values without a shadow.
    void set_standard_style();
    // Standard frame characters with a shadow on the left in the given colour.
    void set_shadow_style(int shadow_color);
    // All frame and title characters blank, title centred, growing, shadow on the left.
    void set_blank_style(int shadow_color);

    // 0 when opened; 1 when it could not be (nothing drawn, nothing pushed).
    int open_window(std::string_view title, int title_fg, int top, int left, int bottom, int right,
                    int border_fg, int border_bg, int inside_bg);
    // Closes the most recent window; nothing when none is open.
    void close_window();
    int depth() const { return static_cast<int>(stack_.size()); }

    void wipe_region(int pattern, int delay, int bg, int top, int left, int bottom, int right);

private:
    Ui& ui_;
    WindowStyle style_;
    std::vector<std::unique_ptr<ScreenWindow>> stack_;
};

// Message-box types 0-8 and the codes their buttons return.
enum MessageBoxCode : int { kBoxOk = 1, kBoxCancel = 2, kBoxAbort = 3, kBoxRetry = 4, kBoxIgnore = 5,
                            kBoxYes = 6, kBoxNo = 7, kBoxEnter = 9 };
// Wrapped text ("\r" breaks lines) with a row of buttons; returns the chosen button's code,
// 2 for Esc, -1 for an empty text.
int message_box(Ui& ui, std::string_view title, std::string_view text, int type);

}  // namespace kelpo::toolkit
