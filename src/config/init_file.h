// KELPO.INI: colour slots, the user-menu table, snow and blank_time; and the search for the
// program's support files along the current directory, INIT, PATH, the user's configuration
// directory and the installed data directory.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "config/color_scheme.h"
#include "config/user_menu.h"

namespace kelpo::config {

// Codes of the keys that are not colour slots.
enum InitKeyCode : int { kKeyMenu = 60, kKeySnow = 70, kKeyBlankTime = 71 };

// The three-digit code in front of a key ("071blank_time=" -> 71).
constexpr int init_key_code(std::string_view key) {
    return (key[0] - '0') * 100 + (key[1] - '0') * 10 + (key[2] - '0');
}

// Every key the init file knows, in the order they are tried: the colour slots of kColorSlots,
// then the menu and the two screen options.
inline constexpr int kInitKeyCount = kColorSlotCount + 3;
constexpr std::array<std::string_view, kInitKeyCount> make_init_keys() {
    std::array<std::string_view, kInitKeyCount> keys{};
    for (int i = 0; i < kColorSlotCount; ++i) keys[static_cast<size_t>(i)] = kColorSlots[static_cast<size_t>(i)].key;
    keys[kColorSlotCount] = "060menu=";
    keys[kColorSlotCount + 1] = "070snow=";
    keys[kColorSlotCount + 2] = "071blank_time=";
    return keys;
}
inline constexpr std::array<std::string_view, kInitKeyCount> kInitKeys = make_init_keys();

constexpr bool init_keys_well_formed() {
    for (int i = 0; i < kInitKeyCount; ++i) {
        std::string_view k = kInitKeys[static_cast<size_t>(i)];
        if (k.size() < 5 || k.back() != '=') return false;
        if (i < kColorSlotCount && init_key_code(k) != i) return false;  // slot = code
        if (i > 0 && init_key_code(k) <= init_key_code(kInitKeys[static_cast<size_t>(i - 1)])) return false;
    }
    return init_key_code(kInitKeys[kColorSlotCount]) == kKeyMenu &&
           init_key_code(kInitKeys[kColorSlotCount + 1]) == kKeySnow &&
           init_key_code(kInitKeys[kColorSlotCount + 2]) == kKeyBlankTime;
}
static_assert(init_keys_well_formed());

// Where read_init_file puts what it reads; a null member is not touched.
struct InitSettings {
    ColorScheme* colors;
    bool* snow;
    int* blank_time;
    UserMenu* menu;
};

// 0 and the full host path when found, -1 and an empty path otherwise. The places are tried in
// this order: the current directory, the directories of INIT, then of PATH (PATH-style lists,
// ':' or ';' between entries, relative entries below current_dir), then the user's
// configuration directory "<xdg_config_home>/kelpo" (when xdg_config_home is absolute, else
// "<home>/.config/kelpo" when home is absolute), then data_dir (when absolute). The callers
// pass the values of the environment and the installed data directory; an empty one is skipped.
int locate_support_file(std::string_view file_name, std::string& out_path, std::string_view current_dir,
                        std::string_view init_env, std::string_view path_env,
                        std::string_view xdg_config_home = {}, std::string_view home = {},
                        std::string_view data_dir = {});

// 0 after reading; -1 when the file cannot be opened (nothing changes).
int read_init_file(const std::string& path, const InitSettings& settings);

}  // namespace kelpo::config
