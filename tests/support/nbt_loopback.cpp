// Loopback settings for socket-transport tests; see nbt_loopback.h.
#include "support/nbt_loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelpo::testing {

namespace {
// The port stays 0 in the zeroed address, so bind lets the kernel pick a free one and getsockname
// reads it back. Closing the socket frees the port for the transport under test.
uint16_t free_port(int type) {
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}
}  // namespace

LoopbackPorts free_loopback_ports() { return {free_port(SOCK_DGRAM), free_port(SOCK_STREAM)}; }

platform::NbtSettings loopback_settings(const LoopbackPorts& ports, int host) {
    platform::NbtSettings s;
    s.bind = 0x7F000000u | static_cast<uint32_t>(host);
    s.bcast = 0x7FFFFFFFu;
    s.name_port = ports.name_port;
    s.session_port = ports.session_port;
    return s;
}

}  // namespace kelpo::testing
