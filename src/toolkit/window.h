// Pop-up windows: a stack of saved rectangles with frames, titles and shadows, the frame style of
// the next window, the animated blanking of a rectangle, and the message box built on them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video_buffer.h"
#include "toolkit/screen_layout.h"

namespace kelpo::toolkit {

class Ui;

// The sweeps in which wipe_region blanks a rectangle; they differ only in the order of the steps.
enum class Wipe : int {
    kRowsDown = 1,           // row after row from the top
    kRowsUp = 2,             // from the bottom
    kNothing = 3,            // draws nothing
    kColumnsFromCentre = 4,  // two columns at a time, from the middle out
    kRowsFromCentre = 5,
    kColumnsFromEdges = 6,   // two columns at a time, from both edges in
    kRowsFromEdges = 7,
    kGrowFromCentre = 8,     // the growing sweep of a window's opening
    kShrinkToCentre = 9,     // the same steps in reverse
};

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
    std::vector<platform::ScreenCell> saved;  // row after row, as before the window was drawn
};

// A rectangle of the growing sweep (window opening, wipe patterns 8 and 9).
struct SweepRect {
    int top, left, bottom, right;
    bool operator==(const SweepRect&) const = default;
};
// The first step: 2 x 2 at the centre of the target, clamped to it.
SweepRect sweep_start(const SweepRect& target);
// Widens r by 3 columns a side and 1 row at top and bottom, clamped to the target; false once r
// already had the target's size.
bool sweep_next(SweepRect& r, const SweepRect& target);

class WindowStack {
public:
    static constexpr int kMaxWindows = 100;
    explicit WindowStack(Ui& ui) : ui_(ui) {}

    void set_window_style(const WindowStyle& style) { style_ = style; }
    const WindowStyle& style() const { return style_; }
    // The values that start-up sets (black shadow on the left).
    void set_startup_style();
    // The standard style that callers restore: start-up values without a shadow, shadow colour
    // the screen background (slot 0).
    void set_standard_style();
    // Standard frame characters with a shadow on the left in the given colour.
    void set_shadow_style(int shadow_color);
    // All frame and title characters blank, title centred, growing, shadow on the left.
    void set_blank_style(int shadow_color);

    // 0 when opened; 1 when it could not be (100 windows open, or no part of the rectangle on
    // the screen): nothing drawn, nothing pushed. A rectangle partly off the screen is clipped.
    int open_window(std::string_view title, int title_fg, int top, int left, int bottom, int right,
                    int border_fg, int border_bg, int inside_bg);
    // Closes the most recent window; nothing when none is open.
    void close_window();
    int depth() const { return static_cast<int>(stack_.size()); }
    const ScreenWindow* top_window() const { return stack_.empty() ? nullptr : stack_.back().get(); }

    // Blanks the region (foreground 7 on bg, clipped to the screen) in the given sweep.
    void wipe_region(Wipe sweep, int bg, const layout::Box& region);

private:
    void draw_frame_step(const SweepRect& r, bool growing, uint8_t border, uint8_t inside);
    void draw_title(std::string_view title, const SweepRect& w, uint8_t title_attr, uint8_t border);
    void draw_shadow(const SweepRect& w, bool right_side);

    Ui& ui_;
    WindowStyle style_;
    std::vector<std::unique_ptr<ScreenWindow>> stack_;
};

// Message-box types 0-8 and the codes their buttons return.
enum MessageBoxCode : int { kBoxOk = 1, kBoxCancel = 2, kBoxAbort = 3, kBoxRetry = 4, kBoxIgnore = 5,
                            kBoxYes = 6, kBoxNo = 7, kBoxEnter = 9 };
// Wrapped text ("\r" breaks lines) with a row of buttons; returns the chosen button's code,
// 2 for Esc, -1 for an empty text or a type outside 0-8.
int message_box(Ui& ui, std::string_view title, std::string_view text, int type);

// The lines of at most 39 characters that a message box shows for text.
std::vector<std::string> wrap_message_text(std::string_view text);

}  // namespace kelpo::toolkit
