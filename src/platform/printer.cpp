// The printer command and the printer file. A job's bytes go to the command's standard input
// while the file prints; the command's own output goes to /dev/null so it cannot spoil the screen.
// A printer file is only ever a plain data file: the checks look at the opened descriptor, so
// nothing can be swapped in between a check and the writing.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

extern char** environ;

namespace kelpo::platform {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (is_blank(c)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Writes all of bytes; a reader that went away gives EPIPE here instead of a fatal SIGPIPE.
bool write_all(int fd, std::string_view bytes) {
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    bool ok = true;
    bool broke = false;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            broke = errno == EPIPE;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (broke && !sigismember(&old_set, SIGPIPE)) {
        // Take the pending SIGPIPE away before the signal is unblocked.
        struct timespec zero {};
        sigtimedwait(&pipe_set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    return ok;
}

// The file a ">name" target appends to; nothing for a command.
std::optional<std::string> file_of(std::string_view target) {
    if (!target.starts_with('>')) return std::nullopt;
    target.remove_prefix(1);
    while (!target.empty() && is_blank(target.front())) target.remove_prefix(1);
    return std::string(target);
}

bool wait_child(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

CommandPrinter::CommandPrinter(std::string target) : target_(std::move(target)) {}

CommandPrinter::~CommandPrinter() { abandon(); }

std::unique_ptr<CommandPrinter> CommandPrinter::from_environment() {
    const char* v = std::getenv("KELPO_PRINTER");
    return std::make_unique<CommandPrinter>(v && *v ? v : "lpr");
}

void CommandPrinter::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (child_ > 0) wait_child(child_);
    child_ = -1;
}

bool CommandPrinter::begin_job() {
    abandon();
    fault_after_start_ = false;
    std::optional<std::string> file = file_of(target_);
    fault_ = !(file ? open_file(*file) : start_command());
    return !fault_;
}

bool CommandPrinter::open_file(const std::string& name) {
    if (name.empty()) return false;
    // O_NONBLOCK: a FIFO without a reader fails at once instead of hanging the print pass.
    // O_NOCTTY: a terminal named here never becomes the controlling terminal.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return false;
    // What was opened decides, whatever link led there: a directory, FIFO, device or program
    // (any execute bit) gets not a single byte.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
        ::close(fd);
        return false;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // ordinary blocking writes from here
    fd_ = fd;
    return true;
}

bool CommandPrinter::start_command() {
    std::vector<std::string> words = split_words(target_);
    int pipe_fds[2];
    if (words.empty() || pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The program ignores SIGXFSZ (an over-large file is a write error); the printer command
    // starts with the default, as it would from a shell.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawnp runs a first word holding a "/" as that very program, and looks it up in PATH
    // otherwise.
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipe_fds[0]);
    if (rc != 0) {
        ::close(pipe_fds[1]);
        return false;
    }
    child_ = pid;
    fd_ = pipe_fds[1];
    return true;
}

bool CommandPrinter::write(std::string_view bytes) {
    if (fault_ || fd_ < 0) return false;
    if (!write_all(fd_, bytes)) fault_ = true;
    return !fault_;
}

bool CommandPrinter::end_job() {
    if (fd_ < 0) return false;
    bool ok = !fault_;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    if (child_ > 0) {
        if (!wait_child(child_)) ok = false;
        child_ = -1;
        fault_after_start_ = !ok;
    }
    fault_ = false;
    return ok;
}

bool TestPrinter::begin_job() {
    ran_and_failed = false;
    if (fail_start) return false;
    current.clear();
    in_job = true;
    return true;
}

bool TestPrinter::write(std::string_view bytes) {
    if (!in_job) return false;
    current += bytes;
    return true;
}

bool TestPrinter::end_job() {
    if (!in_job) return false;
    in_job = false;
    if (fail_ends > 0) {
        --fail_ends;
        ran_and_failed = true;
        current.clear();
        return false;
    }
    jobs.push_back(std::move(current));
    current.clear();
    return true;
}

}  // namespace kelpo::platform
