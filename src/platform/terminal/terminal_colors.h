// How an attribute byte (background x 16 + foreground, blink bit 80h) shows on a terminal with
// 16 colours, 8 colours or none.
#pragma once

#include <cstdint>

namespace kelpo::platform {

enum class ColorMode {
    kMonochrome,  // NO_COLOR, or a terminal without colours: as a monochrome adapter
    k8,           // bright foregrounds become bold, the top bit blinks
    k16,          // 16 foregrounds and 16 backgrounds
};

// The mode for a terminal whose terminfo gives colors (0 or -1: none). no_color and colorterm
// are the NO_COLOR and COLORTERM variables (null when unset); a set, non-empty NO_COLOR wins,
// and a COLORTERM of truecolor, 24bit or *256* stands for at least 16 colours.
ColorMode choose_color_mode(int colors, const char* no_color, const char* colorterm);
// The colour count that COLORTERM promises (0 when it promises nothing).
int colorterm_colors(const char* colorterm);

// What a cell looks like: curses colour numbers (ANSI order; 8-15 bright) or -1 in monochrome,
// and the video attributes.
struct CellStyle {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const CellStyle&) const = default;
};

// The style of attribute byte attr; has_blink tells whether the terminal can blink.
CellStyle style_for_attribute(uint8_t attr, ColorMode mode, bool has_blink);

// The ANSI colour number of PC colour 0-15 (PC blue 1 is ANSI blue 4, and so on).
int ansi_color(int pc_color);

}  // namespace kelpo::platform
