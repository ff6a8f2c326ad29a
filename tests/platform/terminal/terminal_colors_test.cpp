// Attribute bytes on 16-colour, 8-colour and monochrome terminals.
#include "platform/terminal/terminal_colors.h"

#include <gtest/gtest.h>

namespace kelpo::platform {
namespace {

TEST(TerminalColors, ChoosesTheMode) {
    struct {
        int colors;
        const char* no_color;
        const char* colorterm;
        ColorMode mode;
    } const cases[] = {
        {256, nullptr, nullptr, ColorMode::k16},
        {16, nullptr, nullptr, ColorMode::k16},
        {8, nullptr, nullptr, ColorMode::k8},
        {8, nullptr, "truecolor", ColorMode::k16},
        {8, nullptr, "24bit", ColorMode::k16},
        {8, nullptr, "rxvt-xpm", ColorMode::k8},
        {8, nullptr, "gnome-256color", ColorMode::k16},
        {-1, nullptr, nullptr, ColorMode::kMonochrome},
        {0, nullptr, "truecolor", ColorMode::kMonochrome},
        {256, "1", nullptr, ColorMode::kMonochrome},
        {256, "", nullptr, ColorMode::k16},  // an empty NO_COLOR does not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_color_mode(c.colors, c.no_color, c.colorterm), c.mode)
            << c.colors << " " << (c.no_color ? c.no_color : "-") << " " << (c.colorterm ? c.colorterm : "-");
}

TEST(TerminalColors, PcColoursInAnsiOrder) {
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansi_color(pc), expected[pc]) << pc;
}

TEST(TerminalColors, StyleOfAnAttribute) {
    using M = ColorMode;
    struct {
        uint8_t attr;
        M mode;
        bool has_blink;
        CellStyle style;
    } const cases[] = {
        // 16 colours: every foreground and background, the top bit a bright background.
        {0x1f, M::k16, true, {15, 4, false, false, false}},   // white on blue
        {0x07, M::k16, true, {7, 0, false, false, false}},
        {0x4e, M::k16, true, {11, 1, false, false, false}},   // yellow on red
        {0xf7, M::k16, true, {7, 15, false, false, false}},   // light gray on white
        {0x81, M::k16, true, {4, 8, false, false, false}},    // blinking blue: dark gray behind
        // 8 colours: bright foregrounds bold, the top bit blinks where the terminal can.
        {0x1f, M::k8, true, {7, 4, true, false, false}},
        {0x30, M::k8, true, {0, 6, false, false, false}},
        {0x9e, M::k8, true, {3, 4, true, true, false}},
        {0x9e, M::k8, false, {3, 4, true, false, false}},
        // Monochrome: intensity bold, a light background reverse.
        {0x07, M::kMonochrome, true, {-1, -1, false, false, false}},
        {0x0f, M::kMonochrome, true, {-1, -1, true, false, false}},
        {0x70, M::kMonochrome, true, {-1, -1, false, false, true}},
        {0x30, M::kMonochrome, true, {-1, -1, false, false, true}},   // black on cyan
        {0x1e, M::kMonochrome, true, {-1, -1, true, false, false}},   // yellow on blue
        {0x4f, M::kMonochrome, true, {-1, -1, true, false, false}},   // white on red
        {0xf0, M::kMonochrome, true, {-1, -1, false, true, true}},
        {0xf0, M::kMonochrome, false, {-1, -1, false, false, true}},
    };
    for (const auto& c : cases) {
        CellStyle s = style_for_attribute(c.attr, c.mode, c.has_blink);
        EXPECT_EQ(s, c.style) << std::hex << int(c.attr) << " mode " << int(c.mode) << " -> fg " << std::dec
                              << s.fg << " bg " << s.bg << " bold " << s.bold << " blink " << s.blink
                              << " reverse " << s.reverse;
    }
}

}  // namespace
}  // namespace kelpo::platform
