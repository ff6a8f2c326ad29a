// Starting a child program and waiting for it. The child gets the signal dispositions a shell
// would give it: the file-size signal, which the program ignores, back at its default, and no
// signal blocked.
#include "platform/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace kelpo::platform {

namespace {

bool is_directory(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An interactive shell run as the child may leave the terminal to its own process group; the
// program takes it back, as a shell does after a job. Not from the shell that started the
// program: that one has it when the program was stopped while the child ran and continued in
// the background, and keeps it until the program is continued in the foreground.
void take_terminal_back() {
    if (!::isatty(STDIN_FILENO)) return;
    pid_t own = ::getpgrp();
    pid_t holder = ::tcgetpgrp(STDIN_FILENO);
    if (holder == own || holder == ::getpgid(::getppid())) return;
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &old);  // a background group may set it only so
    ::tcsetpgrp(STDIN_FILENO, own);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void write_all(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void SpawnStarter::say(std::string_view line) {
    std::string out(line);
    out += "\r\n";
    write_all(out);
}

void SpawnStarter::pause(std::string_view text) {
    if (!::isatty(STDIN_FILENO)) return;
    write_all(text);
    termios saved {};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char buf[64];
    // One key; a Ctrl-C (which still interrupts) or a closed terminal ends the wait as well.
    if (::read(STDIN_FILENO, buf, 1) == 1) {
        // The rest of a key that sends several bytes (a function key) goes with it.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 1;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    write_all("\r\n");
}

int SpawnStarter::run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    if (program.empty()) return ENOENT;
    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (is_directory(dir)) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return rc;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    take_terminal_back();
    return 0;
}

int TestStarter::run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
    starts.push_back({program, args, dir});
    if (fail_with != 0) return fail_with;
    if (on_start) on_start(Start(starts.back()));
    return 0;
}

}  // namespace kelpo::platform
