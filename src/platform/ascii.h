// ASCII upper- and lower-casing: DOS names, drive letters, commands and typed answers fold only a-z, whatever
// the terminal's locale says about other bytes.
#pragma once

#include <string>
#include <string_view>

namespace kelpo::platform {

constexpr char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// A key code or a byte widened to int: codes outside a-z (function keys among them) stay as they are.
constexpr int upper_ascii(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

inline std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper_ascii(c);
    return out;
}

constexpr char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower_ascii(c);
    return out;
}

}  // namespace kelpo::platform
