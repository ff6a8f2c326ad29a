// The texts of an engine's result codes, one table an engine, and the check that the table has
// an entry for every code: a code meant to show only its number has one as well.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace kelpo::actions {

struct ResultText {
    int code;
    const char* text;  // kNumberedUnknown: "Unknown error = " and the code
};
inline constexpr const char* kNumberedUnknown = nullptr;

template <size_t N>
constexpr bool has_text(const std::array<ResultText, N>& table, int code) {
    for (const ResultText& t : table)
        if (t.code == code) return true;
    return false;
}

// Whether the table has an entry for each code from first to last and for each of also.
template <size_t N>
constexpr bool covers(const std::array<ResultText, N>& table, int first, int last, std::initializer_list<int> also) {
    for (int code = first; code <= last; ++code)
        if (!has_text(table, code)) return false;
    for (int code : also)
        if (!has_text(table, code)) return false;
    return true;
}

template <size_t N>
std::string result_text(const std::array<ResultText, N>& table, int code) {
    for (const ResultText& t : table)
        if (t.code == code && t.text != kNumberedUnknown) return t.text;
    return "Unknown error = " + std::to_string(code);
}

}  // namespace kelpo::actions
