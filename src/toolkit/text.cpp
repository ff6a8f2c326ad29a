// Placeholder bodies for the routines being written; the small string helpers are final.
#include "toolkit/text.h"

namespace kelpo::toolkit {

std::string format_thousands(int width, std::string_view digits) {
    std::string s(digits);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}
std::string format_figure(uint64_t value, int width, bool) { return format_thousands(width, std::to_string(value)); }
int match_wildcard(std::string_view, std::string_view) { return 0; }
std::string join_path(std::string_view directory, std::string_view name) {
    return std::string(directory) + "\\" + std::string(name);
}

std::string trim_right(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string trim_left(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::string(s.substr(i));
}

std::string squeeze_blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

std::string to_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string pad_right(std::string_view s, size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace kelpo::toolkit
