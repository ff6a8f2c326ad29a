// The two NetBIOS switches of the program's command line: /S=name makes this copy a server
// under that session name, /P=text sets the session password.
#pragma once

#include <string>
#include <string_view>

#include "platform/nbt/nbt.h"
#include "toolkit/ui.h"

namespace kelpo::netbios {

constexpr size_t kSessionNameMax = 11;  // "SRV-" or "RCV-" and the name fill 15 characters
constexpr size_t kPasswordMax = 10;     // the logon message's password field

// What the switches set, for start-up to act on.
struct NetSwitches {
    bool netbios = false;  // a NetBIOS session is set up
    bool server = false;   // start-up ends in the server loop
    std::string session_name;
    std::string server_name;  // "SRV-" + session name
    std::string client_name;  // "RCV-" + session name
    std::string net_password;
};

// arg is the whole argument ("/S=NAME", any case of the letter). Without "=" nothing happens.
// Otherwise the adapter is reset (2 sessions, 2 commands, 1 name); on failure the "NetBios
// Error" box tells why and nothing is set. A longer name is cut to 11 characters.
void server_switch(platform::NbtTransport& net, toolkit::Ui& ui, std::string_view arg, NetSwitches& state);
// "/P=TEXT": the password, cut to 10 characters; without "=" nothing happens.
void password_switch(std::string_view arg, NetSwitches& state);

}  // namespace kelpo::netbios
