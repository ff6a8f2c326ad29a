// The fatal-signal handler of the terminal console, in a child process whose controlling terminal
// is a pseudo-terminal that the test holds: a real fault and abort() give the terminal back (the
// prepared bytes, the shell's modes) and still end the process by the signal; a terminal the
// console does not hold (a child program has it) is left alone.
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kelpo::platform {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // its SEGV handler, chained to, reports and exits
#else
constexpr bool kSanitized = false;
#endif

// A store to a page without access: a real fault, which no sanitizer check sees coming (as it
// would a null pointer).
void fault() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) ::_exit(102);
    *static_cast<volatile int*>(page) = 1;
}
void call_abort() { std::abort(); }

std::string read_all(int fd) {
    std::string got;
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 200) > 0) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST(TerminalSignals, AFatalSignalGivesAHeldTerminalBackAndStillEndsByIt) {
    struct Case {
        const char* what;
        void (*die)();
        int signal;
        bool held;
    } cases[] = {
        {"a fault", fault, SIGSEGV, true},
        {"abort()", call_abort, SIGABRT, true},
        {"a fault while a child holds the terminal", fault, SIGSEGV, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::string slave_name = ptsname(master);
        int watch = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);  // to read the modes after
        ASSERT_GE(watch, 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            int quiet = ::open("/dev/null", O_WRONLY);  // a sanitizer's report
            if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
            ::setsid();
            int tty = ::open(slave_name.c_str(), O_RDWR);
            if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(100);
            ConsoleSignals signals;
            signals.install(tty);  // the modes now are the shell's
            termios raw{};
            ::tcgetattr(tty, &raw);
            cfmakeraw(&raw);
            ::tcsetattr(tty, TCSANOW, &raw);
            ConsoleSignals::set_release_bytes("<given back>");
            ConsoleSignals::hold(c.held);
            c.die();
            ::_exit(101);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (c.signal == SIGSEGV && kSanitized) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        std::string sent = read_all(master);
        termios after{};
        ASSERT_EQ(::tcgetattr(watch, &after), 0);
        if (c.held) {
            EXPECT_NE(sent.find("<given back>"), std::string::npos) << sent;
            EXPECT_TRUE(after.c_lflag & ICANON);
            EXPECT_TRUE(after.c_lflag & ECHO);
        } else {
            EXPECT_EQ(sent.find("<given back>"), std::string::npos) << sent;
            EXPECT_FALSE(after.c_lflag & ICANON);
        }
        ::close(watch);
        ::close(master);
    }
}

}  // namespace
}  // namespace kelpo::platform
