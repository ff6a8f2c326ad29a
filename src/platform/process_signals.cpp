/*
 * Each function changes process-wide kernel state directly through system calls; none depends on
 * another having run.
 */
#include "platform/process_signals.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace kelpo::platform {

void ignore_file_size_signal() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}

void end_by_signal(int sig) {
    if (sig <= 0) return;
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // Unblocked only after the default is set: an already pending sig is delivered here and must
    // not reach the old handler.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void keep_out_of_core_dumps() {
    struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace kelpo::platform
