// The cascading user menu: keys, choices, the open path kept between calls, the cells of the
// items and the item help window.
#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"
#include "toolkit/user_menu_window.h"

using namespace kelpo;
using toolkit::make_attribute;

namespace {

class UserMenuTest : public ::testing::Test {
protected:
    platform::TestClock clock;
    platform::HeadlessConsole console{&clock};
    toolkit::Ui ui{console, clock};
    config::UserMenu table;
    toolkit::UserMenuRunner runner{ui, table};
    std::vector<std::string> commands;

    // Items named "<menu>.<index>", each with one command of the same text; submenus by index.
    void define(int m, int items, std::vector<std::pair<int, int>> submenus = {}) {
        config::Menu& menu = table.menus[static_cast<size_t>(m)];
        for (int i = 0; i < items; ++i) {
            config::MenuItem& it = menu.items[static_cast<size_t>(i)];
            std::string name = std::to_string(m) + "." + std::to_string(i);
            it.title = name;
            it.title.resize(config::MenuItem::kTitleLength, ' ');
            it.commands = {name};
            it.submenu = 0;
        }
        for (auto [index, sub] : submenus) {
            menu.items[static_cast<size_t>(index)].submenu = sub;
            menu.items[static_cast<size_t>(index)].commands.clear();
        }
        menu.last_item = items - 1;
        table.last_defined_menu = std::max(table.last_defined_menu, m);
    }
    bool run(std::initializer_list<int> keys) {
        console.push_keys(keys);
        bool chosen = runner.run_user_menu(commands);
        EXPECT_TRUE(console.script_empty());
        return chosen;
    }
    // Runs until the keys are used up and the menu waits for more; the screen stays as drawn.
    void run_until_waiting(std::initializer_list<int> keys) {
        console.push_keys(keys);
        EXPECT_THROW(runner.run_user_menu(commands), platform::ScriptExhausted);
    }
    std::vector<std::pair<int, int>> path() {
        std::vector<std::pair<int, int>> out;
        for (const auto& l : runner.open_path()) out.emplace_back(l.menu, l.item);
        return out;
    }
    using Path = std::vector<std::pair<int, int>>;
    platform::ScreenCell cell(int row, int col) { return console.video().at(row, col); }
    std::string text(int row, int col, int len) { return console.video().text_at(row, col, len); }
};

}  // namespace

TEST_F(UserMenuTest, KeysOfTheMainMenu) {
    define(0, 10);
    struct Case {
        std::vector<int> keys;
        const char* chosen;  // nullptr: left without a choice
    } cases[] = {
        {{keys::Enter}, "0.0"},
        {{'h'}, "0.7"},                          // a letter chooses at once
        {{'H', keys::Enter}, "0.9"},             // 'H' is Up: from the first item to the last
        {{keys::Up, keys::Enter}, "0.9"},
        {{keys::Down, keys::Down, 'P', keys::Enter}, "0.3"},  // 'P' is Down
        {{keys::PgUp}, "0.8"},                   // scan code 73 is 'I'
        {{'z', '1', keys::Tab, keys::Enter}, "0.0"},  // no such item: nothing happens
        {{'c'}, "0.2"},
        {{'q'}, nullptr},
        {{keys::Esc}, nullptr},
    };
    for (const Case& c : cases) {
        runner.forget_path();
        for (int k : c.keys) console.push_key(k);
        bool chosen = runner.run_user_menu(commands);
        EXPECT_TRUE(console.script_empty());
        ASSERT_EQ(chosen, c.chosen != nullptr) << c.keys.front();
        if (c.chosen) {
            EXPECT_EQ(commands, std::vector<std::string>{c.chosen}) << c.keys.front();
        }
    }
}

TEST_F(UserMenuTest, DownFromTheLastItemWrapsToTheFirst) {
    define(0, 3);
    EXPECT_TRUE(run({keys::Down, keys::Down, keys::Down, keys::Enter}));
    EXPECT_EQ(commands, std::vector<std::string>{"0.0"});
}

TEST_F(UserMenuTest, PgUpInAShortMenuDoesNothing) {
    define(0, 8);
    EXPECT_TRUE(run({keys::PgUp, keys::Enter}));
    EXPECT_EQ(commands, std::vector<std::string>{"0.0"});
}

TEST_F(UserMenuTest, ChoosingAndLeavingKeepOrForgetThePath) {
    define(0, 3, {{1, 1}});
    define(1, 4);

    EXPECT_TRUE(run({keys::Down, keys::Enter, keys::Down, keys::Enter}));
    EXPECT_EQ(commands, std::vector<std::string>{"1.1"});
    EXPECT_EQ(path(), (Path{{0, 1}, {1, 1}}));

    // The next call reopens the cascade where it was.
    EXPECT_TRUE(run({keys::Enter}));
    EXPECT_EQ(commands, std::vector<std::string>{"1.1"});

    // 'q' leaves everything but keeps the path.
    EXPECT_FALSE(run({keys::Down, 'q'}));
    EXPECT_EQ(path(), (Path{{0, 1}, {1, 2}}));

    // Esc at level 2 goes back to the main menu only.
    EXPECT_TRUE(run({keys::Esc, keys::Down, keys::Enter}));
    EXPECT_EQ(commands, std::vector<std::string>{"0.2"});
    EXPECT_EQ(path(), (Path{{0, 2}}));

    // Esc out of the main menu forgets the path: the next call starts at its first item.
    EXPECT_FALSE(run({keys::Esc}));
    EXPECT_TRUE(runner.open_path().empty());
    EXPECT_TRUE(run({keys::Enter}));
    EXPECT_EQ(commands, std::vector<std::string>{"0.0"});
}

TEST_F(UserMenuTest, SubMenusThatCannotOpenEndTheMenuWithTheItem) {
    define(0, 3, {{0, 5}, {1, 2}});
    define(2, 0);  // no items
    table.menus[0].items[1].commands = {"empty menu item"};
    define(3, 1);  // menu 5 lies above the last defined menu 3

    EXPECT_TRUE(run({'a'}));
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(path(), (Path{{0, 0}}));
    EXPECT_TRUE(run({'b'}));
    EXPECT_EQ(commands, std::vector<std::string>{"empty menu item"});
}

TEST_F(UserMenuTest, WindowsMoveToFitTheScreen) {
    define(0, 1, {{0, 1}});
    define(1, 1, {{0, 2}});
    define(2, 18);
    EXPECT_TRUE(run({keys::Enter, keys::Enter, 'r'}));
    EXPECT_EQ(commands, std::vector<std::string>{"2.17"});
    const auto& p = runner.open_path();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].top, 4);
    EXPECT_EQ(p[0].left, 5);
    EXPECT_EQ(p[1].top, 6);
    EXPECT_EQ(p[1].left, 9);
    EXPECT_EQ(p[2].top, 4);  // row 8 + 18 items + 1 would pass row 24
    EXPECT_EQ(p[2].left, 13);

    // Each level five columns further right would reach column 80 at the sixth: back to 5.
    config::UserMenu deep;
    for (int m = 0; m < 6; ++m) {
        deep.menus[static_cast<size_t>(m)].last_item = 0;
        deep.menus[static_cast<size_t>(m)].items[0].submenu = m + 1 < 6 ? m + 1 : 0;
        deep.menus[static_cast<size_t>(m)].items[0].title = std::string(49, 'x');
    }
    deep.last_defined_menu = 5;
    toolkit::UserMenuRunner deep_runner(ui, deep);
    console.push_keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter, 'q'});
    EXPECT_FALSE(deep_runner.run_user_menu(commands));
    ASSERT_EQ(deep_runner.open_path().size(), 6u);
    EXPECT_EQ(deep_runner.open_path()[4].left, 21);
    EXPECT_EQ(deep_runner.open_path()[5].left, 5);
}

TEST_F(UserMenuTest, ItemsAndTheSelectionAreDrawnInTheMenuColours) {
    define(0, 3, {{2, 1}});
    define(1, 1);
    run_until_waiting({});
    const uint8_t letter = make_attribute(9, 3), bar = make_attribute(15, 1), item = make_attribute(15, 3);
    // Window at rows 4-8, columns 5-61: items on rows 5-7.
    EXPECT_EQ(cell(5, 7), (platform::ScreenCell{'A', letter}));
    EXPECT_EQ(cell(7, 7), (platform::ScreenCell{'C', letter}));
    EXPECT_EQ(cell(5, 6), (platform::ScreenCell{'[', letter}));
    EXPECT_EQ(cell(5, 8), (platform::ScreenCell{']', letter}));
    EXPECT_EQ(text(5, 10, 3), "0.0");
    for (int col = 10; col <= 60; ++col) EXPECT_EQ(cell(5, col).attr, bar) << col;
    EXPECT_EQ(cell(6, 10), (platform::ScreenCell{'0', item}));
    EXPECT_EQ(cell(6, 58).attr, item);
    EXPECT_EQ(console.video().cursor_row, platform::kHiddenCursorRow);

    // Two Down keys: the first item goes back to plain, the sub-menu item shows < >.
    toolkit::UserMenuRunner again(ui, table);
    console.push_keys({keys::Down, keys::Down});
    EXPECT_THROW(again.run_user_menu(commands), platform::ScriptExhausted);
    EXPECT_EQ(cell(7, 6), (platform::ScreenCell{'<', letter}));
    EXPECT_EQ(cell(7, 8), (platform::ScreenCell{'>', letter}));
    EXPECT_EQ(cell(7, 10).attr, bar);
    EXPECT_EQ(cell(5, 6).ch, ' ');
    EXPECT_EQ(cell(5, 8).ch, ' ');
    EXPECT_EQ(cell(5, 10).attr, item);
    EXPECT_EQ(cell(6, 10).attr, item);
    EXPECT_NE(cell(5, 59).attr, bar);
}

TEST_F(UserMenuTest, HelpKeyShowsTheItemsHelpUntilEsc) {
    define(0, 2);
    table.menus[0].items[0].help = {"First help line", std::string(75, 'w')};
    run_until_waiting({keys::F1, 'x', keys::Enter});  // only Esc leaves the help
    const uint8_t help_text = make_attribute(15, 2);
    EXPECT_EQ(text(5, 6, 15), "First help line");
    EXPECT_EQ(cell(5, 6).attr, help_text);
    EXPECT_EQ(text(6, 6, 74), std::string(74, 'w'));
    EXPECT_NE(cell(6, 80).ch, 'w');  // the right frame column stays free
    EXPECT_EQ(text(7, 7, 19), " hit <ESC> to exit ");
    EXPECT_EQ(cell(7, 7).attr, make_attribute(14, 2));

    // ';' is the help key too; Esc closes the help and the menu goes on.
    toolkit::UserMenuRunner fresh(ui, table);
    console.push_keys({';', keys::Esc, keys::Enter});
    EXPECT_TRUE(fresh.run_user_menu(commands));
    EXPECT_EQ(commands, std::vector<std::string>{"0.0"});
}

TEST_F(UserMenuTest, HelpKeyOnAnItemWithoutHelpDoesNothing) {
    define(0, 2);
    EXPECT_TRUE(run({keys::F1, keys::Down, keys::Enter}));
    EXPECT_EQ(commands, std::vector<std::string>{"0.1"});
}

TEST_F(UserMenuTest, AnEmptyMainMenuOpensNothing) {
    define(3, 2);
    EXPECT_FALSE(runner.run_user_menu(commands));  // reads no key
    EXPECT_TRUE(runner.open_path().empty());
}

TEST_F(UserMenuTest, AKeptPathThatNoLongerFitsTheTableStartsAgainAtTheMainMenu) {
    define(0, 2, {{1, 1}});
    define(1, 3);
    EXPECT_FALSE(run({'b', keys::Down, keys::Down, 'q'}));
    EXPECT_EQ(path(), (Path{{0, 1}, {1, 2}}));
    table.clear();
    define(0, 2);
    define(1, 1);
    EXPECT_TRUE(run({keys::Enter}));
    EXPECT_EQ(commands, std::vector<std::string>{"0.0"});
}
