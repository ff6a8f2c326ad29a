// Inputs that the squeeze tests share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The 16-bit sum of the bytes, as the squeezed header stores it.
inline uint16_t byte_checksum(std::string_view bytes) {
    uint16_t sum = 0;
    for (unsigned char c : bytes) sum = static_cast<uint16_t>(sum + c);
    return sum;
}

// A squeezed file written by hand: the header with the checksum, the node table (the children
// for bit 0 and bit 1 of each node, leaves as -(symbol + 1)) and the data bits, given as '0' and
// '1' in the order they are read, packed from the lowest bit of each byte up.
inline std::string hand_squeezed(uint16_t checksum, const std::vector<std::pair<int, int>>& nodes,
                                 std::string_view bits) {
    std::string sq;
    auto put16 = [&](int v) {
        sq.push_back(static_cast<char>(v & 0xFF));
        sq.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(0xFF76);
    put16(checksum);
    put16(static_cast<int>(nodes.size()));
    for (const auto& [zero, one] : nodes) {
        put16(zero);
        put16(one);
    }
    uint8_t byte = 0;
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1') byte = static_cast<uint8_t>(byte | 1u << (i % 8));
        if (i % 8 == 7 || i + 1 == bits.size()) {
            sq.push_back(static_cast<char>(byte));
            byte = 0;
        }
    }
    return sq;
}

}  // namespace kelpo::testing
