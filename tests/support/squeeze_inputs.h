// Inputs that the squeeze tests share.
#pragma once

#include <cstdint>
#include <string>

namespace kelpo::testing {

// Symbol counts that grow like a Fibonacci series (with the end of file's 1: 1, 1, 2, 3, 5, ...
// 10,946; 28,655 bytes in all, so no count is scaled at first): the tree is one chain 20 deep,
// so the weights must be scaled down. Laid out with no two equal bytes side by side, so that no
// run is coded.
inline std::string fibonacci_input() {
    std::string sorted;
    uint64_t a = 1, b = 2;
    for (int sym = 0; sym < 20; ++sym) {
        sorted.insert(0, static_cast<size_t>(a), static_cast<char>('A' + sym));  // largest first
        uint64_t c = a + b;
        a = b;
        b = c;
    }
    std::string s(sorted.size(), '\0');
    size_t at = 0;
    for (size_t i = 0; i < s.size(); i += 2) s[i] = sorted[at++];
    for (size_t i = 1; i < s.size(); i += 2) s[i] = sorted[at++];
    return s;
}

}  // namespace kelpo::testing
