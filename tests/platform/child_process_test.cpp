// The real starter: where the child runs, what it is given, and the errno values of the starts
// that fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/child_process.h"
#include "support/temp_dir.h"

namespace kelpo::platform {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SpawnStarter, TheChildRunsInTheGivenDirectoryWithItsArgumentsAsGiven) {
    testing::TempDir dir;
    SpawnStarter starter;
    std::string out = (dir.path() / "out").string();
    EXPECT_EQ(starter.run("/bin/sh", {"-c", "pwd > out; printf '%s|' \"$@\" >> out", "sh", "a b", "$HOME"}, dir.str()), 0);
    EXPECT_EQ(slurp(out), fs::canonical(dir.path()).string() + "\na b|$HOME|");
}

TEST(SpawnStarter, FailedStartsGiveTheirErrnoAndEndedChildrenNone) {
    testing::TempDir dir;
    fs::path text = dir.path() / "notes.txt", junk = dir.path() / "junk";
    std::ofstream(text) << "just text\n";
    std::ofstream(junk) << "\x01\x02\x03 not a program";
    fs::permissions(junk, fs::perms::owner_all);
    SpawnStarter starter;
    EXPECT_EQ(starter.run((dir.path() / "missing").string(), {}, ""), ENOENT);
    EXPECT_EQ(starter.run("no-such-program-anywhere", {}, ""), ENOENT);
    EXPECT_EQ(starter.run(text.string(), {}, ""), EACCES);
    EXPECT_EQ(starter.run(junk.string(), {}, ""), ENOEXEC);
    EXPECT_EQ(starter.run("", {}, ""), ENOENT);
    // Whatever a child ends with, it started.
    EXPECT_EQ(starter.run("/bin/sh", {"-c", "exit 3"}, ""), 0);
    EXPECT_EQ(starter.run("/bin/sh", {"-c", "kill -KILL $$"}, ""), 0);
    // A directory that is gone: the child starts in the program's own.
    EXPECT_EQ(starter.run("/bin/sh", {"-c", "true"}, (dir.path() / "gone").string()), 0);
}

}  // namespace
}  // namespace kelpo::platform
