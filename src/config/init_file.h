// KELPO.INI: colour slots, the user-menu table, snow and blank_time; and the search for the
// program's support files along the current directory, INIT and PATH.
#pragma once

#include <string>
#include <string_view>

#include "config/color_scheme.h"
#include "config/user_menu.h"

namespace kelpo::config {

struct InitSettings {
    ColorScheme* colors;
    bool* snow;
    int* blank_time;
    UserMenu* menu;
};

// 0 and the full host path when found in the current directory, then INIT, then PATH; -1 and an
// empty path otherwise. current_dir, init and path are the places to search (PATH-style lists).
int locate_support_file(std::string_view file_name, std::string& out_path, std::string_view current_dir,
                        std::string_view init_env, std::string_view path_env);

// 0 after reading; -1 when the file cannot be opened (nothing changes).
int read_init_file(const std::string& path, const InitSettings& settings);

}  // namespace kelpo::config
