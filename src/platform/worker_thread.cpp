/*
 * A new thread inherits its creator's signal mask, so the mask is filled around the creation and
 * then put back.
 */
#include "platform/worker_thread.h"

#include <pthread.h>

#include <csignal>
#include <system_error>

namespace kelpo::platform::detail {

std::thread start_worker(std::function<void()> body) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread t;
    try {
        t = std::thread(std::move(body));
    } catch (const std::system_error&) {
        // None: not joinable.
    }
    // Runs after a failed start too, since the catch falls through.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return t;
}

}  // namespace kelpo::platform::detail
