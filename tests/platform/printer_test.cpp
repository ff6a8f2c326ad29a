// The printer of KELPO_PRINTER: which values run a command and which append to a file, and that
// nothing but a plain data file is ever written into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/printer.h"
#include "support/temp_tree.h"

using namespace kelpo::platform;
using kelpo::testing::TempTree;
namespace stdfs = std::filesystem;

namespace {

constexpr const char* kFailingScript = "#!/bin/sh\nexit 1\n";
// Appends its standard input to the file named by its first argument.
constexpr const char* kAppendingScript = "#!/bin/sh\ncat >>\"$1\"\n";

// A test directory and, for the FIFO cases, a reader keeping the FIFO open.
struct Scene {
    TempTree t;
    int fifo_reader = -1;
    ~Scene() {
        if (fifo_reader >= 0) ::close(fifo_reader);
    }
    void file(const std::string& rel, const std::string& content, stdfs::perms perms) const {
        t.file(rel, content);
        stdfs::permissions(t.path(rel), perms);
    }
    void fifo(const std::string& rel, bool with_reader) {
        ASSERT_EQ(::mkfifo(t.path(rel).c_str(), 0644), 0);
        if (!with_reader) return;
        fifo_reader = ::open(t.path(rel).c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fifo_reader, 0);
    }
    // What the path holds now: a file's bytes, a directory's entry names, what a FIFO's reader
    // can take.
    std::string holds(const std::string& rel) const {
        stdfs::path p = t.path(rel);
        if (stdfs::is_directory(p)) {
            std::string names;
            for (const auto& e : stdfs::directory_iterator(p)) names += e.path().filename().string() + " ";
            return names;
        }
        if (stdfs::is_fifo(p)) {
            std::string got;
            char buf[256];
            ssize_t n;
            while ((n = ::read(fifo_reader, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
            return got;
        }
        return t.read(rel);
    }
};

// Replaces every "{d}" with the test directory.
std::string in_dir(std::string value, const std::string& dir) {
    for (size_t at; (at = value.find("{d}")) != std::string::npos;) value.replace(at, 3, dir);
    return value;
}

constexpr stdfs::perms kData = stdfs::perms::owner_read | stdfs::perms::owner_write | stdfs::perms::group_read |
                               stdfs::perms::others_read;
constexpr stdfs::perms kProgram = kData | stdfs::perms::owner_exec | stdfs::perms::group_exec |
                                  stdfs::perms::others_exec;

struct PrinterCase {
    const char* what;
    const char* value;         // KELPO_PRINTER; "{d}" is the test directory
    void (*arrange)(Scene&);   // what is there before the jobs
    bool prints;               // both jobs succeed, or each is a printer fault
    const char* watched;       // below {d}: where the jobs go, or what they must not touch
    const char* holds_after;   // what the watched path holds after the two jobs
};

const PrinterCase kCases[] = {
    {"'>file' appends to what is there", ">{d}/prn.txt", [](Scene& s) { s.file("prn.txt", "old\f", kData); }, true,
     "prn.txt", "old\fone\ftwo\f"},
    {"'> file' skips the blanks and creates the file", ">  {d}/spaced.prn", nullptr, true, "spaced.prn",
     "one\ftwo\f"},
    {"a command gets the bytes on its input", "tee -a {d}/teed", nullptr, true, "teed", "one\ftwo\f"},
    {"a program named by its path is run", "{d}/append.sh {d}/got",
     [](Scene& s) { s.file("append.sh", kAppendingScript, kProgram); }, true, "got", "one\ftwo\f"},
    {"a failing program is a fault and is never written into", "{d}/fails.sh",
     [](Scene& s) { s.file("fails.sh", kFailingScript, kProgram); }, false, "fails.sh", kFailingScript},
    {"/bin/false is a fault", "/bin/false", nullptr, false, nullptr, nullptr},
    {"a command that does not exist is a fault", "kelpo-no-such-printer-command", nullptr, false, nullptr, nullptr},
    {"a program path that does not exist is a fault", "{d}/no-such-program", nullptr, false, nullptr, nullptr},
    {"'>' and an executable file is a fault", ">{d}/prog",
     [](Scene& s) { s.file("prog", "keep", kData | stdfs::perms::others_exec); }, false, "prog", "keep"},
    {"'>' and a link to a program is a fault", ">{d}/link",
     [](Scene& s) {
         s.file("fails.sh", kFailingScript, kProgram);
         stdfs::create_symlink(s.t.path("fails.sh"), s.t.path("link"));
     },
     false, "fails.sh", kFailingScript},
    {"'>' and a directory is a fault", ">{d}/dir", [](Scene& s) { s.t.dir("dir"); }, false, "dir", ""},
    {"'>' and a FIFO with a reader is a fault", ">{d}/fifo", [](Scene& s) { s.fifo("fifo", true); }, false, "fifo",
     ""},
    {"'>' and a FIFO without a reader is a fault at once", ">{d}/fifo", [](Scene& s) { s.fifo("fifo", false); },
     false, nullptr, nullptr},
    {"'>' and a device is a fault", ">/dev/null", nullptr, false, nullptr, nullptr},
    {"'>' and a file in a missing directory is a fault", ">{d}/no-such-dir/prn.txt", nullptr, false, nullptr,
     nullptr},
    {"'>' alone is a fault", ">  ", nullptr, false, nullptr, nullptr},
};

// Sets KELPO_PRINTER for one test and puts back what was there.
class PrinterVariable {
public:
    explicit PrinterVariable(const std::optional<std::string>& value) {
        if (const char* v = std::getenv("KELPO_PRINTER")) saved_ = v;
        if (value) ::setenv("KELPO_PRINTER", value->c_str(), 1);
        else ::unsetenv("KELPO_PRINTER");
    }
    ~PrinterVariable() {
        if (saved_) ::setenv("KELPO_PRINTER", saved_->c_str(), 1);
        else ::unsetenv("KELPO_PRINTER");
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace

TEST(CommandPrinter, EachValueRunsACommandOrAppendsToAPlainFile) {
    for (const PrinterCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Scene s;
        if (c.arrange) c.arrange(s);
        PrinterVariable var(in_dir(c.value, s.t.root()));
        auto printer = CommandPrinter::from_environment();
        for (const char* job : {"one\f", "two\f"}) {
            bool ok = printer->begin_job();
            ok = printer->write(job) && ok;
            ok = printer->end_job() && ok;
            EXPECT_EQ(ok, c.prints) << job;
        }
        if (c.watched) {
            EXPECT_EQ(s.holds(c.watched), c.holds_after);
        }
    }
}

TEST(CommandPrinter, LprWhenTheVariableIsUnsetOrEmpty) {
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        PrinterVariable var(value);
        EXPECT_EQ(CommandPrinter::from_environment()->target(), "lpr");
    }
}

TEST(CommandPrinter, AFaultEndsTheJob) {
    CommandPrinter missing("kelpo-no-such-printer-command");
    EXPECT_FALSE(missing.begin_job());
    EXPECT_FALSE(missing.write("x"));
    EXPECT_FALSE(missing.end_job());
    EXPECT_FALSE(missing.fault_after_start()) << "a command that never ran: no retry can mend it";

    CommandPrinter failing("false");
    ASSERT_TRUE(failing.begin_job());
    failing.write(std::string(1 << 20, 'x'));  // the reader is gone: no SIGPIPE, only a fault
    EXPECT_FALSE(failing.write("more"));
    EXPECT_FALSE(failing.end_job());
    EXPECT_TRUE(failing.fault_after_start());

    CommandPrinter working("true");
    ASSERT_TRUE(working.begin_job());
    EXPECT_TRUE(working.end_job());
    EXPECT_FALSE(working.fault_after_start());
}
