// The corner clock: one-second ticks run from the key waits of the main thread, carry the
// calendar, count the idle time for the blanker and redraw the time in 12-hour form.
#include "toolkit/clock_display.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "toolkit/ui.h"

namespace kelpo::toolkit {

namespace {

// Padded to ten characters so that a shorter name covers the longer one before it, as Thursday
// does Wednesday.
constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Sunday    ", "Monday    ", "Tuesday   ", "Wednesday ", "Thursday  ", "Friday    ", "Saturday  "};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ", "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

// The software calendar's rule: February has 29 days in every year divisible by 4 (the ten-second
// setting from the system puts right the rare century year).
int days_in_month(int month, int year) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0) return 29;
    return kDays[static_cast<size_t>((month - 1) % 12)];
}

}  // namespace

// Midnight and noon both read 12: hour 0 gives 12 am, 12 stays 12 pm, 21 becomes 9 pm. The padded
// hour keeps the width constant, so each redraw covers the last one.
std::string clock_time_text(int hour, int minute, int second) {
    const char* half = hour < 12 ? "am" : "pm";
    int h = hour > 12 ? hour - 12 : hour;
    if (h == 0) h = 12;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%2d:%.2d:%.2d %s", h, minute, second, half);
    return buf;
}

void ClockDisplay::set_from_system() {
    platform::LocalTime t = ui_.system_clock.now();
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    day = t.day;
    month = t.month;
    year = t.year;
    weekday = t.weekday;
}

void ClockDisplay::start() {
    set_from_system();
    started_ = true;
    ten_count_ = 0;
    next_tick_ms_ = ui_.system_clock.monotonic_ms() + 1000;
}

// Due times follow the monotonic clock, so setting the system's time neither skips ticks nor
// causes a burst of them.
void ClockDisplay::run_due_ticks() {
    if (!started_) {
        start();
        return;
    }
    int64_t now = ui_.system_clock.monotonic_ms();
    int ran = 0;
    while (now >= next_tick_ms_ && ran < kMaxCatchUp) {
        // Steps from the due time, not from now, so a late call loses nothing. Due at 1000 and
        // called at 3500, the loop runs three ticks and leaves 4000 as the next.
        next_tick_ms_ += 1000;
        clock_tick();
        ++ran;
    }
    // Still behind after kMaxCatchUp ticks. The seconds dropped here never reach the idle count.
    if (now >= next_tick_ms_) {
        // A long stall (a suspended terminal, a child program): take the system's time again
        // instead of replaying every second.
        next_tick_ms_ = now + 1000;
        set_from_system();
        draw_clock_time();
        draw_clock_date();
    }
}

// The result stays within 0 to 1000; 0 means a tick is already due.
int ClockDisplay::ms_until_tick() const {
    if (!started_) return 1000;
    int64_t left = next_tick_ms_ - ui_.system_clock.monotonic_ms();
    if (left < 0) return 0;
    return left > 1000 ? 1000 : static_cast<int>(left);
}

// Dec 31 carries all the way: day 32 exceeds 31 and becomes 1, month 13 becomes 1 and the year
// goes up.
void ClockDisplay::next_day() {
    weekday = weekday >= 6 ? 0 : weekday + 1;
    if (++day > days_in_month(month, year)) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
}

// Besides drawing, a tick only raises flags; the loops that wait for keys act on them and clear
// them.
void ClockDisplay::clock_tick() {
    ++second;
    if (++ten_count_ >= 10) {
        ten_count_ = 0;
        ten_second_flag = true;
    }
    IdleState& idle = ui_.idle;
    // While the blanker runs, the seconds count towards its next move and the idle time stands
    // still.
    if (idle.blanker_running) {
        if (++idle.move_seconds >= 10) {
            idle.move_seconds = 0;
            idle.move_request = true;
        }
    } else if (ui_.options.blank_time >= 1) {
        if (++idle.seconds >= 60) {
            idle.seconds = 0;
            ++idle.minutes;
        }
        // With blank_time 5 the request comes on the 300th tick after reset_idle. It is raised
        // again on each later tick until the idle time is reset.
        if (idle.minutes >= ui_.options.blank_time) idle.blank_request = true;
    }
    if (second >= 60) {
        second = 0;
        if (++minute >= 60) {
            minute = 0;
            if (++hour >= 24) {
                hour = 0;
                next_day();
                // The date is redrawn only at midnight, the one carry that changes it.
                draw_clock_date();
            }
        }
    }
    draw_clock_time();
}

// Hiding the clock stops the drawing alone; time and idle counts go on.
void ClockDisplay::draw_clock_time() {
    if (!clock_visible) return;
    ui_.screen.put_text(clock_time_text(hour, minute, second), time_row, time_col,
                        ui_.colors[config::scrn_oldinfo_for], ui_.colors[config::scrn_oldinfo_bck]);
}

void ClockDisplay::draw_clock_date() {
    if (!clock_visible) return;
    int fg = ui_.colors[config::scrn_oldinfo_for], bg = ui_.colors[config::scrn_oldinfo_bck];
    Screen& s = ui_.screen;
    s.put_text(kWeekdayNames[static_cast<size_t>(weekday % 7)], weekday_row, weekday_col, fg, bg);
    // Maps month 1 to index 0 and month 12 to index 11.
    s.put_text(kMonthNames[static_cast<size_t>((month + 11) % 12)], date_row, date_col, fg, bg);
    // The year overwrites the blank after a two-digit day's comma: "Dec 21,1992", "Dec 5, 1992".
    s.put_text(std::to_string(day) + ", ", date_row, date_col + 4, fg, bg);
    // Has to follow the day, whose "21, " fills offsets 4 to 7 and would otherwise blank the
    // year's first digit.
    s.put_text(std::to_string(year), date_row, date_col + 7, fg, bg);
}

// Leaves the tick schedule and the idle counts as they are.
void ClockDisplay::refresh_clock() {
    set_from_system();
    draw_clock_time();
    draw_clock_date();
    ten_second_flag = false;
}

// Reads the system directly, so it can differ from the ticking clock on the screen.
std::string time_string(Ui& ui) {
    platform::LocalTime t = ui.system_clock.now();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2i:%.2i:%.2i", t.hour, t.minute, t.second);
    return buf;
}

std::string date_string(Ui& ui) {
    platform::LocalTime t = ui.system_clock.now();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.2i/%.2i/%.2i", t.month, t.day, t.year - 1900);
    return buf;
}

}  // namespace kelpo::toolkit
