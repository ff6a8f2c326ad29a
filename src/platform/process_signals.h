// Signal dispositions of the process as a whole: the file-size limit, and ending the way a signal
// ends a process. The terminal's own signals (Ctrl-C, resizes, the end requests) belong to the
// terminal console.
#pragma once

namespace kelpo::platform {

// A file that grows past the size limit (ulimit -f) gives EFBIG, a write error the program
// reports, instead of SIGXFSZ killing it with the terminal still raw. For the rest of the process.
void ignore_file_size_signal();

// No core file of this process is written and no other process of the user may read its memory:
// for a process that holds a password.
void keep_out_of_core_dumps();

// Ends the process as the signal sig does when nothing catches it: its handler back to the
// default, unblocked, raised. For after the clean-up, once the terminal is given back, so that the
// shell sees the signal. Returns only if that signal does not end a process.
void end_by_signal(int sig);

}  // namespace kelpo::platform
