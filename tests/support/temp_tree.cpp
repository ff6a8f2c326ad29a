// Temporary trees for file-system tests, and direct access to user.DOSATTRIB so that tests can
// check the stored form itself.
#include "support/temp_tree.h"

#include <sys/xattr.h>

#include <fstream>
#include <random>
#include <sstream>

namespace kelpo::testing {

namespace fs = std::filesystem;

TempTree::TempTree() {
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("kelpo-test-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            // canonical() resolves symbolic links in the temporary path, so root() is the real
            // absolute path and can be compared with resolved paths.
            root_ = fs::canonical(p).string();
            return;
        }
    }
}

namespace {

// Gives back the permissions a test took away, so that everything can be removed.
void restore_permissions(const fs::path& p) {
    std::error_code ec;
    // Links are left alone, because permissions() follows them and would change a target that may
    // lie outside the tree.
    if (fs::is_symlink(p, ec)) return;
    // The rights come back before the listing below, since a directory without read and search
    // permission cannot be walked.
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    if (!fs::is_directory(p, ec)) return;
    for (const auto& entry : fs::directory_iterator(p, ec)) restore_permissions(entry.path());
}

}  // namespace

TempTree::~TempTree() {
    // Has to run before remove_all(), which cannot delete the entries of a directory that is not
    // writable.
    restore_permissions(root_);
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TempTree::file(const std::string& rel, const std::string& content) const {
    fs::path p = path(rel);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

void TempTree::dir(const std::string& rel) const { fs::create_directories(path(rel)); }

std::string TempTree::read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    // An empty file and one that cannot be opened both give "".
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool xattrs_supported(const std::string& path) {
    std::string probe = path + "/.xattr-probe";
    std::ofstream(probe) << "";
    // Setting a real attribute on a scratch file is the test itself.
    bool ok = setxattr(probe.c_str(), "user.kelpo-probe", "1", 1, 0) == 0;
    std::error_code ec;
    fs::remove(probe, ec);
    return ok;
}

std::string get_dosattrib(const std::string& path) {
    // A value longer than 64 bytes makes getxattr fail with ERANGE, which gives "" just as a
    // missing attribute does.
    char buf[64];
    ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool set_dosattrib(const std::string& path, const std::string& value) {
    // The size is passed along with the data, so a value may contain zero bytes.
    return setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
}

}  // namespace kelpo::testing
