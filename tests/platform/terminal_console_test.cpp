// The terminal console on a pseudo-terminal: the test holds the other side, so it can type,
// resize the window, hang up and send signals as a user or the system would.
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace kelpo::platform {
namespace {

class TerminalConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The size comes from the window, as on a real terminal.
        unsetenv("LINES");
        unsetenv("COLUMNS");
        // The end signals must kill by default for the console to take them over.
        for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, SIG_DFL);
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        resize(80, 25);
        int slave = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        in_ = fdopen(slave, "r");
        out_ = fdopen(dup(slave), "w");
        // What the console sends is read away, so that a full pty never blocks it.
        drain_ = std::thread([this] {
            char buf[4096];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && ::read(master_, buf, sizeof buf) <= 0) break;
            }
        });
        console_ = open_terminal_console_on(in_, out_, "xterm");
        ASSERT_TRUE(console_);
    }
    void TearDown() override {
        console_.reset();
        hang_up();
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
    }

    void type(const char* bytes) { ASSERT_GT(::write(master_, bytes, std::strlen(bytes)), 0); }
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &ws);
    }
    // The window changes size: the kernel's SIGWINCH goes to the terminal's foreground group,
    // which the test is not, so the test sends it itself.
    void resize_and_tell(int cols, int rows) {
        resize(cols, rows);
        std::raise(SIGWINCH);
    }
    void hang_up() {
        stop_ = true;
        if (drain_.joinable()) drain_.join();
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    int master_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread drain_;
    std::unique_ptr<Console> console_;
};

// While the notice covers the screen, what is typed is typed blind: no key of it acts, and a
// Ctrl-C among it waits for the window to be big enough to show the quit question.
TEST_F(TerminalConsoleTest, WhileTheWindowIsTooSmallKeysAreDroppedAndABreakWaits) {
    type("a");
    ASSERT_TRUE(console_->poll_key(500));  // typed while the screen could be seen: kept
    resize_and_tell(70, 20);
    console_->update();
    type("bc\x03y");
    EXPECT_FALSE(console_->poll_key(200));
    EXPECT_FALSE(console_->take_break()) << "the quit question would come up unseen";
    resize_and_tell(80, 25);
    EXPECT_EQ(console_->read_key(), 'a');
    EXPECT_TRUE(console_->take_break());
    EXPECT_FALSE(console_->poll_key(100)) << "a key typed blind came through";
    type("d");
    ASSERT_TRUE(console_->poll_key(500));
    EXPECT_EQ(console_->read_key(), 'd');
}

// SIGTERM, SIGHUP and SIGQUIT end no wait by killing: the console reports the request, at once,
// and only the first one counts.
TEST_F(TerminalConsoleTest, EndSignalsBecomeARequestAtTheKeyWait) {
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        console_.reset();
        console_ = open_terminal_console_on(in_, out_, "xterm");
        ASSERT_TRUE(console_);
        EXPECT_EQ(console_->end_request(), 0);
        type("k");
        std::raise(sig);
        std::raise(sig == SIGTERM ? SIGHUP : SIGTERM);  // a second one while the program ends
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(console_->poll_key(2000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_EQ(console_->end_request(), sig);
        EXPECT_EQ(console_->read_key(), 'k') << "a key already typed is still there";
        EXPECT_EQ(console_->read_key(), 0) << "no key will come";
    }
}

// A terminal that goes away is a hangup: the same request, no exit from inside the input code.
TEST_F(TerminalConsoleTest, AHangUpOfTheTerminalIsAnEndRequest) {
    hang_up();
    EXPECT_FALSE(console_->poll_key(2000));
    EXPECT_EQ(console_->end_request(), SIGHUP);
    EXPECT_FALSE(console_->take_break());
}

}  // namespace
}  // namespace kelpo::platform
