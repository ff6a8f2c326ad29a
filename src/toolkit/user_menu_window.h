// The cascading user menu built from the init file's menu table, and the item help window.
#pragma once

#include <string>
#include <vector>

#include "config/user_menu.h"

namespace kelpo::toolkit {

class Ui;

class UserMenuRunner {
public:
    UserMenuRunner(Ui& ui, const config::UserMenu& menu) : ui_(ui), menu_(menu) {}
    // The chosen item's command lines; false when the user left the menu.
    bool run_user_menu(std::vector<std::string>& commands);

private:
    struct Level {
        int menu, item, top, left;
    };
    Ui& ui_;
    const config::UserMenu& menu_;
    std::vector<Level> path_;  // kept between calls
};

void show_item_help(Ui& ui, const std::vector<std::string>& help_lines);

}  // namespace kelpo::toolkit
