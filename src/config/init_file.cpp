// Placeholder bodies; the init file reader is being written.
#include "config/init_file.h"

namespace kelpo::config {

int locate_support_file(std::string_view, std::string& out_path, std::string_view, std::string_view, std::string_view) {
    out_path.clear();
    return -1;
}
int read_init_file(const std::string&, const InitSettings&) { return -1; }

}  // namespace kelpo::config
