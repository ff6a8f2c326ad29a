// Golden screens: a VideoBuffer compared, as text plus attribute map, with a file under
// tests/golden. With KELPO_UPDATE_GOLDEN=1 the file is written instead.
#pragma once

#include <string>

#include "platform/video_buffer.h"

namespace kelpo::testing {

// Empty when the screen matches; otherwise a description of the first differences.
std::string compare_golden(const platform::VideoBuffer& vb, const std::string& name);

}  // namespace kelpo::testing
