/*
 * Asks the filesystem about host paths; a failed lookup gives an empty string or false, not an
 * exception.
 */
#include "platform/program_file.h"

#include <filesystem>

namespace kelpo::platform {

namespace fs = std::filesystem;

std::string program_directory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

bool same_directory(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    // equivalent alone would also accept two names of one regular file.
    return fs::is_directory(a, ec) && fs::equivalent(a, b, ec) && !ec;
}

}  // namespace kelpo::platform
