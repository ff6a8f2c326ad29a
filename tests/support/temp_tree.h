// A fresh host directory tree for file-system tests, removed again at the end, and the few host
// facts tests need (extended attributes).
#pragma once

#include <filesystem>
#include <string>

namespace kelpo::testing {

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    // Creates the file (and its directories) with the given content.
    void file(const std::string& rel, const std::string& content = "") const;
    void dir(const std::string& rel) const;
    std::string read(const std::string& rel) const;

private:
    std::string root_;
};

// Whether the file system of path keeps user extended attributes.
bool xattrs_supported(const std::string& path);
// The raw value of user.DOSATTRIB of path ("" when none), and setting it.
std::string get_dosattrib(const std::string& path);
bool set_dosattrib(const std::string& path, const std::string& value);

}  // namespace kelpo::testing
