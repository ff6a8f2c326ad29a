// Shift-F5: the "NetBios Mode" choice and the "NetBios Session" window, which make this copy the
// server or the client of a session; in a client session the same key logs off.
#pragma once

#include <functional>
#include <memory>

#include "netbios/client.h"
#include "netbios/server.h"
#include "panes/session.h"
#include "platform/nbt/nbt.h"

namespace kelpo::netbios {

// What Shift-F5 works with: the adapter (made at its first use) and the open client session.
struct NetMode {
    std::function<platform::NbtTransport&()> adapter;
    std::unique_ptr<Client> client;
    ClientSettings client_defaults;  // the time-outs and limits of a client
    ServerSettings server_defaults;  // the same of a server
};

void choose_net_mode(panes::Session& s, NetMode& mode);

}  // namespace kelpo::netbios
