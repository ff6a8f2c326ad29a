// The 50 colour slots of the screen, indexed by their init-file key numbers, with their
// built-in defaults and the colour names the init file accepts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelpo::config {

// The values run without gaps from 0, so kColorSlotCount is the number of slots and each value is
// also the index into kColorSlots and ColorScheme::slot. A slot put in the middle would shift
// every later one away from its init-file code. The init-file reader takes any key code below
// kColorSlotCount as a colour and handles its other keys after that test.
enum ColorSlot : int {
    scrn_background = 0, scrn_border_for, scrn_border_bck, scrn_copy_for, scrn_copy_bck,
    scrn_ver_for, scrn_ver_bck, scrn_high_for, scrn_high_bck, scrn_heading_for,
    scrn_heading_bck, scrn_newinfo_for, scrn_newinfo_bck, scrn_oldinfo_for, scrn_oldinfo_bck,
    error_for, error_bck, windo_border_for, windo_border_bck, windo_title,
    windo_background, windo_heading_for, windo_heading_bck, windo_newinfo_for, windo_newinfo_bck,
    windo_oldinfo_for, windo_oldinfo_bck, windo_shadow, help_border_for, help_border_bck,
    help_title_for, help_background, help_select_bar, help_item, help_selected,
    help_shadow, fun_for, fun_bck, fun_select_for, fun_select_bck,
    menu_border_for, menu_border_bck, menu_title, menu_background, menu_select_for,
    menu_select_bck, menu_select_bar, menu_item_for, menu_item_bck, menu_shadow,
    kColorSlotCount
};

// The key ends in '=' because the reader cuts a line's key just after that sign before comparing.
// default_color is an index into kColorNames, so it must stay within 0 to 15.
struct ColorSlotInfo {
    std::string_view key;  // as written in the init file, with its three-digit code
    uint8_t default_color;
};

// Rows are matched to ColorSlot by position alone; the digits in the key are text and do not place
// the row. Row 19, "019windo_title=", is slot windo_title with default 14, yellow.
inline constexpr std::array<ColorSlotInfo, kColorSlotCount> kColorSlots = {{
    {"000scrn_background=", 1},   {"001scrn_border_for=", 10}, {"002scrn_border_bck=", 1},
    {"003scrn_copy_for=", 6},     {"004scrn_copy_bck=", 1},    {"005scrn_ver_for=", 4},
    {"006scrn_ver_bck=", 1},      {"007scrn_high_for=", 14},   {"008scrn_high_bck=", 1},
    {"009scrn_heading_for=", 7},  {"010scrn_heading_bck=", 1}, {"011scrn_newinfo_for=", 10},
    {"012scrn_newinfo_bck=", 1},  {"013scrn_oldinfo_for=", 15}, {"014scrn_oldinfo_bck=", 1},
    {"015error_for=", 0},         {"016error_bck=", 4},        {"017windo_border_for=", 1},
    {"018windo_border_bck=", 0},  {"019windo_title=", 14},     {"020windo_background=", 0},
    {"021windo_heading_for=", 7}, {"022windo_heading_bck=", 0}, {"023windo_newinfo_for=", 2},
    {"024windo_newinfo_bck=", 0}, {"025windo_oldinfo_for=", 6}, {"026windo_oldinfo_bck=", 0},
    {"027windo_shadow=", 0},      {"028help_border_for=", 4},  {"029help_border_bck=", 2},
    {"030help_title_for=", 14},   {"031help_background=", 2},  {"032help_select_bar=", 3},
    {"033help_item=", 15},        {"034help_selected=", 4},    {"035help_shadow=", 0},
    {"036fun_for=", 0},           {"037fun_bck=", 7},          {"038fun_select_for=", 0},
    {"039fun_select_bck=", 4},    {"040menu_border_for=", 12}, {"041menu_border_bck=", 3},
    {"042menu_title=", 14},       {"043menu_background=", 3},  {"044menu_select_for=", 9},
    {"045menu_select_bck=", 3},   {"046menu_select_bar=", 1},  {"047menu_item_for=", 15},
    {"048menu_item_bck=", 3},     {"049menu_shadow=", 0},
}};
// The array takes its length from kColorSlotCount, so this fails when a slot is added to or
// removed from the enum. It does not count the rows: with too few, the last entries would have an
// empty key and colour 0.
static_assert(kColorSlots.size() == 50);

// Colour names in PC order: the index is the colour number.
inline constexpr std::array<std::string_view, 16> kColorNames = {
    "black", "blue",     "green",     "cyan",      "red",      "magenta",      "brown",  "lightgray",
    "darkgray", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"};

// The colour number of a name, or -1 (names are exact and lower case).
int color_number(std::string_view name);

// Starts out complete, with the built-in defaults, so a slot that the init file leaves out, or
// gives an unknown colour name, keeps the value it had.
struct ColorScheme {
    std::array<uint8_t, kColorSlotCount> slot;
    ColorScheme() { reset(); }
    void reset() {
        for (int i = 0; i < kColorSlotCount; ++i) slot[static_cast<size_t>(i)] = kColorSlots[static_cast<size_t>(i)].default_color;
    }
    // Neither operator checks its index, which must lie from 0 to kColorSlotCount - 1. The
    // init-file reader makes sure of that before it writes through the non-const one.
    uint8_t operator[](int i) const { return slot[static_cast<size_t>(i)]; }
    uint8_t& operator[](int i) { return slot[static_cast<size_t>(i)]; }
};

}  // namespace kelpo::config
