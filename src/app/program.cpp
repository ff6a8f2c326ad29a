// The program entry shared by kelpo and pkelpo: the real terminal, clock and drives.
#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/features.h"
#include "command/batch_run.h"
#include "panes/main_screen.h"
#include "panes/startup.h"
#include "platform/child_process.h"
#include "platform/process_signals.h"
#include "platform/program_file.h"
#include "platform/terminal/terminal_console.h"

#ifndef KELPO_DATA_DIR
#define KELPO_DATA_DIR ""  // set by the build: where the installed KELPO.INI and KELPO.DOC live
#endif
#ifndef KELPO_BUILD_DIR
// Set by the build: the directory the programs are built in, and the source tree's share/.
#define KELPO_BUILD_DIR ""
#define KELPO_SOURCE_DATA_DIR ""
#endif

namespace kelpo::app {

using namespace panes;

namespace {

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A shell cannot be moved by its child; a wrapper function reads the directory the user chose
// with "C" at the quit question from KELPO_CWD_FILE and changes to it.
void write_exit_directory(const std::string& dir) {
    std::string file = env_or_empty("KELPO_CWD_FILE");
    if (dir.empty() || file.empty()) return;
    std::ofstream out(file, std::ios::trunc);
    out << dir << '\n';
}

// The interpreter of child programs: COMSPEC, else the user's shell, else /bin/sh.
std::string interpreter() {
    for (const char* var : {"COMSPEC", "SHELL"})
        if (std::string v = env_or_empty(var); !v.empty()) return v;
    return "/bin/sh";
}

// The shipped KELPO.INI and KELPO.DOC of the source tree, for a program that runs from the
// build directory it was built in (a first run needs no install); an installed copy, or one
// moved elsewhere, never looks in a source tree that may have changed since.
std::string source_data_dir() {
    std::string built_in = KELPO_BUILD_DIR;
    if (built_in.empty() || !platform::same_directory(platform::program_directory(), built_in)) return {};
    return KELPO_SOURCE_DATA_DIR;
}

// "--help" and "--version" as the whole argument: what Linux users expect, on standard output.
bool answer_standard_option(int argc, char** argv, const std::string& name) {
    if (argc != 2) return false;
    std::string a = argv[1];
    if (a == "--version") {
        std::printf("%s %s.%s\n", name.c_str(), kMajorVersion, kMinorVersion);
        return true;
    }
    if (a != "--help") return false;
    std::printf(
        "Usage: %s [command [source [destination]]] [/A] [/S=name] [/P=password] [!mask ...] [+X ...] [-X ...]\n"
        "\n"
        "Without arguments: the two-pane file manager on this terminal.\n"
        "With a command (COPY, MOVE, DEL, COPYSUB, CHMOD, ... as on its command line): marks the\n"
        "source's entries that match its mask (C:\\SRC\\*.TXT), carries the marks out towards the\n"
        "destination, and ends.\n"
        "  /A          replace existing files without asking\n"
        "  /S=name     serve a NetBIOS session under that name\n"
        "  /P=text     the password of the NetBIOS session\n"
        "  !mask       leave out the files that match the mask\n"
        "  +X, -X      set or clear attribute X (A, H, R, S, Y) for CHMOD\n"
        "Exit status: 0 done, 1 invalid arguments, 2 work left undone (an entry failed or was not\n"
        "reached, a marked directory was refused, MD, CD or TOUCH failed, or the source could not\n"
        "be read; one line on standard error says what),\n"
        "255 ended after a device error.\n"
        "Drives come from KELPO_DRIVES (for example C=/;H=/home/ann); see kelpo(1).\n",
        name.c_str());
    return true;
}

}  // namespace

int program_main(int argc, char** argv, const Flavour& flavour) {
    std::string name(flavour.program_name());
    if (answer_standard_option(argc, argv, name)) return 0;
    platform::ignore_file_size_signal();
    std::unique_ptr<platform::Console> console = platform::open_terminal_console();
    if (!console) {
        std::fprintf(stderr, "%s: needs a terminal\n", name.c_str());
        return 1;
    }
    platform::RealClock clock;
    std::unique_ptr<platform::DosFs> fs = platform::DosFs::from_environment();
    StartupEnvironment env;
    std::error_code ec;
    env.current_dir = std::filesystem::current_path(ec).string();
    env.init_env = env_or_empty("INIT");
    env.path_env = env_or_empty("PATH");
    env.xdg_config_home = env_or_empty("XDG_CONFIG_HOME");
    env.home = env_or_empty("HOME");
    env.data_dir = KELPO_DATA_DIR;
    env.source_data_dir = source_data_dir();
    env.comspec = interpreter();
    for (int i = 1; i < argc; ++i) env.arguments.emplace_back(argv[i]);
    // The password of /P is not left where ps shows it, nor in a core file.
    bool password = !env_or_empty("KELPO_PASSWORD").empty();
    for (int i = 1; i < argc; ++i)
        if (char* eq = std::strchr(argv[i], '='); eq && argv[i][0] == '/' && (argv[i][1] == 'P' || argv[i][1] == 'p')) {
            std::memset(eq + 1, 0, std::strlen(eq + 1));
            password = true;
        }
    if (password) platform::keep_out_of_core_dumps();
    int status = 0;
    int end_signal = 0;
    std::string exit_dir, exit_message;
    {
        toolkit::Ui ui(*console, clock);
        Session session(ui, *fs, flavour);
        platform::SpawnStarter children;
        session.drives_mapped = !platform::DosFs::parse_drive_map(env_or_empty("KELPO_DRIVES")).empty();
        session.password_from_environment = env_or_empty("KELPO_PASSWORD");
        install_features(session, children);
        try {
            start_up(session, env, [&children](Session& s, const StartupEnvironment& e) {
                command::run_batch(s, children, e);
            });
        } catch (const SessionEnd& end) {
            status = end.status;
            end_signal = end.signal;
            exit_dir = session.exit_directory;
        }
        exit_message = session.exit_message;
        console->update();
    }
    // A request to end that came while a "yes" cleaned up is honoured as well.
    if (end_signal == 0) end_signal = console->end_request();
    console.reset();  // the terminal is given back before anything is printed
    write_exit_directory(exit_dir);
    if (!exit_message.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), exit_message.c_str());
    if (end_signal != 0) {
        // The shell sees the signal, as for a process that it killed outright.
        std::fflush(nullptr);
        platform::end_by_signal(end_signal);
        status = 128 + end_signal;
    }
    return status & 0xFF;
}

}  // namespace kelpo::app
