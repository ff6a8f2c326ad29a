// The live clock of the screen corner: a software clock that ticks every second from the main
// thread and is set again from the system every ten seconds; idle counting for the blanker.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/screen_layout.h"

namespace kelpo::toolkit {

class Ui;

struct IdleState {
    int seconds = 0;             // 0-59
    int minutes = 0;
    bool blank_request = false;  // the idle minutes reached blank_time
    bool blanker_running = false;
    bool move_request = false;   // set every 10 seconds while the blanker runs
    int move_seconds = 0;        // seconds towards the next move request
    int direction = 0;           // blanker's travel: 0 up, 1 left, 2 down, 3 right
    void reset_idle() { seconds = 0; minutes = 0; }
};

// Where the clock's three parts stand on the screen.
struct ClockPlaces {
    int time_row = layout::kClockTimeRow, time_col = layout::kClockTimeCol;
    int weekday_row = layout::kClockDateRow, weekday_col = layout::kClockWeekdayCol;
    int date_row = layout::kClockDateRow, date_col = layout::kClockDateCol;
};

class ClockDisplay {
public:
    explicit ClockDisplay(Ui& ui) : ui_(ui) {}

    int hour = 0, minute = 0, second = 0;
    int day = 1, month = 1, year = 1980, weekday = 2;
    bool ten_second_flag = false;
    bool clock_visible = false;
    int time_row = layout::kClockTimeRow, time_col = layout::kClockTimeCol;
    int weekday_row = layout::kClockDateRow, weekday_col = layout::kClockWeekdayCol;
    int date_row = layout::kClockDateRow, date_col = layout::kClockDateCol;

    ClockPlaces places() const { return {time_row, time_col, weekday_row, weekday_col, date_row, date_col}; }
    void place(const ClockPlaces& p) {
        time_row = p.time_row, time_col = p.time_col;
        weekday_row = p.weekday_row, weekday_col = p.weekday_col;
        date_row = p.date_row, date_col = p.date_col;
    }

    // Most seconds one call catches up on; after a longer stall the clock is set from the system.
    static constexpr int kMaxCatchUp = 60;

    // Sets the software clock from the system clock and starts the tick count. The first
    // run_due_ticks does this itself when nobody called it.
    void start();
    // Runs the one-second ticks that fell due since the last call (main thread).
    void run_due_ticks();
    // Milliseconds until the next tick is due (for the key wait's poll timeout).
    int ms_until_tick() const;
    // One second passes.
    void clock_tick();
    // " 9:05:07 pm" in slots 13/14 at the time's position, if clock_visible.
    void draw_clock_time();
    // Weekday and "Dec 21,1992" in slots 13/14 at their positions, if clock_visible.
    void draw_clock_date();
    // Sets the clock from the system, redraws time and date, clears the ten-second flag.
    void refresh_clock();

private:
    void set_from_system();
    void next_day();

    Ui& ui_;
    bool started_ = false;
    int ten_count_ = 0;
    int64_t next_tick_ms_ = 0;
};

// The clock ticks without drawing while the guard lives (over a window, or a screen that is not
// the program's); show() or the end of the guard gives it back the visibility it had.
class ClockHidden {
public:
    explicit ClockHidden(ClockDisplay& clock) : clock_(clock), was_visible_(clock.clock_visible) {
        clock_.clock_visible = false;
    }
    ~ClockHidden() { show(); }
    ClockHidden(const ClockHidden&) = delete;
    ClockHidden& operator=(const ClockHidden&) = delete;
    void show() { clock_.clock_visible = was_visible_; }

private:
    ClockDisplay& clock_;
    bool was_visible_;
};

// The 12-hour text of the clock line: eleven characters, e.g. " 9:05:07 pm" or "12:30:00 am".
std::string clock_time_text(int hour, int minute, int second);
// "%.2i:%.2i:%.2i" from the system clock.
std::string time_string(Ui& ui);
// Month, day and year less 1900 ("%.2i/%.2i/%.2i": three year digits from 2000 on).
std::string date_string(Ui& ui);

}  // namespace kelpo::toolkit
