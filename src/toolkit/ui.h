// The toolkit's global state as one object that a test can create fresh: the console, the
// colours and screen options, the window stack, the field editor, the clock and the list windows.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/color_scheme.h"
#include "platform/clock.h"
#include "platform/terminal/console.h"
#include "toolkit/clock_display.h"
#include "toolkit/field_editor.h"
#include "toolkit/list_window.h"
#include "toolkit/screen.h"
#include "toolkit/window.h"

namespace kelpo::toolkit {

// A label of the function-key bar as drawn: a click on it is its key, while the screen still
// shows it there.
struct KeyBarLabel {
    int row = 0, col = 0;
    std::string text;  // as shown, code page 437
    int key = 0;
};

// The key of the choice shown around column col (1-based) of a line of text: the letter of a
// "(Y)es" or "(N)o", Esc for "<ESC>"; 0 when col shows no choice.
int shown_choice(std::string_view line, int col);

struct ScreenOptions {
    bool snow = true;    // retrace wait of window copies; kept for the init file, no effect here
    int blank_time = 0;  // minutes without a key before the blanker starts; 0 or less: never
};

class Ui {
public:
    Ui(platform::Console& console, platform::Clock& clock);
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    platform::Console& console;
    platform::Clock& system_clock;
    config::ColorScheme colors;
    ScreenOptions options;
    IdleState idle;
    Screen screen;
    WindowStack windows;
    FieldEditor editor;
    ClockDisplay clock;
    ListWindows lists;

    // Runs at the next safe point after a break request (Ctrl-C): the quit question.
    std::function<void()> break_handler;
    // Runs at the next safe point once the program is asked to end (SIGTERM, SIGHUP, SIGQUIT, the
    // terminal gone), with that signal: it ends the session without asking and does not return.
    std::function<void(int signal)> end_handler;

    // Every key read of the program goes through these two: they bring the terminal up to date,
    // run the clock's due ticks and answer a pending end or break request.
    // True when a key is waiting; waits at most timeout_ms.
    bool poll_input(int timeout_ms);
    // Returns when a key is waiting (clock ticks and break checks go on meanwhile).
    void wait_for_input();
    // Reads one key, waiting for it. Every keystroke clears the idle time. A click on a label of
    // the function-key bar is that label's key; other mouse events are keys::Mouse (mouse()
    // tells which) for a read that takes the mouse, and are passed over by any other.
    int read_key(bool take_mouse = false);
    const platform::MouseEvent& mouse() const { return console.mouse(); }
    // The labels of the function-key bars drawn last, by row.
    std::vector<KeyBarLabel> key_bar_labels;
    // The key of the key-bar label shown at (row, col); 0 for none.
    int key_bar_key(int row, int col) const;
    // Reads a key for a question shown as text on row: a click on one of its choices there
    // ("(Y)es", "<ESC>") is that choice's key; other mouse events are passed over.
    int read_choice_key(int row);
    // The safe point of long work: ticks the clock, brings the screen up to date (at most every
    // 50 ms) and answers a pending end or break request.
    void check_break();

private:
    void answer_break();
    int64_t last_update_ms_ = -1000;
};

}  // namespace kelpo::toolkit
