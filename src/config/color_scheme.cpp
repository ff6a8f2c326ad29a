/*
 * Finds a colour name by linear search; its index is the colour number.
 */
#include "config/color_scheme.h"

namespace kelpo::config {

int color_number(std::string_view name) {
    for (size_t i = 0; i < kColorNames.size(); ++i)
        if (kColorNames[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace kelpo::config
