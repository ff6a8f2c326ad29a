// The user menu: a cascade of 57-column pop-up menus over the init file's menu table, walked by
// item letters and the arrow keys, reopened along the same path after each chosen item.
#include "toolkit/user_menu_window.h"

#include <algorithm>

#include "platform/ascii.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"
#include "toolkit/ui.h"

namespace kelpo::toolkit {

using config::ColorSlot;

namespace {

constexpr int kMenuWidth = 57;     // columns c to c + 56
constexpr int kSelectWidth = 51;   // the selection bar over an item's title
constexpr int kMaxParentTitle = 44;  // so that " <title> Menu " stays inside the frame
constexpr int kMaxDepth = config::UserMenu::kMenus;  // keeps a cycle of sub-menus off the window stack's limit

// The key as the menu reads it: one byte, an extended key's scan code standing in for it.
int key_byte(int key) { return keys::is_extended(key) ? keys::scan_code(key) & 0xFF : key & 0xFF; }

}  // namespace

// Gives nullptr for a number outside the table. path_valid tests for that; draw_level and
// run_user_menu dereference the result at once, so they rely on path_ holding only checked levels.
const config::Menu* UserMenuRunner::menu_at(const Level& level) const {
    if (level.menu < 0 || level.menu >= config::UserMenu::kMenus) return nullptr;
    return &menu_.menus[static_cast<size_t>(level.menu)];
}

// The kept path still fits the table (a reload may have changed it underneath).
bool UserMenuRunner::path_valid() const {
    // Goes from the main menu down, so a level has passed its own checks before the next one uses
    // it to index the table. An empty path passes; run_user_menu handles that case itself.
    for (size_t d = 0; d < path_.size(); ++d) {
        const config::Menu* m = menu_at(path_[d]);
        if (!m || path_[d].item < 0 || path_[d].item >= m->item_count()) return false;
        if (d == 0 && path_[d].menu != 0) return false;
        if (d > 0) {
            const Level& up = path_[d - 1];
            if (menu_.menus[static_cast<size_t>(up.menu)].items[static_cast<size_t>(up.item)].submenu != path_[d].menu)
                return false;
        }
    }
    return true;
}

// The parent level's current item names the window: an item "Tools" opens " Tools Menu ". Trimming
// after the cut keeps a title that was cut at a blank from leaving a gap before "Menu".
std::string UserMenuRunner::window_title(int depth) const {
    if (depth == 0) return " Main Menu ";
    const Level& up = path_[static_cast<size_t>(depth - 1)];
    std::string parent = menu_.menus[static_cast<size_t>(up.menu)].items[static_cast<size_t>(up.item)].title;
    parent = trim_right(parent.substr(0, std::min<size_t>(parent.size(), kMaxParentTitle)));
    return " " + parent + " Menu ";
}

void UserMenuRunner::draw_item(const Level& level, int index, bool current) {
    const config::ColorScheme& colors = ui_.colors;
    const config::MenuItem& item = menu_.menus[static_cast<size_t>(level.menu)].items[static_cast<size_t>(index)];
    Screen& screen = ui_.screen;
    int row = level.top + 1 + index, col = level.left;
    int sel_fg = colors[ColorSlot::menu_select_for], sel_bg = colors[ColorSlot::menu_select_bck];
    int inside = colors[ColorSlot::menu_background];

    std::string title = item.title;
    title.resize(config::MenuItem::kTitleLength, ' ');
    // Item 0 is 'A', item 1 is 'B'; run_user_menu turns a typed letter back into an index by the
    // same rule.
    screen.put_text(std::string(1, static_cast<char>('A' + index)), row, col + 2, sel_fg, sel_bg);
    if (current) {
        title.resize(kSelectWidth, ' ');
        screen.put_text(title, row, col + 5, colors[ColorSlot::menu_item_for], colors[ColorSlot::menu_select_bar]);
        // Angle brackets mark an item that names a sub-menu, square ones an item that runs
        // commands.
        bool opens = item.submenu != 0;
        screen.put_text(opens ? "<" : "[", row, col + 1, sel_fg, sel_bg);
        screen.put_text(opens ? ">" : "]", row, col + 3, sel_fg, sel_bg);
    } else {
        // Back to the look of a freshly drawn item: the bar's two extra columns and the bracket
        // columns return to the window's inside.
        screen.put_text(title, row, col + 5, colors[ColorSlot::menu_item_for], colors[ColorSlot::menu_item_bck]);
        screen.put_text("  ", row, col + 5 + config::MenuItem::kTitleLength, 0, inside);
        screen.put_text(" ", row, col + 1, 0, inside);
        screen.put_text(" ", row, col + 3, 0, inside);
    }
}

void UserMenuRunner::draw_level(Level& level, int depth) {
    const config::ColorScheme& colors = ui_.colors;
    int items = menu_at(level)->item_count();
    // A window that would run past the last row or the right edge goes back to the standard
    // corner. The new corner is stored in the level, because mouse_key tests clicks against it and
    // the next sub-menu is placed relative to it.
    if (level.top + items + 1 > layout::kMenuLastRow) level.top = layout::kMenuTop;
    if (level.left + kMenuWidth - 1 >= layout::kScreenCols) level.left = layout::kMenuLeft;
    int rc = ui_.windows.open_window(window_title(depth), colors[ColorSlot::menu_title], level.top, level.left,
                                     level.top + items + 1, level.left + kMenuWidth - 1,
                                     colors[ColorSlot::menu_border_for], colors[ColorSlot::menu_border_bck],
                                     colors[ColorSlot::menu_background]);
    // One entry per drawn level, also when the window could not be opened, so that opened_ stays
    // in step with path_ and close_levels knows which levels own a window.
    opened_.push_back(rc == 0);
    for (int i = 0; i < items; ++i) draw_item(level, i, i == level.item);
}

// Closes from the innermost level outwards until keep levels are left. close_window names no
// window, so the menu's own windows must be the last ones opened when this runs.
void UserMenuRunner::close_levels(size_t keep) {
    while (opened_.size() > keep) {
        if (opened_.back()) ui_.windows.close_window();
        opened_.pop_back();
    }
}

// Selecting an item happens here, as a side effect; the returned key then goes through the same
// branches as a typed one.
int UserMenuRunner::mouse_key(Level& level, int count) {
    const platform::MouseEvent& e = ui_.mouse();
    using Kind = platform::MouseEvent::Kind;
    if (e.kind == Kind::kWheelUp) return keys::Up;
    if (e.kind == Kind::kWheelDown) return keys::Down;
    if (e.button != 0) return 0;
    int right = level.left + kMenuWidth - 1;
    // The frame counts as part of the window: with top 5 and 3 items, rows 5 to 9 are inside and a
    // click on row 4 or 10 is Esc.
    if (e.row < level.top || e.row > level.top + count + 1 || e.col < level.left || e.col > right) return keys::Esc;
    int index = e.row - level.top - 1;
    // The top frame row gives index -1 and the bottom one gives count; both are ignored, as are
    // the side columns.
    if (index < 0 || index >= count || e.col == level.left || e.col == right) return 0;
    if (index != level.item) {
        draw_item(level, level.item, false);
        level.item = index;
        draw_item(level, level.item, true);
    }
    return e.kind == Kind::kDoubleClick ? keys::Enter : 0;
}

bool UserMenuRunner::run_user_menu(std::vector<std::string>& commands) {
    commands.clear();
    ui_.screen.hide_cursor();
    // Must be set before the first draw_level, since the style is not passed to open_window;
    // finish puts the standard style back.
    WindowStyle style;  // standard characters, title on the left, growing
    style.shadow = 'y';
    style.shadow_side = 'l';
    style.shadow_color = ui_.colors[ColorSlot::menu_shadow];
    ui_.windows.set_window_style(style);

    // Every return goes through here, so no menu window or style is left behind. path_ is not
    // touched, which is what lets the next call reopen the cascade.
    auto finish = [&](bool chosen) {
        close_levels(0);
        ui_.windows.set_standard_style();
        return chosen;
    };

    if (!path_valid()) path_.clear();
    if (path_.empty()) {
        // An empty main menu has no item to select; leaving before the push keeps path_ empty.
        if (menu_.menus[0].item_count() == 0) return finish(false);
        path_.push_back({0, 0, layout::kMenuTop, layout::kMenuLeft});
    }
    opened_.clear();
    // Redraws the whole cascade from the main menu down, each level with its kept item selected.
    for (size_t d = 0; d < path_.size(); ++d) draw_level(path_[d], static_cast<int>(d));

    for (;;) {
        // Taken anew on each turn, because opening or leaving a sub-menu changes path_ and an
        // older reference could dangle.
        Level& level = path_.back();
        const config::Menu& menu = *menu_at(level);
        // At least 1 for any level on the path: path_valid, the main menu test and the sub-menu
        // test each rule out an empty menu. The modulo below depends on it.
        int count = menu.item_count();
        ui_.editor.wait_for_key();
        int key = ui_.read_key(true);
        if (key == keys::Mouse) {
            key = mouse_key(level, count);
            if (key == 0) continue;
        }
        int b = key_byte(key);

        int chosen = -1;
        if (b == keys::Enter) {
            chosen = level.item;
        } else if (b == keys::Esc) {
            // Closes just the innermost window, then drops its level, so that opened_ and path_
            // shrink together.
            close_levels(path_.size() - 1);
            path_.pop_back();
            if (path_.empty()) return finish(false);  // the next call starts at the main menu
            continue;
        } else if (b == 'q') {
            // Keeps the path. Only the small letter leaves; 'Q' goes on to the letter branch and
            // stands for index 16.
            return finish(false);
        } else if (b == keys::scan_code(keys::F1)) {
            show_item_help(ui_, menu.items[static_cast<size_t>(level.item)].help);
            continue;
        } else if (b == keys::scan_code(keys::Up) || b == keys::scan_code(keys::Down)) {
            draw_item(level, level.item, false);
            // Going up adds count - 1 instead of subtracting 1, so the sum is never negative: with
            // 5 items, up from 0 gives 4 % 5 = 4, and down from 4 gives 5 % 5 = 0.
            int step = b == keys::scan_code(keys::Up) ? count - 1 : 1;
            level.item = (level.item + step) % count;
            draw_item(level, level.item, true);
            continue;
        } else {
            // Either case works: 'c' becomes 'C' and gives index 2. Characters outside the menu's
            // letters are ignored.
            int index = platform::upper_ascii(b) - 'A';
            if (index < 0 || index >= count) continue;
            // The selection moves even though the item is chosen at once, because the kept path
            // and a sub-menu's title are both taken from level.item.
            if (index != level.item) {
                draw_item(level, level.item, false);
                level.item = index;
                draw_item(level, level.item, true);
            }
            chosen = index;
        }

        const config::MenuItem& item = menu.items[static_cast<size_t>(chosen)];
        int sub = item.submenu;
        // The range tests come before the table is indexed with sub. Menu 0 is the main menu and
        // cannot be a sub-menu. When a test fails, the item is treated as a command item and its
        // own lines are returned.
        bool opens = sub >= 1 && sub <= menu_.last_defined_menu && sub < config::UserMenu::kMenus &&
                     menu_.menus[static_cast<size_t>(sub)].item_count() > 0 &&
                     static_cast<int>(path_.size()) < kMaxDepth;
        if (opens) {
            // Built before the push, which may move the vector's storage and leave level dangling.
            // The new window sits two rows down and four columns right of its parent, until
            // draw_level moves it to fit.
            Level next{sub, 0, level.top + 2, level.left + 4};
            path_.push_back(next);
            draw_level(path_.back(), static_cast<int>(path_.size()) - 1);
            continue;
        }
        // level.item stays on the chosen item, so the next call opens with the selection there.
        commands = item.commands;
        return finish(true);
    }
}

void show_item_help(Ui& ui, const std::vector<std::string>& help_lines) {
    if (help_lines.empty()) return;
    const config::ColorScheme& colors = ui.colors;
    int lines = std::min<int>(static_cast<int>(help_lines.size()), config::MenuItem::kMaxLines);
    constexpr int top = layout::kMenuHelpTop, left = layout::kMenuHelpLeft, right = layout::kScreenCols;
    int bottom = lines + 5;
    int rc = ui.windows.open_window(" Help ", colors[ColorSlot::help_title_for], top, left, bottom, right,
                                    colors[ColorSlot::help_border_for], colors[ColorSlot::help_border_bck],
                                    colors[ColorSlot::help_background]);
    // Written over the bottom frame row, so it has to follow open_window.
    ui.screen.put_text(" hit <ESC> to exit ", bottom, left + 3, colors[ColorSlot::help_title_for],
                       colors[ColorSlot::help_border_bck]);
    // Columns 6 to 79: a full 75-character line would cover the right frame.
    for (int i = 0; i < lines; ++i)
        ui.screen.put_text(std::string_view(help_lines[static_cast<size_t>(i)]).substr(0, 74), top + 1 + i, left + 2,
                           colors[ColorSlot::help_item], colors[ColorSlot::help_background]);
    // Other keys are read and dropped; read_key is called without take_mouse, so a click counts
    // only if it hits a key-bar label.
    for (;;) {
        ui.editor.wait_for_key();
        if (ui.read_key() == keys::Esc) break;
    }
    // If the window was not opened, closing one here would take away the menu window beneath.
    if (rc == 0) ui.windows.close_window();
}

}  // namespace kelpo::toolkit
