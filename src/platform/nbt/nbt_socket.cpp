// The socket transport: its life, the name service of the caller (registration, query,
// release) and the service thread; see nbt_socket_internal.h.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/nbt/nbt_socket_internal.h"
#include "platform/worker_thread.h"

namespace kelpo::platform {

namespace nbt_socket {

namespace {

// The address of the interface whose network holds ip (any non-loopback one for 0.0.0.0), and
// that network's broadcast address.
void find_interface(uint32_t ip, uint32_t& own, uint32_t& bcast) {
    own = ip;
    bcast = 0;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
        if (!(i->ifa_flags & IFF_UP)) continue;
        uint32_t a = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        uint32_t m = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        bool match = ip == 0 ? !(i->ifa_flags & IFF_LOOPBACK) : (a & m) == (ip & m);
        if (!match) continue;
        if (ip == 0) own = a;
        bcast = (a & m) | ~m;
        break;
    }
    ::freeifaddrs(list);
}

// How many UDP sockets of this network hold exactly ip:port, from the kernel's table (the
// address as the kernel prints it: the network-order word in hex).
int udp_holders(uint32_t ip, uint16_t port) {
    FILE* f = std::fopen("/proc/net/udp", "re");
    if (!f) return -1;
    char line[512];
    int count = 0;
    unsigned want = htonl(ip);
    while (std::fgets(line, sizeof line, f)) {
        unsigned a, p;
        if (std::sscanf(line, " %*u: %8X:%4X", &a, &p) == 2 && a == want && p == port) ++count;
    }
    std::fclose(f);
    return count;
}

// The port of a node's address is its alone: a second copy on the same address must fail to
// open rather than share it. SO_REUSEADDR is still set, so that the socket can sit beside one on
// the wildcard address (nmbd's) or share a broadcast address (every socket there gets each
// broadcast); with it the kernel would let a second socket bind the very same address and take
// its unicasts, so an exclusive socket looks for another holder of its address and port.
int udp_socket(uint32_t ip, uint16_t port, bool broadcast, bool exclusive) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (broadcast) ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in a = endpoint(ip, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (exclusive && port != 0 && udp_holders(ip, port) > 1)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

SocketTransport::~SocketTransport() {
    stop();
    // Every name still owned is given back once, so that a peer or the name server does not
    // keep it after the program has ended.
    for (auto& [name, owned] : names_) {
        if (!owned.registered || owned.conflict || client_fd_ < 0) continue;
        send_to(client_fd_, release_packet(name), name_target());
    }
    for (auto& [n, s] : sessions_) close_fd(s->fd);
    for (auto& in : incoming_) close_fd(in.fd);
    close_fd(name_fd_);
    close_fd(bcast_fd_);
    close_fd(client_fd_);
    close_fd(listen_fd_);
    close_fd(wake_fd_);
    close_fd(listen_done_fd_);
}

void SocketTransport::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    wake();
    thread_.join();
}

void SocketTransport::wake() {
    if (wake_fd_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

void SocketTransport::note_listen_done() {
    if (listen_done_fd_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(listen_done_fd_, &one, sizeof one);
}

NbtStatus SocketTransport::open_locked() {
    if (opened_) return NbtStatus::ok;
    if (!settings_.error.empty()) return NbtStatus::bad_settings;
    find_interface(settings_.bind, own_ip_, bcast_);
    if (own_ip_ == 0) own_ip_ = 0x7F000001;
    if (settings_.bcast) bcast_ = settings_.bcast;
    if (bcast_ == 0) bcast_ = 0xFFFFFFFF;
    name_fd_ = udp_socket(settings_.bind, settings_.name_port, false, true);
    // A socket bound to one address hears no broadcasts: a B-node listens on the broadcast
    // address as well.
    if (name_fd_ >= 0 && !p_node() && settings_.bind != 0)
        bcast_fd_ = udp_socket(bcast_, settings_.name_port, false, false);
    client_fd_ = udp_socket(settings_.bind, 0, true, false);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    listen_done_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool ok = name_fd_ >= 0 && client_fd_ >= 0 && wake_fd_ >= 0 && listen_done_fd_ >= 0 &&
              (p_node() || settings_.bind == 0 || bcast_fd_ >= 0);
    if (ok) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ok = ::getsockname(client_fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        client_port_ = ntohs(a.sin_port);
    }
    if (ok) {
        stopping_ = false;
        // With every signal blocked: the console's signals must reach the main thread, whose
        // waits let them in, and not end up here where no wait sees them.
        thread_ = detail::start_worker([this] { service(); });
        ok = thread_.joinable();
    }
    if (!ok) {
        close_fd(name_fd_);
        close_fd(bcast_fd_);
        close_fd(client_fd_);
        close_fd(wake_fd_);
        close_fd(listen_done_fd_);
        return NbtStatus::open_failure;
    }
    opened_ = true;
    return NbtStatus::ok;
}

bool SocketTransport::open_listener_locked() {
    if (listen_fd_ >= 0) return true;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = endpoint(settings_.bind, settings_.session_port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    listen_fd_ = fd;
    wake();
    return true;
}

void SocketTransport::send_to(int fd, const std::vector<uint8_t>& packet, const sockaddr_in& to) {
    ::sendto(fd, packet.data(), packet.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

template <typename F>
bool SocketTransport::transact(const std::vector<uint8_t>& packet, const sockaddr_in& to, int tries,
                               int wait_ms, F answer) {
    uint16_t id = static_cast<uint16_t>(packet[0] << 8 | packet[1]);
    for (int t = 0; t < tries; ++t) {
        send_to(client_fd_, packet, to);
        int64_t deadline = now_ms() + wait_ms;
        while (true) {
            int64_t left = deadline - now_ms();
            if (left <= 0) break;
            pollfd p{client_fd_, POLLIN, 0};
            int r = ::poll(&p, 1, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            uint8_t buf[kDatagramMax];
            sockaddr_in from{};
            socklen_t flen = sizeof from;
            ssize_t n = ::recvfrom(client_fd_, buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &flen);
            if (n < 0 || static_cast<size_t>(n) > sizeof buf) continue;  // a datagram too long is dropped
            NamePacket pk;
            if (!parse_name_packet(buf, static_cast<size_t>(n), pk) || !pk.response || pk.id != id) continue;
            int extend = 0;
            if (answer(pk, ntohl(from.sin_addr.s_addr), extend)) return true;
            if (extend > 0) deadline = now_ms() + extend;  // a WACK: the server asks for time
        }
    }
    return false;
}

NbtStatus SocketTransport::reset(int max_sessions, int max_names) {
    std::lock_guard<std::mutex> lock(mu_);
    NbtStatus st = open_locked();
    if (st != NbtStatus::ok) return st;
    for (auto& [n, s] : sessions_) {
        ::shutdown(s->fd, SHUT_RDWR);
        close_fd(s->fd);
    }
    sessions_.clear();
    listens_.clear();
    for (auto& [name, owned] : names_)
        if (owned.registered && !owned.conflict) queue_release(name);
    names_.clear();
    max_sessions_ = max_sessions > 0 ? max_sessions : kDefaultSessions;
    max_names_ = max_names > 0 ? max_names : kDefaultNames;
    wake();
    return NbtStatus::ok;
}

std::vector<uint8_t> SocketTransport::release_packet(const NbtName& name) {
    return build_name_request(next_id(), kOpRelease, broadcast_flag(), name, ont(), own_ip_, 0);
}

void SocketTransport::queue_release(const NbtName& name) {
    Resend r;
    r.packet = release_packet(name);
    r.to = name_target();
    send_to(client_fd_, r.packet, r.to);  // the first at once: the program may end right after
    r.left = kBcastTries - 1;
    r.at = now_ms() + kBcastWaitMs;
    resends_.push_back(std::move(r));
}

NbtStatus SocketTransport::add_name(const NbtName& name) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        NbtStatus st = open_locked();
        if (st != NbtStatus::ok) return st;
        if (names_.count(name)) return NbtStatus::duplicate_name;
        if (static_cast<int>(names_.size()) >= max_names_) return NbtStatus::name_table_full;
        names_[name] = OwnedName{};
    }
    std::lock_guard<std::mutex> client(client_mu_);
    NbtStatus result = NbtStatus::ok;
    uint32_t ttl = kRegistrationTtl;
    if (p_node()) {
        auto pk = build_name_request(next_id(), kOpRegistration, kFlagRd, name, ont(), own_ip_, kRegistrationTtl);
        bool answered = transact(pk, endpoint(settings_.wins, settings_.name_port), kUcastTries, kUcastWaitMs,
                                 [&](const NamePacket& r, uint32_t from, int& extend) {
                                     if (from != settings_.wins) return false;
                                     if (r.opcode == kOpWack) {
                                         extend = std::min<int64_t>(int64_t{r.ttl} * 1000, kMaxWackWaitMs);
                                         if (extend <= 0) extend = kUcastWaitMs;
                                         return false;
                                     }
                                     if (r.opcode != kOpRegistration) return false;
                                     result = r.rcode == kRcodeOk ? NbtStatus::ok : NbtStatus::name_in_use;
                                     if (r.ttl) ttl = r.ttl;
                                     return true;
                                 });
        if (!answered) result = NbtStatus::timed_out;
    } else {
        auto pk = build_name_request(next_id(), kOpRegistration, kFlagRd | kFlagBroadcast, name, ont(), own_ip_,
                                     kRegistrationTtl);
        transact(pk, endpoint(bcast_, settings_.name_port), kBcastTries, kBcastWaitMs,
                 [&](const NamePacket& r, uint32_t, int&) {
                     if (r.opcode != kOpRegistration || r.rcode == kRcodeOk) return false;
                     result = NbtStatus::name_in_use;
                     return true;
                 });
        if (result == NbtStatus::ok) {
            // Nobody objected: the demand tells every node that the name is now ours.
            auto demand = build_name_request(next_id(), kOpRegistration, kFlagBroadcast, name, ont(), own_ip_,
                                             kRegistrationTtl);
            send_to(client_fd_, demand, endpoint(bcast_, settings_.name_port));
        }
    }
    std::lock_guard<std::mutex> lock(mu_);
    auto it = names_.find(name);
    if (it == names_.end()) return NbtStatus::cancelled;  // a reset came meanwhile
    if (result != NbtStatus::ok) {
        names_.erase(it);
        return result;
    }
    it->second.registered = true;
    it->second.ttl = ttl;
    it->second.refresh_at = now_ms() + int64_t{ttl} * 500;
    return NbtStatus::ok;
}

NbtStatus SocketTransport::delete_name(const NbtName& name) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = names_.find(name);
    if (it == names_.end() || !it->second.registered) return NbtStatus::local_name_not_found;
    // A name in conflict is another node's now: releasing it would speak for that node.
    if (!it->second.conflict) queue_release(name);
    names_.erase(it);
    for (auto& [id, l] : listens_)
        if (l.local == name && l.result == NbtStatus::pending) l.result = NbtStatus::name_deleted;
    note_listen_done();
    return NbtStatus::ok;
}

bool SocketTransport::resolve(const NbtName& remote, uint32_t& ip) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = names_.find(remote);
        if (it != names_.end() && it->second.registered && !it->second.conflict) {
            ip = settings_.bind ? settings_.bind : own_ip_;
            return true;
        }
    }
    std::lock_guard<std::mutex> client(client_mu_);
    bool found = false;
    auto take = [&](const NamePacket& r, uint32_t from, int&) {
        if (r.opcode != kOpQuery || (p_node() && from != settings_.wins)) return false;
        // The name server knows no such name (nmbd says so with a NULL record): that is final.
        if (r.rcode != kRcodeOk) return p_node();
        if (!r.has_address || r.address == 0 || r.record_type != kTypeNb) return false;
        ip = r.address;
        found = true;
        return true;
    };
    transact(build_name_query(next_id(), remote, kFlagRd | broadcast_flag()), name_target(),
             p_node() ? kUcastTries : kBcastTries, p_node() ? kUcastWaitMs : kBcastWaitMs, take);
    return found;
}

// --- The service thread ----------------------------------------------------------------------

void SocketTransport::service() {
    while (!stopping_) {
        std::vector<pollfd> fds;
        fds.push_back({wake_fd_, POLLIN, 0});
        fds.push_back({name_fd_, POLLIN, 0});
        if (bcast_fd_ >= 0) fds.push_back({bcast_fd_, POLLIN, 0});
        int lfd;
        {
            std::lock_guard<std::mutex> lock(mu_);
            lfd = listen_fd_;
        }
        if (lfd >= 0) fds.push_back({lfd, POLLIN, 0});
        size_t first_incoming = fds.size();
        int64_t next = now_ms() + 1000;
        for (auto& in : incoming_) {
            fds.push_back({in.fd, POLLIN, 0});
            next = std::min(next, in.deadline);
        }
        {
            std::lock_guard<std::mutex> lock(mu_);
            for (auto& r : resends_) next = std::min(next, r.at);
        }
        int wait = static_cast<int>(std::max<int64_t>(0, next - now_ms()));
        int r = ::poll(fds.data(), fds.size(), wait);
        if (stopping_) break;
        if (r < 0 && errno != EINTR) break;
        if (r > 0) {
            if (fds[0].revents) {
                uint64_t v;
                [[maybe_unused]] ssize_t n = ::read(wake_fd_, &v, sizeof v);
            }
            size_t polled = incoming_.size();
            for (size_t i = 1; i < first_incoming; ++i) {
                if (!fds[i].revents) continue;
                if (fds[i].fd == lfd) on_accept(lfd);
                else on_datagram(fds[i].fd);
            }
            // Connections accepted just now (after the first polled) were not polled yet.
            for (size_t i = 0; i < polled; ++i)
                if (incoming_[i].fd >= 0 && fds[first_incoming + i].revents) on_incoming(incoming_[i]);
        }
        int64_t now = now_ms();
        for (auto& in : incoming_)
            if (now >= in.deadline) close_fd(in.fd);
        std::erase_if(incoming_, [](const Incoming& in) { return in.fd < 0; });
        run_timers();
    }
}

void SocketTransport::run_timers() {
    std::lock_guard<std::mutex> lock(mu_);
    int64_t now = now_ms();
    for (auto& r : resends_) {
        if (now < r.at) continue;
        send_to(client_fd_, r.packet, r.to);
        r.at = now + kBcastWaitMs;
        --r.left;
    }
    std::erase_if(resends_, [](const Resend& r) { return r.left <= 0; });
    if (!p_node()) return;
    for (auto& [name, owned] : names_) {
        if (!owned.registered || owned.conflict || now < owned.refresh_at) continue;
        auto pk = build_name_request(next_id(), kOpRefresh, kFlagRd, name, ont(), own_ip_, owned.ttl);
        send_to(client_fd_, pk, endpoint(settings_.wins, settings_.name_port));
        owned.refresh_at = now + int64_t{owned.ttl} * 500;
    }
}

void SocketTransport::on_datagram(int fd) {
    uint8_t buf[kDatagramMax];
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n < 0 || static_cast<size_t>(n) > sizeof buf || flen < sizeof from) return;
    NamePacket pk;
    if (!parse_name_packet(buf, static_cast<size_t>(n), pk)) return;
    uint32_t ip = ntohl(from.sin_addr.s_addr);
    // Our own requests come back to us as broadcasts.
    if (ntohs(from.sin_port) == client_port_ && (ip == own_ip_ || ip == settings_.bind)) return;
    on_name_packet(pk, from);
}

void SocketTransport::mark_conflict_locked(OwnedName& owned, const NbtName& name) {
    owned.conflict = true;
    for (auto& [id, l] : listens_)
        if (l.local == name && l.result == NbtStatus::pending) l.result = NbtStatus::name_conflict;
    note_listen_done();
}

// A NAME CONFLICT DEMAND: the name server (or, on a broadcast network, the node that found two
// owners) tells this node that a name it holds is not its own.
void SocketTransport::on_name_response(const NamePacket& pk, const sockaddr_in& from) {
    if (pk.opcode != kOpRegistration || pk.rcode != kRcodeCftErr || !pk.has_record || pk.record_scoped) return;
    if (p_node() && ntohl(from.sin_addr.s_addr) != settings_.wins) return;
    std::lock_guard<std::mutex> lock(mu_);
    auto owned = find_owned_locked(pk.record_name);
    if (owned != names_.end()) mark_conflict_locked(owned->second, owned->first);
}

void SocketTransport::on_name_packet(const NamePacket& pk, const sockaddr_in& from) {
    if (pk.response) return on_name_response(pk, from);
    if (!pk.has_question || pk.question_scoped) return;
    bool broadcast = (pk.flags & kFlagBroadcast) != 0;
    // A P-node takes no part in broadcasts; a node-status query is answered whatever its flags
    // say (nbtscan marks its unicast query as a broadcast).
    if (p_node() && broadcast && pk.question_type != kTypeNbstat) return;
    std::lock_guard<std::mutex> lock(mu_);
    auto owned = find_owned_locked(pk.question);
    // A name in conflict is listed in the node status, with its flag, and otherwise not spoken for.
    bool listed = owned != names_.end();
    bool ours = listed && !owned->second.conflict;
    if (pk.opcode == kOpQuery && pk.question_type == kTypeNb && ours && !pk.has_record) {
        send_to(name_fd_, build_name_response(pk.id, kOpQuery, kFlagAa | (pk.flags & kFlagRd), kRcodeOk, pk.question,
                                              ont(), own_ip_, kRegistrationTtl),
                from);
    } else if (pk.opcode == kOpQuery && pk.question_type == kTypeNbstat && !pk.has_record &&
               (listed || pk.question == wildcard_name())) {
        std::vector<StatusEntry> list;
        for (auto& [name, o] : names_)
            if (o.registered)
                list.push_back({name, static_cast<uint16_t>(ont() | kNameActive | (o.conflict ? kNameConflict : 0))});
        send_to(name_fd_, build_node_status(pk.id, pk.question, list), from);
    } else if (pk.opcode == kOpRegistration && ours && pk.has_record && same_name(pk.record_name, pk.question) &&
               pk.has_address && pk.address != own_ip_ && !p_node()) {
        if (pk.flags & kFlagRd) {
            // Defence: the name is taken.
            send_to(name_fd_, build_name_response(pk.id, kOpRegistration, kFlagAa | kFlagRd | kFlagRa, kRcodeActErr,
                                                  pk.question, ont(), own_ip_, 0),
                    from);
        } else {
            mark_conflict_locked(owned->second, owned->first);  // another node overwrote it
        }
    }
}

}  // namespace nbt_socket

std::unique_ptr<NbtTransport> make_socket_transport(const NbtSettings& settings) {
    return std::make_unique<nbt_socket::SocketTransport>(settings);
}

}  // namespace kelpo::platform
