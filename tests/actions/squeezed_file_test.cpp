// The SqueezedFile coder: round trips, the exact run-length stream and header, rescaling, damaged
// inputs, and golden files that must decode to the same bytes forever.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "actions/squeezed_file.h"
#include "actions_fixture.h"
#include "support/squeeze_inputs.h"

namespace kelpo::testing {
namespace {

using namespace kelpo::actions;

std::string squeeze(const std::string& in, SqueezeReport* rep = nullptr, std::string* notes = nullptr) {
    MemorySource src(in);
    MemorySink out;
    int r = squeeze_stream(src, out, rep, [&](std::string_view n) {
        if (notes) *notes += n;
    });
    EXPECT_EQ(r, kSqueezeOk);
    return out.str();
}

int unsqueeze(const std::string& in, std::string& out) {
    MemorySource src(in);
    MemorySink sink;
    int r = unsqueeze_stream(src, sink);
    out = sink.str();
    return r;
}

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(g() & 0xFF);
    return s;
}

struct RoundTripCase {
    const char* name;
    std::string data;
};

TEST(SqueezedFile, RoundTripsEveryKindOfInput) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "The quick brown fox " + std::to_string(i * 7919) + " jumps.\r\n";
    const RoundTripCase cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"1000 equal bytes", std::string(1000, 'b')},
        {"only 0x90", std::string(5000, '\x90')},
        {"random", random_bytes(100000, 1)},
        {"text", text},
        {"fibonacci counts", fibonacci_input()},
        {"runs at every length", [] {
             std::string s;
             for (int k = 1; k < 600; k += 37) s += std::string(static_cast<size_t>(k), static_cast<char>(k)) + "\x90";
             return s;
         }()},
        {"two bytes", "aa"},
        {"marker then run", "\x90\x90zzzz\x90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SqueezeReport rep;
        std::string sq = squeeze(c.data, &rep);
        EXPECT_EQ(rep.input_bytes, c.data.size());
        EXPECT_EQ(rep.output_bytes, sq.size());
        std::string back;
        ASSERT_EQ(unsqueeze(sq, back), kSqueezeOk);
        EXPECT_TRUE(back == c.data);
        // The output is fully determined by the input.
        EXPECT_EQ(squeeze(c.data), sq);
    }
}

TEST(SqueezedFile, RunLengthStreamOfEqualBytesAndMarkers) {
    std::vector<uint8_t> thousand = run_length_stream(std::string(1000, 'b'));
    EXPECT_EQ(thousand, (std::vector<uint8_t>{'b', 0x90, 255, 'b', 0x90, 255, 'b', 0x90, 255, 'b', 0x90, 235}));
    EXPECT_EQ(run_length_stream("\x90\x90"), (std::vector<uint8_t>{0x90, 0, 0x90, 0}));
    EXPECT_EQ(run_length_stream("aab"), (std::vector<uint8_t>{'a', 'a', 'b'}));
    EXPECT_EQ(run_length_stream("aaa\x90" "a"), (std::vector<uint8_t>{'a', 0x90, 3, 0x90, 0, 'a'}));
    std::string run256(256, 'c');
    EXPECT_EQ(run_length_stream(run256), (std::vector<uint8_t>{'c', 0x90, 255, 'c'}));
    EXPECT_LT(squeeze(std::string(1000, 'b')).size(), 40u);
}

// The run-length stream as the format defines it, a run at a time.
std::vector<uint8_t> reference_stream(const std::string& in) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < in.size();) {
        auto b = static_cast<uint8_t>(in[i]);
        if (b == kRepeatMarker) {
            out.insert(out.end(), {kRepeatMarker, 0});
            ++i;
            continue;
        }
        size_t k = 1;
        while (i + k < in.size() && static_cast<uint8_t>(in[i + k]) == b && k < 255) ++k;
        if (k >= 3)
            out.insert(out.end(), {b, kRepeatMarker, static_cast<uint8_t>(k)});
        else
            out.insert(out.end(), k, b);
        i += k;
    }
    return out;
}

// Inputs full of what the coder must tell apart (pairs, runs of three and more, markers, runs
// of markers) at every offset, given to it in pieces of every kind of size.
TEST(SqueezedFile, RunLengthStreamMatchesTheFormatInEveryPiece) {
    std::mt19937 g(5);
    // Mostly text-like stretches without runs (the coder's fast way), now and then a run or a
    // marker, and a stretch of nothing but runs and markers.
    std::string mixed;
    while (mixed.size() < 200000) {
        unsigned pick = g() % 32;
        if (pick == 0) mixed.append(1 + g() % 600, static_cast<char>('a' + g() % 3));
        else if (pick == 1) mixed.append(1 + g() % 4, '\x90');
        else mixed.push_back(static_cast<char>('a' + g() % 20));
    }
    std::string dense;
    const char few[] = {'a', 'b', ' ', '\x90', '\0'};
    while (dense.size() < 50000) dense.append(g() % 4 == 0 ? g() % 600 : 1 + g() % 3, few[g() % 5]);
    std::string edges;  // runs about the longest one coded, each followed by text
    for (size_t k : {2, 3, 254, 255, 256, 257, 509, 510, 511})
        edges += std::string(k, 'r') + "abcdefghijklmnopqrstuvwxyz" + std::string(k, '\x90');
    const std::string inputs[] = {mixed, dense, edges, random_bytes(50000, 6), std::string(1000, 'q'), "aab", "abba",
                                  "xyzxyzbbbcdefghijklmnopqrstuvw"};  // a run of three ends where a word starts
    for (size_t n = 0; n < std::size(inputs); ++n)
        for (size_t piece : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{100}, size_t{4096}, SIZE_MAX}) {
            SCOPED_TRACE("input " + std::to_string(n) + ", pieces of " + std::to_string(piece));
            const std::string& in = inputs[n];
            EXPECT_TRUE(run_length_stream(in, piece) == reference_stream(in));
        }
}

TEST(SqueezedFile, EmptyFileIsTheSixByteHeader) {
    EXPECT_EQ(squeeze(""), std::string("\x76\xFF\x00\x00\x00\x00", 6));
}

TEST(SqueezedFile, HeaderCarriesChecksumAndNodeTableFromTheRoot) {
    // "ab": leaves a, b and end of file, two internal nodes.
    std::string sq = squeeze("ab");
    ASSERT_GE(sq.size(), 14u);
    EXPECT_EQ(static_cast<uint8_t>(sq[0]), 0x76);
    EXPECT_EQ(static_cast<uint8_t>(sq[1]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(sq[2]) | static_cast<uint8_t>(sq[3]) << 8, 'a' + 'b');
    EXPECT_EQ(static_cast<uint8_t>(sq[4]) | static_cast<uint8_t>(sq[5]) << 8, 2);
    // All weights 1 (depth 0). The heap gives a (the top) and end of file (moved up from the
    // last place, equal to b, so it stays) to node 257; then b and 257 make the root 258. Entry
    // 0 (the root): b and entry 1; entry 1 (node 257): a and end of file.
    auto word = [&](size_t at) { return static_cast<int16_t>(static_cast<uint8_t>(sq[at]) | static_cast<uint8_t>(sq[at + 1]) << 8); };
    EXPECT_EQ(word(6), -('b' + 1));
    EXPECT_EQ(word(8), 1);
    EXPECT_EQ(word(10), -('a' + 1));
    EXPECT_EQ(word(12), -257);
    // Codes, first bit lowest: b 0, a 1 then 0, end of file 1 then 1. "ab" and the end give
    // the bits 1,0, 0, 1,1: 0x19.
    ASSERT_EQ(sq.size(), 15u);
    EXPECT_EQ(static_cast<uint8_t>(sq[14]), 0x19);
}

TEST(SqueezedFile, FibonacciCountsRescaleAndStillDecode) {
    std::string in = fibonacci_input();
    SqueezeReport rep;
    std::string notes;
    std::string sq = squeeze(in, &rep, &notes);
    EXPECT_GE(rep.rescalings, 1);
    std::string expected;
    for (int i = 0; i < rep.rescalings; ++i) expected += "*** rescaling ***, ";
    EXPECT_EQ(notes, expected);
    std::string back;
    ASSERT_EQ(unsqueeze(sq, back), kSqueezeOk);
    EXPECT_TRUE(back == in);
}

TEST(SqueezedFile, RandomDataGrowsOnlyByTheTable) {
    std::string in = random_bytes(200000, 3);
    std::string sq = squeeze(in);
    EXPECT_GT(sq.size(), in.size());  // the pass keeps the input then
    EXPECT_LT(sq.size(), in.size() + in.size() / 50 + 1100);
}

TEST(SqueezedFile, DamagedInputsEndWithAResult) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
    std::string good = squeeze(text);
    auto with = [&](size_t at, uint16_t v) {
        std::string s = good;
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
        return s;
    };
    struct Case {
        const char* name;
        std::string data;
        int result;
    };
    const Case cases[] = {
        {"empty file", "", kUnsqueezeNotSqueezed},
        {"plain text", "hello, world\n", kUnsqueezeNotSqueezed},
        {"magic only", "\x76\xFF", kUnsqueezeDamaged},
        {"thirteen bytes", good.substr(0, 13), kUnsqueezeDamaged},
        {"n negative", with(4, 0xFFFF), kUnsqueezeDecodeSize},
        {"n above 256", with(4, 257), kUnsqueezeDecodeSize},
        {"reference past the table", with(6, 300), kUnsqueezeDamaged},
        {"leaf past the symbols", with(6, static_cast<uint16_t>(-300)), kUnsqueezeDamaged},
        {"circle to the root", with(6, 0), kUnsqueezeDamaged},
        {"data cut short", good.substr(0, good.size() - 5), kUnsqueezeChecksum},
        {"checksum damaged", with(2, 0x1234), kUnsqueezeChecksum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(unsqueeze(c.data, out), c.result);
    }
    EXPECT_EQ(squeeze_error_text(kUnsqueezeChecksum), "checksum error.");
    EXPECT_EQ(squeeze_error_text(kUnsqueezeNotSqueezed), "not squeezed, copying.");
    EXPECT_EQ(squeeze_error_text(kSqueezeNoMemory), "not enough memory.");
    EXPECT_EQ(squeeze_error_text(kSqueezeReadInput), "error reading input.");
    EXPECT_EQ(squeeze_error_text(42), "Unknown error = 42");
}

TEST(SqueezedFile, FullOutputIsAWriteError) {
    std::string in = random_bytes(50000, 9);
    MemorySource src(in);
    LimitedSink small(20000);
    EXPECT_EQ(squeeze_stream(src, small), kSqueezeWrite);
    std::string sq = squeeze(in);
    MemorySource src2(sq);
    LimitedSink small2(20000);
    EXPECT_EQ(unsqueeze_stream(src2, small2), kUnsqueezeWrite);
}

// A node table the squeezer never writes, one chain 40 deep: symbol k has the code of k ones and
// a zero (the end of file 40 ones), so the decoder must follow codes far longer than its lookup
// table and its 16-bit codes.
TEST(SqueezedFile, DeepTreeDecodesBitByBit) {
    constexpr int kDepth = 40;
    std::string plain;
    for (int i = 0; i < 3000; ++i) plain.push_back(static_cast<char>('A' + (i * 7) % kDepth));
    std::vector<std::pair<int, int>> nodes;
    for (int k = 0; k < kDepth; ++k)
        nodes.emplace_back(-('A' + k + 1), k + 1 < kDepth ? k + 1 : -(256 + 1));  // leaf 'A' + k; deeper, or the end
    std::string bits;
    for (unsigned char c : plain) bits += std::string(static_cast<size_t>(c - 'A'), '1') + "0";
    bits += std::string(kDepth, '1');
    std::string sq = hand_squeezed(byte_checksum(plain), nodes, bits);
    std::string out;
    ASSERT_EQ(unsqueeze(sq, out), kSqueezeOk);
    EXPECT_TRUE(out == plain);
    // Cut inside the end code (its 40 bits take the last five bytes): the data is whole. Cut
    // into the data, the checksum fails.
    ASSERT_EQ(unsqueeze(sq.substr(0, sq.size() - 2), out), kSqueezeOk);
    EXPECT_TRUE(out == plain);
    EXPECT_EQ(unsqueeze(sq.substr(0, sq.size() - 8), out), kUnsqueezeChecksum);
}

// Data that ends with the input rather than with the end code: what was decoded stands when the
// checksum says so. The tree codes 'a' as 0, 'b' as 10 and the end as 11.
TEST(SqueezedFile, EndOfTheInputEndsTheData) {
    const std::vector<std::pair<int, int>> nodes = {{-('a' + 1), 1}, {-('b' + 1), -(256 + 1)}};
    struct Case {
        const char* name;
        std::string bits;
        std::string plain;  // what the checksum is of
        int result;
    };
    const Case cases[] = {
        {"with the end code", "01001000" "11", "ababaa", kSqueezeOk},
        {"no end code, the last byte full", "01001000", "ababaa", kSqueezeOk},
        {"no end code, a code cut off", "0100100" "1", "ababa", kSqueezeOk},
        {"no end code, checksum wrong", "01001000", "ababa", kUnsqueezeChecksum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(unsqueeze(hand_squeezed(byte_checksum(c.plain), nodes, c.bits), out), c.result);
        if (c.result == kSqueezeOk) {
            EXPECT_EQ(out, c.plain);
        }
    }
}

// Inputs over several of the engine's blocks, so that runs, codes and the bit stream cross from
// one block into the next.
TEST(SqueezedFile, RoundTripsOverManyBlocks) {
    std::string text;
    for (int i = 0; text.size() < 3 * kSqueezeBuffer; ++i)
        text += "line " + std::to_string(i * 31) + std::string(static_cast<size_t>(i % 7), 'e') + "\x90\n";
    const std::string inputs[] = {text, random_bytes(2 * kSqueezeBuffer + 12345, 4),
                                  std::string(kSqueezeBuffer + 1000, 'r')};
    for (const auto& in : inputs) {
        std::string sq = squeeze(in), back;
        ASSERT_EQ(unsqueeze(sq, back), kSqueezeOk);
        EXPECT_TRUE(back == in);
        std::vector<uint8_t> rl = run_length_stream(in);
        EXPECT_LT(rl.size(), in.size() + in.size() / 4 + 10);
    }
}

// Files squeezed once and kept: they must decode to the same bytes in every later version.
TEST(SqueezedFile, GoldenFilesDecode) {
    const fs::path dir = fs::path(KELPO_SOURCE_DIR) / "tests" / "golden" / "formats";
    struct Golden {
        const char* squeezed;
        const char* plain;
    };
    const Golden files[] = {{"text.sqz", "text.txt"}, {"runs.sqz", "runs.bin"}, {"empty.sqz", "empty.bin"}};
    for (const auto& g : files) {
        SCOPED_TRACE(g.squeezed);
        std::string out;
        ASSERT_EQ(unsqueeze(read_file(dir / g.squeezed), out), kSqueezeOk);
        EXPECT_TRUE(out == read_file(dir / g.plain));
        EXPECT_TRUE(squeeze(read_file(dir / g.plain)) == read_file(dir / g.squeezed));
    }
}

}  // namespace
}  // namespace kelpo::testing
