// Placeholder; the user menu is being written.
#include "toolkit/user_menu_window.h"

namespace kelpo::toolkit {

bool UserMenuRunner::run_user_menu(std::vector<std::string>&) { return false; }
void show_item_help(Ui&, const std::vector<std::string>&) {}

}  // namespace kelpo::toolkit
