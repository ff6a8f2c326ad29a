/*
 * Compares a dumped screen with its stored golden file byte for byte, and splits both into lines
 * only to describe a mismatch. An empty string means success, which is also what an update run
 * returns.
 */
#include "support/golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#ifndef KELPO_SOURCE_DIR
#define KELPO_SOURCE_DIR "."
#endif

namespace kelpo::testing {

namespace {

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

std::string compare_golden(const platform::VideoBuffer& vb, const std::string& name) {
    std::string path = std::string(KELPO_SOURCE_DIR) + "/tests/golden/" + name + ".screen";
    std::string actual = platform::dump_screen(vb);
    const char* update = std::getenv("KELPO_UPDATE_GOLDEN");
    // Only the first character counts: unset, empty or "0" compares, while "1" rewrites the file
    // and compares nothing.
    if (update && *update == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return "no golden file " + path + " (run with KELPO_UPDATE_GOLDEN=1)";
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual) return "";
    auto want = lines_of(expected.str()), got = lines_of(actual);
    std::string report = "screen differs from " + path + ":\n";
    int shown = 0;
    // Runs to the longer of the two dumps, with a missing line taken as empty, and stops after
    // eight differing lines.
    for (size_t i = 0; i < std::max(want.size(), got.size()) && shown < 8; ++i) {
        std::string w = i < want.size() ? want[i] : "", g = i < got.size() ? got[i] : "";
        if (w == g) continue;
        report += "line " + std::to_string(i + 1) + "\n  want: " + w + "\n  got:  " + g + "\n";
        ++shown;
    }
    return report;
}

}  // namespace kelpo::testing
