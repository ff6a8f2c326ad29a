// Where the running program's own file lies on the host.
#pragma once

#include <string>

namespace kelpo::platform {

// The host directory that holds the running program's executable; empty when it cannot be told.
std::string program_directory();
// Whether the two host paths name one existing directory (links and "." and ".." resolved).
bool same_directory(const std::string& a, const std::string& b);

}  // namespace kelpo::platform
