// The real starter: where the child runs, what it is given, and the errno values of the starts
// that fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <string>
#include <thread>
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

// A job stopped while its child ran and continued in the background ("bg"): the shell has the
// terminal, and the end of the child does not take it from the shell. A process in a new
// session plays the shell, on a pseudo-terminal that is its controlling one; its child, in a
// process group of its own, is the job.
TEST(SpawnStarter, AJobInTheBackgroundLeavesTheTerminalToTheShellAfterItsChild) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave_name = ptsname(master);
    pid_t shell = ::fork();
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        ::setsid();
        int tty = ::open(slave_name.c_str(), O_RDWR);
        if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(100);
        std::signal(SIGTTOU, SIG_IGN);  // as a job-control shell
        int ready[2];
        if (::pipe(ready) != 0) ::_exit(101);
        pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::dup2(tty, STDIN_FILENO);
            std::signal(SIGTTOU, SIG_DFL);
            char go = 0;
            if (::write(ready[1], &go, 1) != 1) ::_exit(102);
            SpawnStarter starter;
            ::_exit(starter.run("/bin/sh", {"-c", "sleep 0.6"}, "") == 0 ? 0 : 103);
        }
        ::setpgid(job, job);
        if (::tcsetpgrp(tty, job) != 0) ::_exit(104);  // started in the foreground
        char go;
        if (::read(ready[0], &go, 1) != 1) ::_exit(105);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (::tcsetpgrp(tty, ::getpgrp()) != 0) ::_exit(106);  // stopped, then "bg"
        int status = 0;
        if (::waitpid(job, &status, 0) != job || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ::_exit(107);
        ::_exit(::tcgetpgrp(tty) == ::getpgrp() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the job took the terminal from the shell";
    ::close(master);
}

}  // namespace
}  // namespace kelpo::platform
