// Thousands separators and scaled figures, the 8.3 wildcard match, path joining and the small
// string helpers that the panes, the prompts and the commands share.
#include "toolkit/text.h"

#include <array>

namespace kelpo::toolkit {

namespace {

std::string with_commas(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string right_aligned(std::string s, int width) {
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

// One half of the fixed 8.3 form: the text blank-padded (or cut) to width characters.
std::string fixed_part(std::string_view s, size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// "NAME    .EXT": the part before the first '.' in 8 columns, then '.' and the rest in 3.
// Parts longer than their columns are cut, as the DOS name form does.
std::string fixed_form(std::string_view text) {
    size_t dot = text.find('.');
    std::string base = fixed_part(text.substr(0, dot), 8);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return base + '.' + fixed_part(ext, 3);
}

}  // namespace

std::string format_thousands(int width, std::string_view digits) {
    return right_aligned(with_commas(digits), width);
}

// Units after bytes; P and E only serve 64-bit values too large for a field even in T.
constexpr std::array<char, 6> kFigureUnits = {'K', 'M', 'G', 'T', 'P', 'E'};

std::string format_figure(uint64_t value, int width, bool thousands) {
    auto render = [thousands](uint64_t v) {
        std::string digits = std::to_string(v);
        return thousands ? with_commas(digits) : digits;
    };
    std::string s = render(value);
    if (width <= 0 || static_cast<int>(s.size()) <= width) return right_aligned(s, width);
    // Too wide: the smallest unit in which the figure fits, to the nearest whole unit ("1,234M").
    uint64_t divisor = 1;
    for (char unit : kFigureUnits) {
        divisor *= 1024;
        uint64_t scaled = value / divisor + (value % divisor >= divisor / 2 ? 1 : 0);
        std::string t = render(scaled) + unit;
        if (static_cast<int>(t.size()) <= width) return right_aligned(t, width);
    }
    return std::string(static_cast<size_t>(width), '*');  // a field of one or two columns
}

int match_wildcard(std::string_view name, std::string_view mask) {
    std::string n = fixed_form(name);
    std::string m = fixed_form(mask);
    // A '*' and the blanks after it up to the next '.' match anything.
    bool star = false;
    for (char& c : m) {
        if (c == '.') star = false;
        else if (c == '*') star = true, c = '?';
        else if (star && c == ' ') c = '?';
    }
    for (char& c : m)
        if (c == ' ') c = '+';
    for (char& c : n)
        if (c == ' ') c = '+';
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] == '?') n[i] = '?';
    return n == m ? 0 : 1;
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string dir = trim_right(directory);
    std::string nm = trim_right(name);
    if (!nm.empty() && nm.front() == '\\') nm.erase(0, 1);
    if (nm.empty()) return dir;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
    return dir + nm;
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

std::string pad_right(std::string_view s, size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

}  // namespace kelpo::toolkit
