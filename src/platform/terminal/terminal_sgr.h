// Select Graphic Rendition sequences of ECMA-48 (ESC [ params m), as terminfo strings spell
// them for nearly every terminal.
#pragma once

#include <string>
#include <string_view>

namespace kelpo::platform {

// s with each series of adjacent SGR sequences joined into one (ESC[0m ESC[92m ESC[44m becomes
// ESC[0;92;44m, an empty parameter list standing for 0): the terminal applies the parameters in
// the same order either way. Everything else stays as it is, in its place; sequences whose
// parameters are not plain numbers (38:2:... forms, private ones) are left alone.
std::string join_sgr(std::string_view s);

}  // namespace kelpo::platform
