// The printer: one job per printed file. The real printer hands each job's bytes to the command
// named by KELPO_PRINTER (default lpr) on its standard input, or appends them to the file named
// after a leading ">" (">printer.txt", "> out.prn"); the test printer keeps the jobs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo::platform {

class Printer {
public:
    virtual ~Printer() = default;
    // Each returns false on a printer fault (the command cannot be started, its input is closed,
    // it fails, or the file cannot be appended to). After a fault the job is over: write and end_job
    // do nothing further and return false.
    virtual bool begin_job() = 0;
    virtual bool write(std::string_view bytes) = 0;
    virtual bool end_job() = 0;
    // Whether the last fault came from a printer command that ran and failed (exited with a
    // failure, or stopped reading): a retry may help. A command that could not be started at
    // all, and a file that could not be appended to, stay faults that a retry cannot mend.
    virtual bool fault_after_start() const { return false; }
};

class CommandPrinter : public Printer {
public:
    // target: a command line, split into words at blanks, whose first word is the program (looked
    // up in PATH unless it holds a "/"); or ">" and a file name, blanks after the ">" skipped. Only
    // a regular file without any execute bit is appended to, or a new one is made.
    explicit CommandPrinter(std::string target);
    ~CommandPrinter() override;
    CommandPrinter(const CommandPrinter&) = delete;
    CommandPrinter& operator=(const CommandPrinter&) = delete;
    // From KELPO_PRINTER; lpr when it is unset or empty.
    static std::unique_ptr<CommandPrinter> from_environment();

    bool begin_job() override;
    bool write(std::string_view bytes) override;
    bool end_job() override;
    bool fault_after_start() const override { return fault_after_start_; }
    const std::string& target() const { return target_; }

private:
    bool open_file(const std::string& name);
    bool start_command();
    void abandon();
    std::string target_;
    int fd_ = -1;     // the child's standard input, or the file
    int child_ = -1;  // process id of the command; -1 for a file
    bool fault_ = false;
    bool fault_after_start_ = false;
};

class TestPrinter : public Printer {
public:
    bool begin_job() override;
    bool write(std::string_view bytes) override;
    bool end_job() override;

    std::vector<std::string> jobs;  // every finished job's bytes
    std::string current;
    bool fail_start = false;       // begin_job reports a fault
    int fail_ends = 0;             // so many jobs' end_job reports a fault after the job ran
    bool fault_after_start() const override { return ran_and_failed; }
    bool ran_and_failed = false;
    bool in_job = false;
};

}  // namespace kelpo::platform
