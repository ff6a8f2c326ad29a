// The cascading user menu built from the init file's menu table, and the item help window.
#pragma once

#include <string>
#include <vector>

#include "config/user_menu.h"

namespace kelpo::toolkit {

class Ui;

class UserMenuRunner {
public:
    // One open menu of the cascade: its number, current item and the corner its window is at.
    struct Level {
        int menu, item, top, left;
    };

    UserMenuRunner(Ui& ui, const config::UserMenu& menu) : ui_(ui), menu_(menu) {}
    // The chosen item's command lines; false when the user left the menu. Esc out of the main
    // menu forgets the open path; a choice or 'q' keeps it for the next call.
    bool run_user_menu(std::vector<std::string>& commands);

    // The open path that the next call reopens; empty: it starts at the main menu.
    const std::vector<Level>& open_path() const { return path_; }
    // Makes the next call start at the main menu ($(CLOSE), $(RELOAD)).
    void forget_path() { path_.clear(); }

private:
    enum class Outcome { kChosen, kLeftAll, kLeftLevel };

    const config::Menu* menu_at(const Level& level) const;
    bool path_valid() const;
    // Opens the level's window (moved to fit the screen) and draws its items.
    void draw_level(Level& level, int depth);
    void draw_item(const Level& level, int index, bool current);
    void close_levels(size_t keep);
    std::string window_title(int depth) const;
    // The key a mouse event stands for in the level (Esc for a click outside its window, Enter
    // for a double click on an item, which a click selects); 0 for none.
    int mouse_key(Level& level, int count);

    Ui& ui_;
    const config::UserMenu& menu_;
    std::vector<Level> path_;     // kept between calls
    std::vector<bool> opened_;    // per drawn level: its window went onto the window stack
};

// The " Help " window with the item's help lines; returns when Esc is pressed.
void show_item_help(Ui& ui, const std::vector<std::string>& help_lines);

}  // namespace kelpo::toolkit
