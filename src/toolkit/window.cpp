// Placeholder bodies; the window stack is being written.
#include "toolkit/window.h"

namespace kelpo::toolkit {

void WindowStack::set_startup_style() { style_ = WindowStyle{}; }
void WindowStack::set_standard_style() { style_ = WindowStyle{}; style_.shadow = 'n'; }
void WindowStack::set_shadow_style(int shadow_color) { style_ = WindowStyle{}; style_.shadow_color = shadow_color; }
void WindowStack::set_blank_style(int shadow_color) { style_ = WindowStyle{}; style_.shadow_color = shadow_color; }
int WindowStack::open_window(std::string_view, int, int, int, int, int, int, int, int) { return 1; }
void WindowStack::close_window() {}
void WindowStack::wipe_region(int, int, int, int, int, int, int) {}
int message_box(Ui&, std::string_view, std::string_view, int) { return 1; }

}  // namespace kelpo::toolkit
