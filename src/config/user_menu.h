// The user-menu table that the init file's "060menu=" lines build: 40 menus of up to 20 items.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kelpo::config {

struct MenuItem {
    static constexpr int kTitleLength = 49;
    static constexpr int kMaxLines = 20;
    static constexpr int kLineLength = 75;
    int submenu = 0;           // 0: the item carries commands; else the menu it opens
    std::string title;         // exactly 49 characters
    std::vector<std::string> help;      // up to 20 lines of up to 75 characters
    std::vector<std::string> commands;  // up to 20 lines of up to 75 characters
};

struct Menu {
    std::array<MenuItem, 20> items;
    int last_item = -1;  // index of the last item; -1 when the menu has none
    int item_count() const { return last_item + 1; }
};

struct UserMenu {
    static constexpr int kMenus = 40;
    static constexpr int kItems = 20;
    std::array<Menu, kMenus> menus;
    int last_defined_menu = -1;  // menu number of the last 'd' line; higher sub-menu numbers open nothing
    void clear() { *this = UserMenu{}; }
    bool empty() const {
        for (const Menu& m : menus)
            if (m.item_count() > 0) return false;
        return true;
    }
};

}  // namespace kelpo::config
