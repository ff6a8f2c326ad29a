// The viewer's buffer and line rules over bytes in memory: line ends, long lines cut into
// pieces, and stepping back to exactly the lines that stepping forward found.
#include "toolkit/view_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace kelpo::toolkit;

namespace {

class MemorySource : public ViewSource {
public:
    explicit MemorySource(std::string bytes) : bytes(std::move(bytes)) {}
    bool read_at(uint64_t offset, uint8_t* buf, size_t len, size_t& got) override {
        ++reads;
        got = 0;
        while (got < len && offset + got < bytes.size()) {
            buf[got] = static_cast<uint8_t>(bytes[offset + got]);
            ++got;
        }
        return true;
    }
    std::string bytes;
    int reads = 0;
};

// Every line start going forward from 0.
std::vector<uint64_t> forward_starts(ViewBuffer& b) {
    std::vector<uint64_t> starts;
    for (uint64_t p = 0; b.byte_at(p) >= 0; p = b.line_at(p).next) starts.push_back(p);
    return starts;
}

TEST(ViewBuffer, LineEndsAndShownText) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF alone", "one\ntwo\nthree", {"one", "two", "three"}},
        {"CR alone", "one\rtwo", {"one", "two"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines", "\r\n\r\nx", {"", "", "x"}},
        {"zero bytes show as blanks", std::string("a\0\0b\n", 5), {"a  b"}},
        {"a tab stays a tab", "a\tb\n", {"a\tb"}},
    };
    for (const Case& c : cases) {
        MemorySource src(c.bytes);
        ViewBuffer b(src, c.bytes.size());
        std::vector<std::string> got;
        for (uint64_t p = 0; b.byte_at(p) >= 0;) {
            std::string text;
            ViewLine l = b.line_at(p, 1, 75, &text);
            got.push_back(text);
            p = l.next;
        }
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(ViewBuffer, ShownTextStartsAtTheFirstColumnAndKeepsTheWidth) {
    std::string line;
    for (int i = 1; i <= 200; ++i) line.push_back(static_cast<char>('0' + i % 10));
    MemorySource src(line + "\r\n");
    ViewBuffer b(src, src.bytes.size());
    std::string text;
    b.line_at(0, 131, 75, &text);
    EXPECT_EQ(text, line.substr(130));
    b.line_at(0, 1, 75, &text);
    EXPECT_EQ(text, line.substr(0, 75));
    b.line_at(0, 201, 75, &text);
    EXPECT_EQ(text, "");
}

// Going back from the end meets the same line starts as going forward, for short lines, lines
// cut into pieces (exactly one piece long, one byte more, a line end right at the cut) and
// buffer reloads in both directions.
TEST(ViewBuffer, SteppingBackMeetsTheLinesSteppingForwardFound) {
    const size_t L = kLongestViewLine;
    std::mt19937 rng(7);
    std::string mixed;
    for (int i = 0; i < 3000; ++i) {
        mixed += std::string(rng() % 90, 'a' + static_cast<char>(i % 26));
        mixed += (i % 3 == 0) ? "\r\n" : (i % 3 == 1) ? "\n" : "\r";
    }
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"short lines of every end", mixed},
        {"one piece exactly", std::string(L, 'x') + "\r\nnext\r\n"},
        {"one byte more than a piece", std::string(L + 1, 'x') + "\nnext"},
        {"two pieces and a half", std::string(2 * L + L / 2, 'x')},
        {"no line end at all", std::string(100000, '\0')},
        {"lines around a long one", "a\r\n" + std::string(3 * L, 'y') + "\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        MemorySource src(c.bytes);
        ViewBuffer b(src, c.bytes.size());
        std::vector<uint64_t> fwd = forward_starts(b);
        ASSERT_FALSE(fwd.empty()) << c.name;
        std::vector<uint64_t> back;
        uint64_t p = fwd.back();
        back.push_back(p);
        while (p > 0) back.insert(back.begin(), p = b.line_before(p));
        EXPECT_EQ(back, fwd) << c.name;
        for (uint64_t s : fwd) EXPECT_LE(b.line_at(s).content_end - s, L) << c.name;
    }
}

TEST(ViewBuffer, AFileThatShrinksEndsWhereAReadFindsItsEnd) {
    MemorySource src(std::string(100000, 'z'));
    ViewBuffer b(src, src.bytes.size());
    EXPECT_EQ(b.byte_at(10), 'z');
    src.bytes.resize(50000);
    EXPECT_EQ(b.byte_at(60000), -1);
    EXPECT_EQ(b.byte_at(55000), -1);
    EXPECT_EQ(b.end(), 50000u);
    EXPECT_EQ(b.byte_at(49999), 'z');
    EXPECT_EQ(b.line_before(80000), 45000u);  // the last piece of what is left
}

// A 2 GB file without line ends: each step reads a bounded amount, however large the file.
class HugeZeroSource : public ViewSource {
public:
    bool read_at(uint64_t, uint8_t* buf, size_t len, size_t& got) override {
        bytes_read += len;
        std::fill_n(buf, len, uint8_t{0});
        got = len;
        return true;
    }
    uint64_t bytes_read = 0;
};

TEST(ViewBuffer, AHugeFileWithoutLineEndsMovesInBoundedSteps) {
    HugeZeroSource src;
    const uint64_t size = 2ull << 30;
    ViewBuffer b(src, size);
    ViewLine first = b.line_at(0);
    EXPECT_EQ(first.next, kLongestViewLine);
    EXPECT_LE(src.bytes_read, 2 * kViewBufferSize);
    src.bytes_read = 0;
    uint64_t last = b.line_before(size);
    // Past the back scan the cut of a giant line is not known: a piece that ends at the end.
    EXPECT_GT(size - last, 0u);
    EXPECT_LE(size - last, kLongestViewLine);
    EXPECT_LE(src.bytes_read, kLongestBackScan + 2 * kViewBufferSize);
}

}  // namespace
