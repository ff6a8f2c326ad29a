// Code page 437 to Unicode, for showing the screen's bytes on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace kelpo::platform {

// The Unicode code point of a code-page-437 byte (0 shows as a blank).
char32_t cp437_to_unicode(uint8_t ch);
// A printable ASCII stand-in for terminals without UTF-8 (box lines become + - |).
char cp437_to_ascii(uint8_t ch);
// UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t cp);
// The CP437 byte for a code point, or '?' when the code page has none; plain ASCII maps to itself.
uint8_t unicode_to_cp437(char32_t cp);

}  // namespace kelpo::platform
