// The server of a NetBIOS session: it registers the server name, waits for the one client
// whose name matches, answers that client's requests until it goes away, and waits again until
// the user ends it with Esc (which ends the program). It serves the mapped drives only.
#pragma once

#include <string>

#include "panes/session.h"
#include "platform/nbt/nbt.h"

namespace kelpo::netbios {

struct ServerSettings {
    std::string session_name;
    std::string server_name;  // "SRV-" + session name
    std::string client_name;  // "RCV-" + session name
    std::string password;     // never shown
    // False while the drives are only the default map of the whole host: nothing is served then.
    bool drives_given = true;
    int refused_logon_pause_ms = 1000;  // before listening again after a refused logon
    int logon_time_ms = 30000;          // a caller that does not log on within this time is dropped
    int listen_poll_ms = 100;           // between two looks at the keyboard while no one calls
};

// The window's texts (the state texts of the requests are the protocol's).
inline constexpr const char* kWholeHostRefusal =
    "The server serves only mapped drives: set KELPO_DRIVES (for example C=/srv/share).";

// Returns 0 when the name could not be added or the listen failed (the box told why), 1 when
// the server flag was cleared; Esc and Yes end the program with status 0 instead. On return
// NetBIOS mode is over and the main screen is drawn again with pane 1 read anew.
int run_server(panes::Session& s, platform::NbtTransport& net, const ServerSettings& settings);

}  // namespace kelpo::netbios
