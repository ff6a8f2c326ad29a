// Attribute bytes to terminal colours and video attributes.
#include "platform/terminal/terminal_colors.h"

#include <array>
#include <string_view>

namespace kelpo::platform {
namespace {

// PC order black, blue, green, cyan, red, magenta, brown, light gray to ANSI order.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Backgrounds a monochrome adapter shows as reverse video: the light ones (green, cyan, brown,
// light gray), against which the dark text of a colour scheme stands.
constexpr std::array<bool, 8> kLightBackground = {false, false, true, true, false, false, true, true};

}  // namespace

int ansi_color(int pc_color) { return kAnsiOfPc[static_cast<size_t>(pc_color & 7)] + (pc_color & 8); }

int colorterm_colors(const char* colorterm) {
    if (!colorterm) return 0;
    std::string_view v = colorterm;
    if (v == "truecolor" || v == "24bit") return 1 << 24;
    if (v.find("256") != std::string_view::npos) return 256;
    return 0;
}

ColorMode choose_color_mode(int colors, const char* no_color, const char* colorterm) {
    if (no_color && *no_color) return ColorMode::kMonochrome;
    if (colors < 8) return ColorMode::kMonochrome;
    if (colors >= 16 || colorterm_colors(colorterm) >= 16) return ColorMode::k16;
    return ColorMode::k8;
}

CellStyle style_for_attribute(uint8_t attr, ColorMode mode, bool has_blink) {
    int fg = attr & 0x0f;
    int bg = attr >> 4;
    CellStyle s;
    switch (mode) {
        case ColorMode::k16:
            // The top bit is the bright background, as on an adapter with blinking turned off.
            s.fg = ansi_color(fg);
            s.bg = ansi_color(bg);
            break;
        case ColorMode::k8:
            s.fg = ansi_color(fg & 7);
            s.bg = ansi_color(bg & 7);
            s.bold = (fg & 8) != 0;
            s.blink = has_blink && (bg & 8) != 0;
            break;
        case ColorMode::kMonochrome:
            s.bold = (fg & 8) != 0;
            s.reverse = kLightBackground[static_cast<size_t>(bg & 7)];
            s.blink = has_blink && (bg & 8) != 0;
            break;
    }
    return s;
}

}  // namespace kelpo::platform
