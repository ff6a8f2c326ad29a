// The screen blanker: a black screen with the clock and "Hit any key to continue" travelling
// around it one step every ten seconds, until a key (which it swallows) brings the screen back.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "toolkit/field_editor.h"
#include "toolkit/screen_layout.h"
#include "toolkit/ui.h"

namespace kelpo::toolkit {

namespace {

constexpr std::string_view kBlankerMessage = "Hit any key to continue";
constexpr int kGroupWidth = 23;  // the wiped rectangle runs from the message's column to time + 23
enum Direction : int { kUp = 0, kLeft = 1, kDown = 2, kRight = 3 };

// Where the travelling group stands: the clock's three positions and the message's.
struct Group {
    ClockPlaces clock{10, 35, 11, 36, 12, 35};
    int msg_row = 13, msg_col = 30;

    bool at_limit(int direction) const {
        switch (direction) {
        case kUp: return clock.time_row <= 1;
        case kLeft: return msg_col <= 1;
        case kDown: return msg_row >= layout::kScreenRows;
        default: return msg_col >= 56;
        }
    }
    void step(int direction) {
        int dr = direction == kUp ? -1 : direction == kDown ? 1 : 0;
        int dc = direction == kLeft ? -1 : direction == kRight ? 1 : 0;
        clock.time_row += dr, clock.weekday_row += dr, clock.date_row += dr, msg_row += dr;
        clock.time_col += dc, clock.weekday_col += dc, clock.date_col += dc, msg_col += dc;
    }
};

}  // namespace

void FieldEditor::run_screen_blanker() {
    Ui& ui = ui_;
    ClockDisplay& clock = ui.clock;
    Screen& screen = ui.screen;
    IdleState& idle = ui.idle;

    const uint8_t saved_fg = ui.colors[config::scrn_oldinfo_for];
    const uint8_t saved_bg = ui.colors[config::scrn_oldinfo_bck];
    ui.colors[config::scrn_oldinfo_for] = 7;
    ui.colors[config::scrn_oldinfo_bck] = 0;
    const ClockPlaces saved_places = clock.places();
    const bool clock_shown = clock.clock_visible;
    int cursor_row = 1, cursor_col = 1;
    screen.get_cursor_pos(cursor_row, cursor_col);
    screen.hide_cursor();
    idle.blanker_running = true;
    idle.move_request = false;
    idle.move_seconds = 0;

    ui.windows.set_blank_style(ui.colors[config::help_shadow]);
    // Without a window (the stack is full) the blanker keeps the screen itself, so nothing is lost.
    constexpr layout::Box kScreen = layout::kFullScreen;
    const bool windowed =
        ui.windows.open_window("", 0, kScreen.top, kScreen.left, kScreen.bottom, kScreen.right, 0, 0, 0) == 0;
    std::optional<std::array<platform::ScreenCell, layout::kScreenRows * layout::kScreenCols>> saved_cells;
    if (!windowed) saved_cells = screen.video().cells();
    if (!windowed)
        screen.scroll_region(-1, layout::kScreenRows, kScreen.top, kScreen.left, kScreen.bottom, kScreen.right, 0);

    Group g;
    auto draw = [&] {
        clock.draw_clock_time();
        clock.draw_clock_date();
        screen.put_text(kBlankerMessage, g.msg_row, g.msg_col, 7, 0);
    };
    clock.place(g.clock);
    draw();

    for (;;) {
        if (ui.poll_input(std::max(1, clock.ms_until_tick()))) break;
        if (idle.move_request) {
            idle.move_request = false;
            {
                ClockHidden hidden(clock);
                int right = std::min(g.clock.time_col + kGroupWidth, layout::kScreenCols);
                ui.windows.wipe_region(Wipe::kRowsFromEdges, 0, {g.clock.time_row, g.msg_col, g.msg_row, right});
                for (int tries = 0; tries < 4 && g.at_limit(idle.direction); ++tries)
                    idle.direction = (idle.direction + 1) % 4;
                g.step(idle.direction);
                clock.place(g.clock);
            }
            draw();
        }
        if (clock.ten_second_flag) clock.refresh_clock();
    }
    ui.read_key(true);  // the mouse wakes the screen too; what woke it acts no further

    ui.colors[config::scrn_oldinfo_for] = saved_fg;
    ui.colors[config::scrn_oldinfo_bck] = saved_bg;
    clock.place(saved_places);
    clock.clock_visible = clock_shown;
    if (windowed) ui.windows.close_window();
    else screen.video().cells() = *saved_cells;
    screen.video().touch();
    ui.windows.set_standard_style();
    idle.blanker_running = false;
    idle.blank_request = false;
    idle.move_request = false;
    idle.reset_idle();
    clock.draw_clock_time();
    clock.draw_clock_date();
    screen.set_cursor_pos(cursor_row, cursor_col);
}

}  // namespace kelpo::toolkit
