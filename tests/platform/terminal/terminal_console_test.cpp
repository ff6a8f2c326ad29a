// The terminal console on a pseudo-terminal: the test holds the other side, so it can type,
// resize the window, hang up and send signals as a user or the system would.
#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"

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
        // What the console sends is read away, so that a full pty never blocks it, and kept for
        // the tests that look at it.
        drain_ = std::thread([this] {
            char buf[4096];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                ssize_t n = ::read(master_, buf, sizeof buf);
                if (n <= 0) break;
                std::lock_guard<std::mutex> lock(sent_mutex_);
                sent_.append(buf, static_cast<size_t>(n));
                sent_changed_.notify_all();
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
    void reopen(const char* term, const Clock* clock = nullptr) {
        console_.reset();
        console_ = open_terminal_console_on(in_, out_, term, clock);
        ASSERT_TRUE(console_);
    }
    // What the console has sent since the last call: a mark written to the terminal after it
    // tells when all of it has been read.
    std::string sent() {
        std::string mark = "\033_sync " + std::to_string(++marks_) + "\033\\";
        EXPECT_EQ(::write(fileno(out_), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
        std::unique_lock<std::mutex> lock(sent_mutex_);
        bool seen = sent_changed_.wait_for(lock, std::chrono::seconds(10),
                                           [&] { return sent_.find(mark) != std::string::npos; });
        EXPECT_TRUE(seen) << "the terminal output never arrived";
        size_t at = sent_.find(mark);
        std::string text = sent_.substr(0, at);
        sent_.erase(0, at == std::string::npos ? sent_.size() : at + mark.size());
        return text;
    }
    // Until what was typed has reached the console's side of the terminal.
    void wait_typed() {
        pollfd p{fileno(in_), POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 10000), 0);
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
    std::mutex sent_mutex_;
    std::condition_variable sent_changed_;
    std::string sent_;
    int marks_ = 0;
    TestClock clock_;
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

// A grid with no blanks and no two rows alike, so that each row shows in the output as its text.
void draw_rows(VideoBuffer& v) {
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenCols; ++c)
            v.at(r, c) = {static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(r % 2 ? 0x1e : 0x2f)};
    v.cursor_row = kHiddenCursorRow;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every row of the grid once, and nothing cleared first (tmux-256color cannot erase in colour).
void expect_one_repaint(const std::string& out, const VideoBuffer& v) {
    for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(count_of(out, v.row_text(r)), 1u) << "row " << r;
    EXPECT_EQ(out.find("\033[H\033[J"), std::string::npos) << "the screen was cleared first";
    EXPECT_EQ(out.find(std::string(kScreenCols, ' ')), std::string::npos) << "blanks were written first";
}

// Checks that do not wait read the terminal at most once a millisecond: with the clock standing
// still, what is typed after a look waits for the next millisecond, and then nothing of it is
// lost. A signal is seen at once.
TEST_F(TerminalConsoleTest, ChecksLookAtTheTerminalOnceAMillisecondAndAtOnceForASignal) {
    reopen("xterm", &clock_);
    EXPECT_FALSE(console_->poll_key(0));
    type("k\x03");
    wait_typed();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FALSE(console_->poll_key(0)) << "looked again within the millisecond";
        ASSERT_FALSE(console_->take_break());
    }
    clock_.advance_ms(1);
    EXPECT_TRUE(console_->poll_key(0));
    EXPECT_EQ(console_->read_key(), 'k');
    EXPECT_TRUE(console_->take_break()) << "the Ctrl-C typed after k";
    std::raise(SIGINT);
    EXPECT_TRUE(console_->take_break()) << "a SIGINT waited for the clock";
    EXPECT_FALSE(console_->take_break());
}

// Ctrl-L sends the whole screen again, each cell once, and is no key.
TEST_F(TerminalConsoleTest, CtrlLRepaintsTheScreenAndIsNoKey) {
    reopen("tmux-256color");
    draw_rows(console_->video());
    console_->update();
    sent();
    type("\x0c");
    wait_typed();
    EXPECT_FALSE(console_->poll_key(100)) << "Ctrl-L arrived as a key";
    expect_one_repaint(sent(), console_->video());
    // Ctrl-L among other keys: they come through; the screen is sent again at the next update.
    type("\x0c" "x");
    EXPECT_TRUE(console_->poll_key(5000));
    EXPECT_EQ(console_->read_key(), 'x');
    console_->update();
    expect_one_repaint(sent(), console_->video());
    console_->update();
    EXPECT_EQ(sent(), "") << "nothing changed, yet something was sent";
}

// A resize draws the screen again once: each cell once, the larger window's rest erased.
TEST_F(TerminalConsoleTest, AResizeRepaintsOnce) {
    reopen("tmux-256color");
    draw_rows(console_->video());
    console_->update();
    sent();
    resize_and_tell(100, 30);
    EXPECT_FALSE(console_->poll_key(0));
    expect_one_repaint(sent(), console_->video());
    // Reading on after it finds no second notice of the same resize.
    type("z");
    EXPECT_TRUE(console_->poll_key(5000));
    EXPECT_EQ(console_->read_key(), 'z');
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(console_->poll_key(20));
        console_->update();
    }
    EXPECT_EQ(sent(), "") << "the resize was drawn more than once";
}

// Back from a child, the terminal is taken back whole at once: keypad mode (before any key is
// read, so the keys typed next come in its forms) and every cell once.
TEST_F(TerminalConsoleTest, AfterAChildKeypadModeAndTheScreenComeBack) {
    reopen("tmux-256color");
    const std::string keypad_on = "\033[?1h\033=";  // tmux-256color's smkx
    draw_rows(console_->video());
    console_->update();
    sent();
    console_->suspend();
    EXPECT_EQ(sent().find(keypad_on), std::string::npos);
    console_->resume();
    console_->update();
    std::string back = sent();
    EXPECT_NE(back.find(keypad_on), std::string::npos) << "keypad mode not restored";
    for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(count_of(back, console_->video().row_text(r)), 1u) << "row " << r;
}

// What goes out for a colour change is what changes: a new foreground alone is one setaf, a new
// foreground and background one sequence; a run of an ASCII glyph is rep on a terminal that has
// it, never one of a multibyte glyph; a blank takes the foreground the terminal has, but not the
// blank under the cursor, which shows its own there.
TEST_F(TerminalConsoleTest, ColoursGoAsTheyChangeAndRunsAsRepeats) {
    reopen("xterm-256color");
    VideoBuffer& v = console_->video();
    for (int c = 1; c <= kScreenCols; ++c) v.at(1, c) = {205, 0x1a};  // a double line: multibyte
    v.at(2, 1) = {'A', 0x1a};  // light green on blue
    v.at(2, 2) = {'B', 0x1e};  // yellow on blue: the foreground alone
    v.at(2, 3) = {'C', 0x70};  // black on light gray: both
    v.at(2, 4) = {' ', 0x1f};  // a blank on blue, after black
    for (int c = 10; c <= 29; ++c) v.at(2, c) = {'-', 0x17};
    v.cursor_row = kHiddenCursorRow;
    console_->update();
    std::string out = sent();
    EXPECT_NE(out.find("A\x1b[93mB\x1b[30;47mC\x1b[44m "), std::string::npos) << testing::PrintToString(out);
    EXPECT_NE(out.find("-\x1b[19b"), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(out.find("\u2550\x1b["), std::string::npos) << "a multibyte glyph repeated";
    EXPECT_EQ(count_of(out, "\u2550"), static_cast<size_t>(kScreenCols));

    // The cursor comes to the blank, which was written with black: it is written again in its
    // own white, and nothing else is.
    v.cursor_row = 2;
    v.cursor_col = 4;
    console_->update();
    out = sent();
    EXPECT_NE(out.find("\x1b[97"), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(out.find("C"), std::string::npos) << testing::PrintToString(out);
}

// Continued in the background after a stop, the console leaves the terminal to the shell; a
// resize that comes meanwhile waits for the continue in the foreground, and a wait for a key
// still waits (and ends at its time) instead of turning round and round on the redraw it cannot
// make, and a beep is not sent to the shell's terminal. The console runs in a child whose controlling terminal is a pseudo-terminal, with
// another process group in its foreground, as the shell's after "bg".
TEST(TerminalConsoleStop, InTheBackgroundTheConsoleLeavesTheTerminalAlone) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
    std::string slave_name = ptsname(master);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setsid();
        int tty = ::open(slave_name.c_str(), O_RDWR);
        if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(100);
        for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, SIG_DFL);
        FILE* in = fdopen(tty, "r");
        FILE* out = fdopen(::dup(tty), "w");
        auto console = open_terminal_console_on(in, out, "xterm");
        if (!console) ::_exit(101);
        console->update();
        // The shell's job in the foreground.
        pid_t shell = ::fork();
        if (shell == 0) {
            ::setpgid(0, 0);
            ::pause();
            ::_exit(0);
        }
        ::setpgid(shell, shell);
        if (::tcsetpgrp(tty, shell) != 0) ::_exit(102);
        ::kill(::getpid(), SIGCONT);  // as "bg" continues the stopped job
        console->update();
        ::kill(::getpid(), SIGWINCH);
        ::alarm(5);  // a wait that never ends ends here
        auto t = std::chrono::steady_clock::now();
        bool key = console->poll_key(300);
        auto waited = std::chrono::steady_clock::now() - t;
        ::write(tty, "<bg>", 4);
        console->beep();
        ::write(tty, "<end>", 5);
        ::kill(shell, SIGKILL);
        if (key) ::_exit(103);
        if (waited < std::chrono::milliseconds(250)) ::_exit(104);
        ::_exit(0);
    }
    // The console's output is read away meanwhile, so that it never blocks.
    int status = 0;
    std::string sent;
    for (bool ended = false;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buf[4096];
            ssize_t got = ::read(master, buf, sizeof buf);
            if (got > 0) sent.append(buf, static_cast<size_t>(got));
            if (got > 0) continue;
        }
        if (ended) break;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        ASSERT_GE(r, 0);
        ended = r == pid;
    }
    size_t bg = sent.find("<bg>"), end = sent.find("<end>");
    ASSERT_NE(bg, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(sent.substr(bg, end - bg), "<bg>") << "sent to the shell's terminal";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ::close(master);
}

}  // namespace
}  // namespace kelpo::platform
