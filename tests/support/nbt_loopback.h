// Socket transports on loopback for tests: each adapter has its own 127.0.0.x address and all
// share a name port and a session port picked free for this test process, so tests running at
// the same time never hear each other. Nothing leaves the host.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/nbt/nbt.h"

namespace kelpo::testing {

struct LoopbackPorts {
    uint16_t name_port;
    uint16_t session_port;
};
// Ports no socket of this host holds at the moment.
LoopbackPorts free_loopback_ports();
// The settings of adapter number host (127.0.0.host) on ports.
platform::NbtSettings loopback_settings(const LoopbackPorts& ports, int host);

}  // namespace kelpo::testing
