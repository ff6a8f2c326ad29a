// Child programs: one started and waited for at a time. The real starter spawns the program on
// the program's own standard streams (the terminal, handed over by the caller); the test starter
// records each start and plays a child's part through a callback.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo::platform {

class ChildStarter {
public:
    virtual ~ChildStarter() = default;
    // Starts program (looked up in PATH unless it holds a "/") with the given arguments, in the
    // host directory dir (the process's own when empty or not a directory), and waits for it
    // to end. Returns 0 when it started, whatever it ended with (a status, a signal), else the
    // errno value of the failed start (ENOENT, EACCES, ENOEXEC, ENOMEM, ...).
    virtual int run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) = 0;
    // While the terminal is handed over (between children): a line written on it.
    virtual void say(std::string_view line) = 0;
    // While the terminal is handed over: text, then one key (read and dropped), so that what
    // the children wrote can be read before the program's screen comes back over it.
    virtual void pause(std::string_view text) = 0;
};

class SpawnStarter : public ChildStarter {
public:
    int run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) override;
    void say(std::string_view line) override;
    void pause(std::string_view text) override;
};

class TestStarter : public ChildStarter {
public:
    struct Start {
        std::string program;
        std::vector<std::string> args;
        std::string dir;
    };
    int run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) override;
    void say(std::string_view line) override { said.emplace_back(line); }
    void pause(std::string_view text) override { pauses.emplace_back(text); }

    std::vector<Start> starts;
    std::vector<std::string> said;    // the lines written between children
    std::vector<std::string> pauses;  // the texts of the pauses between children  // every start asked for, failed ones too
    int fail_with = 0;          // the errno value that every start fails with; 0: they start
    std::function<void(const Start&)> on_start;  // the child's work, for a start that succeeds
};

}  // namespace kelpo::platform
