// Placeholder bodies; the clock is being written.
#include "toolkit/clock_display.h"

namespace kelpo::toolkit {

void ClockDisplay::start() {}
void ClockDisplay::run_due_ticks() {}
int ClockDisplay::ms_until_tick() const { return 1000; }
void ClockDisplay::clock_tick() {}
void ClockDisplay::draw_clock_time() {}
void ClockDisplay::draw_clock_date() {}
void ClockDisplay::refresh_clock() {}
std::string time_string(Ui&) { return "00:00:00"; }
std::string date_string(Ui&) { return "01/01/80"; }

}  // namespace kelpo::toolkit
