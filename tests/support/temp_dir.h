// A temporary host directory that is removed with its contents at the end of a test.
#pragma once

#include <filesystem>
#include <string>

namespace kelpo::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Writes a file below the directory (parents made as needed).
    void write(const std::string& rel, const std::string& content) const;

private:
    std::filesystem::path path_;
};

}  // namespace kelpo::testing
