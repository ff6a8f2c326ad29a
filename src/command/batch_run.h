// The one-shot run of a start with arguments: the command, source and destination of the
// program's own command line mark the source's entries, the marks are carried out, and the
// program ends.
#pragma once

#include <string>
#include <vector>

#include "panes/startup.h"

namespace kelpo::platform {
class ChildStarter;
}

namespace kelpo::command {

// The exit status of a batch run that left work undone: an entry failed or was not reached, a
// marked directory was refused, a command that acts at once (MD, CD, DIR, TOUCH) failed, or the
// source could not be read. Invalid arguments end with 1, a finished run with 0.
inline constexpr int kBatchIncomplete = 2;

struct ParsedArguments {
    int code = -1;          // the command's code, -1 when no command was given
    std::string why;        // what made the arguments invalid; empty when they are valid
    std::string keyword;    // the command as typed, in capitals ("MD")
    std::string what;       // the run in words ("COPY C:\SRC\*.TXT to D:\DST") for its report
    std::string line;       // the command as an internal command takes it: its keyword, or " " and the mask
    bool valid() const { return why.empty(); }
};

// Reads the arguments into the session: options, exclude masks and attribute flags; the
// command; pane 1's path and the directory mask from the source; pane 2's path from the
// destination (offering to create it). The result's line is the file specification the command
// works on.
ParsedArguments parse_arguments(panes::Session& s, const std::vector<std::string>& arguments);
// The batch run; invalid arguments end the program through end_with_tutorial (status 1), a run
// that left work undone ends it with kBatchIncomplete and says what in the exit message.
void run_batch(panes::Session& s, platform::ChildStarter& children, const panes::StartupEnvironment& env);

}  // namespace kelpo::command
