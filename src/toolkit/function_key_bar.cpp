// Placeholder; the key bar is being written.
#include "toolkit/function_key_bar.h"

namespace kelpo::toolkit {

void draw_function_key_bar(Ui&, const std::vector<std::string>&, int, int) {}

}  // namespace kelpo::toolkit
