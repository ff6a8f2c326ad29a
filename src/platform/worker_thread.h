// The worker threads of the file-system view.
#pragma once

#include <functional>
#include <thread>

namespace kelpo::platform::detail {

// A thread running body, started with every signal blocked so that signals stay with the main
// thread; not joinable when no thread could be started (the caller then does without it).
std::thread start_worker(std::function<void()> body);

}  // namespace kelpo::platform::detail
