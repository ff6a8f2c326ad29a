// Formatting and name-matching routines shared by many parts: thousands separators, scaled
// figures, the 8.3 wildcard match, path joining and small string helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelpo::toolkit {

// width characters: blanks, then the digits with ',' before every group of three from the right.
std::string format_thousands(int width, std::string_view digits);
// value (with thousands separators when asked) right-aligned in width columns; when it does not
// fit, the smallest unit in which it fits, to the nearest whole unit: K, M, G, T (powers of 1024;
// P and E for the largest 64-bit values), e.g. "1,234M" in 6 columns. It never exceeds width;
// a field too narrow for any unit is filled with '*'. width 0 or less: no padding, no scaling.
std::string format_figure(uint64_t value, int width, bool thousands = true);
// 0 when the 8.3 name matches the mask, 1 otherwise (case matters). Both are brought to the form
// "NAME    .EXT"; '?' matches one character or the blank after a shorter part, '*' turns itself
// and the blanks after it into '?'. Parts longer than 8 or 3 characters are cut.
int match_wildcard(std::string_view name, std::string_view mask);
// directory and name with one '\' between them unless the directory is empty or ends in '\' or
// ':'; trailing blanks of both and a leading '\' of the name are dropped; an empty name gives the
// directory alone.
std::string join_path(std::string_view directory, std::string_view name);

std::string trim_right(std::string_view s);      // trailing blanks removed
std::string trim_left(std::string_view s);       // leading blanks removed
std::string squeeze_blanks(std::string_view s);  // every blank removed
std::string pad_right(std::string_view s, size_t width);  // cut or blank-padded to width

}  // namespace kelpo::toolkit
