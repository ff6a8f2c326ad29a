// The socket transport. One service thread answers the name service (queries, node status,
// defence of owned names), repeats releases, refreshes names at the name server and takes
// incoming session requests; the caller's thread runs its own registrations, queries, calls and
// the messages of its sessions. The name table, the listens and the session table are shared
// under one mutex; a session's socket belongs to the caller once the session is open.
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
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/nbt.h"
#include "platform/nbt_wire.h"

namespace kelpo::platform {

namespace {

using namespace nbt;

// Timers of the name service (broadcast tries, name-server tries) and of the session service.
constexpr int kBcastTries = 3, kBcastWaitMs = 250;
// Counts and waits multiply into how long a caller may block: three broadcast tries of 250 ms make
// 750 ms of silence, three name-server tries of 2000 ms make 6 s.
constexpr int kUcastTries = 3, kUcastWaitMs = 2000;
// Caps the extra time a WACK may ask for, so that a large ttl in that packet cannot hold up the
// caller for longer than a minute per WACK.
constexpr int kMaxWackWaitMs = 60000;
constexpr int kConnectWaitMs = 5000;
constexpr int kSessionAnswerWaitMs = 10000;
constexpr int kIncomingRequestWaitMs = 5000;
constexpr int kStallMs = 30000;  // a message that stops half-way for this long ends its session
// Retargets are followed in addition to the first connection, so one call makes at most four
// connection attempts.
constexpr int kMaxRetargets = 3;
// In seconds, as the ttl travels in the packets. Refresh times are kept in milliseconds, so this
// number is multiplied before it is compared with now_ms().
constexpr uint32_t kRegistrationTtl = 300000;
constexpr int kDefaultSessions = 6, kDefaultNames = 16;
constexpr size_t kMaxIncoming = 8;  // session requests being read at once
constexpr size_t kDatagramMax = 1500;

// Taken from the steady clock, because every deadline here is a difference of two readings and a
// change of the system time must not stretch or cut a wait. The value has no meaning as a date.
int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Takes ip and port in host byte order, the order in which settings, own_ip_ and
// NamePacket::address are kept, and swaps them here. A value already in network order must not be
// passed.
sockaddr_in endpoint(uint32_t ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

// Leaves -1 behind, so closing the same variable twice does nothing the second time. That matters
// because a number that was closed may already belong to another open file.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Accepts the star followed by 14 NULs or by 14 blanks, but not a mixture of both. Byte 15, the
// type byte, is left out of the test, so a wildcard listen matches whatever type it was given.
bool is_wildcard(const NbtName& n) {
    if (n[0] != '*') return false;
    bool zeros = true, blanks = true;
    for (int i = 1; i < 15; ++i) {
        zeros = zeros && n[i] == 0;
        blanks = blanks && n[i] == ' ';
    }
    return zeros || blanks;
}

// Names from the network are compared as NetBIOS-over-TCP/IP peers do (nmbd among them pads
// with blanks and ignores case): without regard to case, trailing blanks and trailing NULs alike;
// the type byte must agree.
bool same_name(const NbtName& a, const NbtName& b) {
    if (a[15] != b[15]) return false;
    // Counts the characters before the padding, looking at bytes 0 to 14. "AB" padded with blanks
    // and "AB" padded with NULs both give 2, and a name of padding alone gives 0.
    auto length = [](const NbtName& n) {
        size_t l = 15;
        while (l > 0 && (n[l - 1] == ' ' || n[l - 1] == 0)) --l;
        return l;
    };
    size_t la = length(a);
    if (la != length(b)) return false;
    for (size_t i = 0; i < la; ++i) {
        uint8_t x = a[i], y = b[i];
        // Folds ASCII letters by hand, 'a' (97) to 'A' (65), so that the result does not depend on
        // the locale. Bytes outside 'a' to 'z' must agree exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<uint8_t>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<uint8_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// An entry is put in the table before its registration has gone over the network. Until registered
// is set, it holds the place and blocks a duplicate, but it is neither answered for, defended,
// released nor usable for calls and listens.
struct OwnedName {
    bool registered = false;
    bool conflict = false;
    uint32_t ttl = 0;
    int64_t refresh_at = 0;  // P-node: when to refresh at the name server
};

// Stays in the table after it has completed or failed, until poll_listen collects the outcome or
// cancel_listen or a reset removes it. session and caller carry a value once result is ok.
struct Listen {
    NbtName local, remote;
    NbtStatus result = NbtStatus::pending;
    int session = 0;
    NbtName caller{};
};

// Held through a unique_ptr in the session table, so its address stays the same while other
// sessions come and go; receive relies on that when it keeps a pointer after giving up the mutex.
struct Session {
    int fd = -1;
    SessionReader reader;
    bool ended = false;  // the peer closed, or the connection failed
};

// An accepted connection whose session request has not been read completely. data collects the
// header and the trailer across several reads, and deadline is fixed at accept time, so a peer
// that sends byte by byte gains no extra time.
struct Incoming {
    int fd = -1;
    int64_t deadline = 0;
    std::vector<uint8_t> data;
};

// A packet to be repeated without waiting for an answer. left counts the transmissions still to
// come, not those made, and at is the now_ms() time of the next one.
struct Resend {
    std::vector<uint8_t> packet;
    sockaddr_in to;
    int left = 0;
    int64_t at = 0;
};

// A session socket as the reader sees it: blocking between messages, bounded inside one (the
// socket's receive time-out is the stall limit, so each read stays one system call).
class FdSource : public ByteSource {
public:
    // Borrows the descriptor and does not close it; the session record remains the owner.
    explicit FdSource(int fd) : fd_(fd) {}
    long read(uint8_t* out, size_t max, bool mid_message) override {
        while (true) {
            ssize_t n = ::recv(fd_, out, max, 0);
            if (n >= 0) return static_cast<long>(n);
            if (errno == EINTR) continue;
            // The receive time-out shows up as EAGAIN. Between messages silence is normal, so the
            // wait simply begins again; inside a message the same time-out falls through to the
            // failure below and ends the wait after about 30 s.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && !mid_message) continue;
            return -1;
        }
    }

private:
    int fd_;
};

// Methods ending in _locked expect the caller to hold mu_, and so does queue_release, which
// appends to the shared resends_. mu_ is given up before waiting for name-service answers or a
// connection, because the service thread needs it for every packet it handles.
class SocketTransport : public NbtTransport {
public:
    explicit SocketTransport(const NbtSettings& s) : settings_(s) {}
    ~SocketTransport() override;

    NbtStatus reset(int max_sessions, int max_names) override;
    NbtStatus add_name(const NbtName& name) override;
    NbtStatus delete_name(const NbtName& name) override;
    NbtStatus call(const NbtName& remote, const NbtName& local, int& session) override;
    NbtStatus listen(const NbtName& remote, const NbtName& local, int& id) override;
    NbtStatus poll_listen(int id, int& session, NbtName& caller) override;
    NbtStatus cancel_listen(int id) override;
    NbtStatus send(int session, const uint8_t* data, size_t size) override;
    NbtStatus receive(int session, uint8_t* buffer, size_t capacity, size_t& received) override;
    NbtStatus hang_up(int session) override;

private:
    bool p_node() const { return settings_.wins != 0; }
    // Added to the flags of each name we register, release or report, so that the node type we
    // announce agrees with the way we really resolve names.
    uint16_t ont() const { return p_node() ? kNbOntP : 0; }
    NbtStatus open_locked();
    bool open_listener_locked();
    void stop();
    void wake();
    // Atomic because the caller's threads and the service thread both draw ids. The 32-bit counter
    // is cut to 16 bits, so after 65535 comes 0 and ids repeat after 65536 packets.
    uint16_t next_id() { return static_cast<uint16_t>(++transaction_); }
    void send_to(int fd, const std::vector<uint8_t>& packet, const sockaddr_in& to);
    // Sends packet tries times, wait_ms apart, to to; hands each answer with the packet's id to
    // answer, which returns true once it has what it waited for (or -1 ms to stop at once).
    template <typename F>
    bool transact(const std::vector<uint8_t>& packet, const sockaddr_in& to, int tries, int wait_ms, F answer);
    void queue_release(const NbtName& name);
    bool resolve(const NbtName& remote, uint32_t& ip);
    int new_session_locked(int fd);
    // The registered name that a name from the network means, or the end of the table.
    std::map<NbtName, OwnedName>::iterator find_owned_locked(const NbtName& name);
    int free_session_number_locked() const;

    void service();
    void on_datagram(int fd);
    void on_name_packet(const NamePacket& pk, const sockaddr_in& from, bool broadcast_socket);
    void on_accept(int listen_fd);
    bool on_incoming(Incoming& in);  // false: done with it (closed or handed on)
    void answer_session_request(Incoming& in);
    void run_timers();

    NbtSettings settings_;
    std::mutex mu_;
    // When both mutexes are needed, this one is taken first and mu_ second, as add_name does at
    // its end. Taking it while holding mu_ would allow a deadlock. It also keeps two transactions
    // from reading each other's answers off client_fd_.
    std::mutex client_mu_;  // one caller transaction at a time on the client socket
    bool opened_ = false;
    uint32_t own_ip_ = 0, bcast_ = 0;
    uint16_t client_port_ = 0;
    // name_fd_ and bcast_fd_ are read by the service thread, client_fd_ is read by transact.
    // listen_fd_ appears later than the others, at the first listen, which is why the service loop
    // fetches it under the mutex on each round.
    int name_fd_ = -1, bcast_fd_ = -1, client_fd_ = -1, listen_fd_ = -1, wake_fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint32_t> transaction_{0};
    int max_sessions_ = kDefaultSessions, max_names_ = kDefaultNames;
    std::map<NbtName, OwnedName> names_;
    std::map<int, Listen> listens_;
    // Incremented before use, so the first listen gets id 1. Unlike session numbers, ids are not
    // reused when a listen ends.
    int next_listen_ = 0;
    std::map<int, std::unique_ptr<Session>> sessions_;
    // The number handed out most recently. The search for a free one starts behind it, so a number
    // just freed is not given out again at once.
    int last_session_ = 0;
    std::vector<Incoming> incoming_;   // service thread only
    // Guarded by mu_: releases are queued on the caller's thread and repeated on the service
    // thread.
    std::vector<Resend> resends_;
};

// The address of the interface whose network holds ip (any non-loopback one for 0.0.0.0), and
// that network's broadcast address.
void find_interface(uint32_t ip, uint32_t& own, uint32_t& bcast) {
    // Both results are set before the list is fetched, so a failure or a search without a match
    // leaves own equal to ip and bcast 0. The caller replaces those zeros with fallbacks.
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

int udp_socket(uint32_t ip, uint16_t port, bool broadcast) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Without this option the system refuses to send to a broadcast address. The listening sockets
    // do not ask for it, since the broadcasts go out through client_fd_.
    if (broadcast) ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in a = endpoint(ip, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void tune_session_socket(int fd) {
    // A silent connection is probed after 60 s and then every 10 s; three unanswered probes give
    // it up, so a vanished peer is noticed after about 90 s even when the reader is waiting
    // between messages.
    int one = 1, idle = 60, interval = 10, count = 3;
    timeval stall{kStallMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &stall, sizeof stall);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// Writes all of len bytes, waiting at most wait_ms for room; false on failure.
bool write_all(int fd, const uint8_t* p, size_t len, int wait_ms) {
    while (len > 0) {
        // MSG_DONTWAIT lets poll do the waiting whatever mode the socket is in, and MSG_NOSIGNAL
        // turns a write to a closed connection into an error instead of a SIGPIPE that would end
        // the program.
        ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            len -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pf{fd, POLLOUT, 0};
            // The limit holds for each wait, not for the whole call: once some bytes have been
            // accepted, the next wait gets the full wait_ms again.
            if (::poll(&pf, 1, wait_ms) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Reads exactly len bytes within wait_ms; false on end, failure or time-out.
bool read_exact(int fd, uint8_t* p, size_t len, int wait_ms) {
    // One deadline for all bytes, unlike write_all: each round waits for what is left of it, so a
    // peer that sends single bytes cannot prolong the read.
    int64_t deadline = now_ms() + wait_ms;
    while (len > 0) {
        int64_t left = deadline - now_ms();
        if (left <= 0) return false;
        pollfd pf{fd, POLLIN, 0};
        int r = ::poll(&pf, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n = ::recv(fd, p, len, MSG_DONTWAIT);
        // A socket reported as readable may still have nothing to give, so EAGAIN goes back to
        // poll, which still respects the deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

SocketTransport::~SocketTransport() {
    // The service thread has to be gone before anything else happens, since the rest of the
    // destructor uses the name table, the sessions and the descriptors without the mutex.
    stop();
    // Every name still owned is given back once, so that a peer or the name server does not
    // keep it after the program has ended.
    for (auto& [name, owned] : names_) {
        if (!owned.registered || client_fd_ < 0) continue;
        uint8_t flags = p_node() ? 0 : kFlagBroadcast;
        auto pk = build_name_request(next_id(), kOpRelease, flags, name, ont(), own_ip_, 0);
        send_to(client_fd_, pk, endpoint(p_node() ? settings_.wins : bcast_, settings_.name_port));
    }
    for (auto& [n, s] : sessions_) close_fd(s->fd);
    for (auto& in : incoming_) close_fd(in.fd);
    close_fd(name_fd_);
    close_fd(bcast_fd_);
    close_fd(client_fd_);
    close_fd(listen_fd_);
    close_fd(wake_fd_);
}

void SocketTransport::stop() {
    // The thread exists once open_locked has succeeded. A transport that was never opened has
    // nothing to join, and joining such a thread object would throw.
    if (!thread_.joinable()) return;
    // Set before the wake-up, so that the service thread finds the flag as soon as its poll
    // returns. In the other order it could wake, see no flag and go back to sleep.
    stopping_ = true;
    wake();
    thread_.join();
}

void SocketTransport::wake() {
    if (wake_fd_ < 0) return;
    // An eventfd takes exactly 8 bytes and adds them to its counter. Several wake-ups before the
    // service thread runs add up and are cleared by its single read.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

// Runs at the first operation that needs the network and returns at once afterwards. On failure
// all descriptors are closed and opened_ stays false, so a later operation starts again from the
// beginning.
NbtStatus SocketTransport::open_locked() {
    if (opened_) return NbtStatus::ok;
    if (!settings_.error.empty()) return NbtStatus::bad_settings;
    find_interface(settings_.bind, own_ip_, bcast_);
    if (own_ip_ == 0) own_ip_ = 0x7F000001;
    // The broadcast address comes from the settings if they name one, else from the interface
    // found, else it is 255.255.255.255.
    if (settings_.bcast) bcast_ = settings_.bcast;
    if (bcast_ == 0) bcast_ = 0xFFFFFFFF;
    name_fd_ = udp_socket(settings_.bind, settings_.name_port, false);
    // A socket bound to one address hears no broadcasts: a B-node listens on the broadcast
    // address as well.
    if (name_fd_ >= 0 && !p_node() && settings_.bind != 0)
        bcast_fd_ = udp_socket(bcast_, settings_.name_port, false);
    // Port 0 lets the system choose a free port. Requests therefore leave from a port other than
    // the name-service port, so their answers arrive here and not at the service thread.
    client_fd_ = udp_socket(settings_.bind, 0, true);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool ok = name_fd_ >= 0 && client_fd_ >= 0 && wake_fd_ >= 0 &&
              (p_node() || settings_.bind == 0 || bcast_fd_ >= 0);
    if (ok) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ok = ::getsockname(client_fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        // Needed by on_datagram to recognise our own broadcasts, so it must be known before the
        // service thread starts below.
        client_port_ = ntohs(a.sin_port);
    }
    if (!ok) {
        close_fd(name_fd_);
        close_fd(bcast_fd_);
        close_fd(client_fd_);
        close_fd(wake_fd_);
        return NbtStatus::open_failure;
    }
    opened_ = true;
    stopping_ = false;
    // Started last, when all descriptors the thread polls are in place. The caller still holds
    // mu_, so the thread stops at its first lock until this operation has released it.
    thread_ = std::thread([this] { service(); });
    return NbtStatus::ok;
}

bool SocketTransport::open_listener_locked() {
    if (listen_fd_ >= 0) return true;
    // Non-blocking, because on_accept keeps accepting until nothing is left; on a blocking socket
    // that last accept would stall the service thread.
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
    // The service thread may be sleeping in a poll that does not include this socket yet. Waking
    // it makes it build its list anew.
    wake();
    return true;
}

void SocketTransport::send_to(int fd, const std::vector<uint8_t>& packet, const sockaddr_in& to) {
    ::sendto(fd, packet.data(), packet.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

template <typename F>
bool SocketTransport::transact(const std::vector<uint8_t>& packet, const sockaddr_in& to, int tries,
                               int wait_ms, F answer) {
    // The id stands in the first two bytes, high byte first: 0x12 and 0x34 give 0x1234. All tries
    // send the same packet, so a late answer to the first try still counts during the third.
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
            // MSG_TRUNC makes the call return the datagram's real length even when it did not fit,
            // and that is how the next line can tell an oversized one from one of exactly 1500
            // bytes.
            ssize_t n = ::recvfrom(client_fd_, buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &flen);
            if (n < 0 || static_cast<size_t>(n) > sizeof buf) continue;  // a datagram too long is dropped
            NamePacket pk;
            // Answers to earlier transactions and to refreshes and releases, which nobody waits
            // for, also collect in this socket. The id sorts them out, and skipping one does not
            // restart the deadline.
            if (!parse_name_packet(buf, static_cast<size_t>(n), pk) || !pk.response || pk.id != id) continue;
            int extend = 0;
            if (answer(pk, ntohl(from.sin_addr.s_addr), extend)) return true;
            // Counts from now and replaces the current try's deadline, so the request is not
            // repeated while the server works on it. The number of tries stays the same.
            if (extend > 0) deadline = now_ms() + extend;  // a WACK: the server asks for time
        }
    }
    return false;
}

// Brings the transport back to an empty state with new limits; a limit of 0 or less selects the
// default. An add_name still waiting for the network finds its entry gone and reports cancelled.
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
        if (owned.registered) queue_release(name);
    names_.clear();
    max_sessions_ = max_sessions > 0 ? max_sessions : kDefaultSessions;
    max_names_ = max_names > 0 ? max_names : kDefaultNames;
    wake();
    return NbtStatus::ok;
}

void SocketTransport::queue_release(const NbtName& name) {
    uint8_t flags = p_node() ? 0 : kFlagBroadcast;
    Resend r;
    r.packet = build_name_request(next_id(), kOpRelease, flags, name, ont(), own_ip_, 0);
    r.to = endpoint(p_node() ? settings_.wins : bcast_, settings_.name_port);
    send_to(client_fd_, r.packet, r.to);  // the first at once: the program may end right after
    // One of the three transmissions has just been made, so two are left for run_timers, the first
    // due in 250 ms.
    r.left = kBcastTries - 1;
    r.at = now_ms() + kBcastWaitMs;
    resends_.push_back(std::move(r));
}

// Works in three steps: it reserves the entry under mu_, negotiates with mu_ free so that the
// service thread goes on answering, then takes mu_ again to confirm or remove the entry. The table
// may have changed in between, so the entry is looked up anew.
NbtStatus SocketTransport::add_name(const NbtName& name) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        NbtStatus st = open_locked();
        if (st != NbtStatus::ok) return st;
        if (names_.count(name)) return NbtStatus::duplicate_name;
        if (static_cast<int>(names_.size()) >= max_names_) return NbtStatus::name_table_full;
        // Counts towards max_names_ straight away, so two simultaneous calls cannot both take the
        // last place or the same name.
        names_[name] = OwnedName{};
    }
    std::lock_guard<std::mutex> client(client_mu_);
    NbtStatus result = NbtStatus::ok;
    uint32_t ttl = kRegistrationTtl;
    if (p_node()) {
        auto pk = build_name_request(next_id(), kOpRegistration, kFlagRd, name, ont(), own_ip_, kRegistrationTtl);
        bool answered = transact(pk, endpoint(settings_.wins, settings_.name_port), kUcastTries, kUcastWaitMs,
                                 [&](const NamePacket& r, uint32_t from, int& extend) {
                                     // A P-node lets the name server decide and nobody else; an
                                     // answer from another address is passed over and the wait
                                     // goes on.
                                     if (from != settings_.wins) return false;
                                     if (r.opcode == kOpWack) {
                                         // The ttl of a WACK is in seconds: 5 gives 5000 ms, 100
                                         // is cut to 60000 ms. The product is formed in 64 bits,
                                         // because a large ttl would overflow an int. A ttl of 0
                                         // falls back to the ordinary 2000 ms.
                                         extend = std::min<int64_t>(int64_t{r.ttl} * 1000, kMaxWackWaitMs);
                                         if (extend <= 0) extend = kUcastWaitMs;
                                         return false;
                                     }
                                     if (r.opcode != kOpRegistration) return false;
                                     result = r.rcode == kRcodeOk ? NbtStatus::ok : NbtStatus::name_in_use;
                                     // The server may grant another lifetime than the one
                                     // requested, and refreshes then follow it. A ttl of 0 leaves
                                     // the requested value, since it would make the name due for
                                     // refresh all the time.
                                     if (r.ttl) ttl = r.ttl;
                                     return true;
                                 });
        // Silence means failure here, but success for a B-node, whose peers speak up when they
        // object.
        if (!answered) result = NbtStatus::timed_out;
    } else {
        auto pk = build_name_request(next_id(), kOpRegistration, kFlagRd | kFlagBroadcast, name, ont(), own_ip_,
                                     kRegistrationTtl);
        // The return value is ignored on purpose: result changes when somebody objects, and
        // running through all three tries without an objection is the good outcome. Positive
        // answers are skipped because they do not settle the question.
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
    // Half the lifetime: ttl is in seconds and refresh_at in milliseconds, so ttl * 1000 / 2. For
    // 300000 s this is 150000000 ms, almost 42 hours. The 64-bit product leaves room for any
    // 32-bit ttl.
    it->second.refresh_at = now_ms() + int64_t{ttl} * 500;
    return NbtStatus::ok;
}

// Does not wait for the network: the name leaves the table at once and the releases are repeated
// in the background. Sessions opened under the name stay open.
NbtStatus SocketTransport::delete_name(const NbtName& name) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = names_.find(name);
    if (it == names_.end() || !it->second.registered) return NbtStatus::local_name_not_found;
    names_.erase(it);
    queue_release(name);
    // Pending listens on the name are marked, not erased, so that the next poll_listen can report
    // why they ended.
    for (auto& [id, l] : listens_)
        if (l.local == name && l.result == NbtStatus::pending) l.result = NbtStatus::name_deleted;
    return NbtStatus::ok;
}

// Leaves ip untouched when it returns false. A name registered here is answered from the table,
// because on_datagram drops our own broadcasts and so nobody would answer a query for it.
bool SocketTransport::resolve(const NbtName& remote, uint32_t& ip) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = names_.find(remote);
        if (it != names_.end() && it->second.registered) {
            ip = settings_.bind ? settings_.bind : own_ip_;
            return true;
        }
    }
    std::lock_guard<std::mutex> client(client_mu_);
    bool found = false;
    auto take = [&](const NamePacket& r, uint32_t from, int&) {
        if (r.opcode != kOpQuery || (p_node() && from != settings_.wins)) return false;
        // Returning true ends the transaction with found still false, so a P-node learns of an
        // unknown name at once instead of after 6 s. A B-node ignores the refusal, as another node
        // may still hold the name.
        if (r.rcode != kRcodeOk) return p_node();  // the name server knows no such name
        if (!r.has_address || r.address == 0 || r.record_type != kTypeNb) return false;
        ip = r.address;
        found = true;
        return true;
    };
    if (p_node())
        transact(build_name_query(next_id(), remote, kFlagRd), endpoint(settings_.wins, settings_.name_port),
                 kUcastTries, kUcastWaitMs, take);
    else
        transact(build_name_query(next_id(), remote, kFlagRd | kFlagBroadcast), endpoint(bcast_, settings_.name_port),
                 kBcastTries, kBcastWaitMs, take);
    return found;
}

std::map<NbtName, OwnedName>::iterator SocketTransport::find_owned_locked(const NbtName& name) {
    // The exact spelling is a quick lookup and takes precedence. The scan behind it finds names
    // that differ in case or padding, at the price of walking the whole table.
    auto it = names_.find(name);
    if (it != names_.end() && it->second.registered) return it;
    for (it = names_.begin(); it != names_.end(); ++it)
        if (it->second.registered && same_name(it->first, name)) return it;
    return names_.end();
}

int SocketTransport::free_session_number_locked() const {
    for (int i = 1; i <= 254; ++i) {
        // Walks the numbers 1 to 254 in a circle, starting behind the last one: with last_session_
        // at 5 it tries 6, 7 and so on, and 5 itself at the end; after 254 comes 1. The result 0
        // is free to mean that none is left.
        int n = (last_session_ + i - 1) % 254 + 1;
        if (!sessions_.count(n)) return n;
    }
    return 0;
}

// Takes over fd when it succeeds. When it returns 0, fd still belongs to the caller, who has to
// close it.
int SocketTransport::new_session_locked(int fd) {
    int n = free_session_number_locked();
    if (n == 0) return 0;
    auto s = std::make_unique<Session>();
    s->fd = fd;
    sessions_[n] = std::move(s);
    last_session_ = n;
    return n;
}

// Checks the tables under mu_, then resolves, connects and exchanges the session request without
// it. The socket stays private to this call until the positive answer has come, so each failure
// before that has just the socket to close.
NbtStatus SocketTransport::call(const NbtName& remote, const NbtName& local, int& session) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        NbtStatus st = open_locked();
        if (st != NbtStatus::ok) return st;
        auto it = names_.find(local);
        if (it == names_.end() || !it->second.registered) return NbtStatus::local_name_not_found;
        if (static_cast<int>(sessions_.size()) >= max_sessions_) return NbtStatus::session_table_full;
    }
    uint32_t ip;
    if (!resolve(remote, ip)) return NbtStatus::remote_name_not_found;
    uint16_t port = settings_.session_port;
    // Built once and sent unchanged on each hop, since a retarget changes the address and port but
    // not the names.
    auto request = build_session_request(remote, local);
    for (int hop = 0; hop <= kMaxRetargets; ++hop) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return NbtStatus::open_failure;
        if (settings_.bind) {
            sockaddr_in a = endpoint(settings_.bind, 0);
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        sockaddr_in to = endpoint(ip, port);
        int r = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            // A non-blocking connect becomes writable both when it succeeds and when it fails;
            // SO_ERROR tells which. The result is copied into errno, so the code below treats an
            // immediate and a delayed failure alike.
            if (::poll(&p, 1, kConnectWaitMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0)
                r = err == 0 ? 0 : -1, errno = err;
            else
                r = -1, errno = ETIMEDOUT;
        }
        if (r != 0) {
            // Kept before the close, which may overwrite errno.
            bool refused = errno == ECONNREFUSED;
            ::close(fd);
            // A node that holds the name but takes no session refuses the connection.
            return refused ? NbtStatus::open_rejected : NbtStatus::remote_name_not_found;
        }
        uint8_t head[kSessionHeaderSize];
        if (!write_all(fd, request.data(), request.size(), kSessionAnswerWaitMs) ||
            !read_exact(fd, head, sizeof head, kSessionAnswerWaitMs)) {
            ::close(fd);
            return NbtStatus::open_rejected;
        }
        uint8_t type;
        uint32_t length;
        uint8_t trailer[6] = {};
        bool good = parse_session_header(head, type, length);
        if (good && type == kSessionPositive && length == 0) {
            // The socket was non-blocking so that connecting could be bounded. From here on reads
            // and writes are to block, with the receive time-out set by tune_session_socket as
            // their limit on the reading side.
            int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            tune_session_socket(fd);
            std::lock_guard<std::mutex> lock(mu_);
            session = new_session_locked(fd);
            if (session == 0) {
                ::close(fd);
                return NbtStatus::session_table_full;
            }
            return NbtStatus::ok;
        }
        if (good && type == kSessionNegative && length == 1 && read_exact(fd, trailer, 1, kSessionAnswerWaitMs)) {
            ::close(fd);
            return trailer[0] == kCalledNotPresent ? NbtStatus::remote_name_not_found : NbtStatus::open_rejected;
        }
        if (good && type == kSessionRetarget && length == 6 && read_exact(fd, trailer, 6, kSessionAnswerWaitMs)) {
            ::close(fd);
            // Four address bytes, high byte first, then two port bytes: 0x00 and 0x8B give port
            // 139. The cast keeps a first byte of 128 or more from being shifted into the sign bit
            // of an int.
            ip = static_cast<uint32_t>(trailer[0]) << 24 | trailer[1] << 16 | trailer[2] << 8 | trailer[3];
            port = static_cast<uint16_t>(trailer[4] << 8 | trailer[5]);
            continue;
        }
        ::close(fd);
        return NbtStatus::open_rejected;
    }
    return NbtStatus::open_rejected;
}

NbtStatus SocketTransport::listen(const NbtName& remote, const NbtName& local, int& id) {
    std::lock_guard<std::mutex> lock(mu_);
    NbtStatus st = open_locked();
    if (st != NbtStatus::ok) return st;
    auto it = names_.find(local);
    if (it == names_.end() || !it->second.registered) return NbtStatus::local_name_not_found;
    // Each pending listen reserves room for the session it may become. With the default limit of
    // 6, four sessions and two pending listens leave no place for another. A completed listen is
    // not counted here, as its session already stands in the table.
    size_t waiting = 0;
    for (auto& [n, l] : listens_) waiting += l.result == NbtStatus::pending;
    if (static_cast<int>(sessions_.size() + waiting) >= max_sessions_) return NbtStatus::session_table_full;
    if (!open_listener_locked()) return NbtStatus::open_failure;
    id = ++next_listen_;
    Listen l;
    l.local = local;
    l.remote = remote;
    listens_[id] = l;
    return NbtStatus::pending;
}

NbtStatus SocketTransport::poll_listen(int id, int& session, NbtName& caller) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = listens_.find(id);
    if (it == listens_.end()) return NbtStatus::cancelled;
    NbtStatus st = it->second.result;
    if (st == NbtStatus::pending) return st;
    session = it->second.session;
    caller = it->second.caller;
    // The outcome is handed over once. A second poll with the same id finds nothing and gets
    // cancelled, the same answer as for an id that never existed.
    listens_.erase(it);
    return st;
}

NbtStatus SocketTransport::cancel_listen(int id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = listens_.find(id);
    if (it == listens_.end()) return NbtStatus::cancelled;
    if (it->second.result == NbtStatus::ok) {  // completed meanwhile: the session is dropped
        auto s = sessions_.find(it->second.session);
        if (s != sessions_.end()) {
            close_fd(s->second->fd);
            sessions_.erase(s);
        }
    }
    listens_.erase(it);
    return NbtStatus::ok;
}

NbtStatus SocketTransport::send(int session, const uint8_t* data, size_t size) {
    // Copied out under the mutex, so that a write which blocks on a slow peer does not stop the
    // service thread.
    int fd;
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = sessions_.find(session);
        if (it == sessions_.end()) return NbtStatus::no_such_session;
        if (it->second->ended) return it->second->reader.broken() ? NbtStatus::session_broken : NbtStatus::session_closed;
        fd = it->second->fd;
    }
    // The length field has 17 bits, so 131071 bytes is the most one message can hold. The test
    // stands before the first write, so a refused message puts nothing on the stream.
    if (size > kMaxSessionLength) return NbtStatus::session_broken;
    // A peer that has hung up is seen before anything is written into the void.
    uint8_t head[kSessionHeaderSize];
    build_session_header(kSessionMessage, static_cast<uint32_t>(size), head);
    iovec iov[2] = {{head, sizeof head}, {const_cast<uint8_t*>(data), size}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = 2;
    size_t total = sizeof head + size;
    // One write for header and payload; a rest that did not fit follows.
    while (total > 0) {
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EPIPE ? NbtStatus::session_closed : NbtStatus::session_broken;
        }
        total -= static_cast<size_t>(n);
        size_t k = static_cast<size_t>(n);
        // Steps over the parts that went out completely. With a 4-byte header, a 10-byte payload
        // and 6 bytes written, the header is consumed and k becomes 2; the payload then starts 2
        // bytes later with 8 left. An empty payload is stepped over too, since 0 >= 0.
        while (msg.msg_iovlen > 0 && k >= msg.msg_iov[0].iov_len) {
            k -= msg.msg_iov[0].iov_len;
            ++msg.msg_iov;
            --msg.msg_iovlen;
        }
        if (msg.msg_iovlen > 0) {
            msg.msg_iov[0].iov_base = static_cast<uint8_t*>(msg.msg_iov[0].iov_base) + k;
            msg.msg_iov[0].iov_len -= k;
        }
    }
    return NbtStatus::ok;
}

NbtStatus SocketTransport::receive(int session, uint8_t* buffer, size_t capacity, size_t& received) {
    received = 0;
    Session* s;
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = sessions_.find(session);
        if (it == sessions_.end()) return NbtStatus::no_such_session;
        s = it->second.get();
    }
    // The session record stays while its owner, this thread, uses it.
    FdSource source(s->fd);
    NbtStatus st = s->reader.receive(source, buffer, capacity, received);
    // Remembered so that a later send reports the end of the session without writing. The entry
    // and its socket stay until hang_up or reset removes them.
    if (st == NbtStatus::session_closed || st == NbtStatus::session_broken) s->ended = true;
    return st;
}

NbtStatus SocketTransport::hang_up(int session) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return NbtStatus::no_such_session;
    ::shutdown(it->second->fd, SHUT_WR);
    close_fd(it->second->fd);
    sessions_.erase(it);
    return NbtStatus::ok;
}

// --- The service thread ----------------------------------------------------------------------

void SocketTransport::service() {
    while (!stopping_) {
        // Built anew on each round, because the listener and the incoming connections change. The
        // order matters: the wake descriptor is at index 0, then come the fixed sockets, and from
        // first_incoming on the entries run parallel to incoming_.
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
        // Sleeps for a second at most, which is how refreshes come due without being included
        // here. Deadlines and repeats that are nearer shorten the wait, and one already past makes
        // it 0.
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
        // Tested right after the wake-up, so that no further packet is handled while the
        // destructor waits for the thread.
        if (stopping_) break;
        if (r < 0 && errno != EINTR) break;
        if (r > 0) {
            if (fds[0].revents) {
                uint64_t v;
                // Resets the counter; otherwise the descriptor would stay readable and poll would
                // return at once on every round.
                [[maybe_unused]] ssize_t n = ::read(wake_fd_, &v, sizeof v);
            }
            // on_accept may append to incoming_, for which fds has no entry. With two polled
            // connections and one new, index 2 is kept as it is instead of looking past the end of
            // fds.
            size_t polled = incoming_.size();
            for (size_t i = 1; i < first_incoming; ++i) {
                if (!fds[i].revents) continue;
                if (fds[i].fd == lfd) on_accept(lfd);
                else on_datagram(fds[i].fd);
            }
            std::vector<Incoming> keep;
            for (size_t i = 0; i < incoming_.size(); ++i) {
                // Connections accepted just now were not polled yet.
                bool alive = i >= polled || !fds[first_incoming + i].revents || on_incoming(incoming_[i]);
                if (alive) keep.push_back(std::move(incoming_[i]));
            }
            incoming_.swap(keep);
        }
        // Runs on every round, after the reads, so a request that was completed in time is
        // answered before its deadline is examined.
        int64_t now = now_ms();
        std::vector<Incoming> keep;
        for (auto& in : incoming_) {
            if (now >= in.deadline) close_fd(in.fd);
            else keep.push_back(std::move(in));
        }
        incoming_.swap(keep);
        run_timers();
    }
}

void SocketTransport::run_timers() {
    std::lock_guard<std::mutex> lock(mu_);
    int64_t now = now_ms();
    std::vector<Resend> keep;
    for (auto& r : resends_) {
        if (now >= r.at) {
            send_to(client_fd_, r.packet, r.to);
            r.at = now + kBcastWaitMs;
            --r.left;
        }
        // The packet is dropped after its last transmission: a left of 2 becomes 1 and is kept,
        // then 0 and is not.
        if (r.left > 0) keep.push_back(std::move(r));
    }
    resends_.swap(keep);
    if (!p_node()) return;
    for (auto& [name, owned] : names_) {
        if (!owned.registered || now < owned.refresh_at) continue;
        auto pk = build_name_request(next_id(), kOpRefresh, kFlagRd, name, ont(), own_ip_, owned.ttl);
        send_to(client_fd_, pk, endpoint(settings_.wins, settings_.name_port));
        // Set again without waiting for an answer; the next refresh follows after another half
        // lifetime. The answer arrives at client_fd_, where the next transaction skips it because
        // its id differs.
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
    on_name_packet(pk, from, fd == bcast_fd_);
}

void SocketTransport::on_name_packet(const NamePacket& pk, const sockaddr_in& from, bool) {
    // Responses belong to transact, which reads its own socket. Scoped names are ignored, since
    // the names registered here have no scope.
    if (pk.response || !pk.has_question || pk.question_scoped) return;
    bool broadcast = (pk.flags & kFlagBroadcast) != 0;
    // A P-node takes no part in broadcasts; a node-status query is answered whatever its flags
    // say (nbtscan marks its unicast query as a broadcast).
    if (p_node() && broadcast && pk.question_type != kTypeNbstat) return;
    std::lock_guard<std::mutex> lock(mu_);
    auto owned = find_owned_locked(pk.question);
    // Matches without regard to case and padding, so the answers below repeat pk.question as the
    // peer spelled it instead of our own form of the name.
    bool ours = owned != names_.end();
    if (pk.opcode == kOpQuery && pk.question_type == kTypeNb && ours && !pk.has_record) {
        send_to(name_fd_, build_name_response(pk.id, kOpQuery, kFlagAa | (pk.flags & kFlagRd), kRcodeOk, pk.question,
                                              ont(), own_ip_, kRegistrationTtl),
                from);
    } else if (pk.opcode == kOpQuery && pk.question_type == kTypeNbstat && !pk.has_record &&
               (ours || pk.question == wildcard_name())) {
        std::vector<StatusEntry> list;
        // Lists every registered name, not just the one asked for. A name still being registered
        // is left out, as it is not ours yet.
        for (auto& [name, o] : names_)
            if (o.registered)
                list.push_back({name, static_cast<uint16_t>(ont() | kNameActive | (o.conflict ? kNameConflict : 0))});
        send_to(name_fd_, build_node_status(pk.id, pk.question, list), from);
    } else if (pk.opcode == kOpRegistration && ours && pk.has_record && same_name(pk.record_name, pk.question) &&
               pk.has_address && pk.address != own_ip_ && !p_node()) {
        // The flag separates the two steps that add_name also makes: a request with it asks
        // whether anyone objects, so we answer; a demand without it announces a decision already
        // taken, so the conflict is noted and shows up in node-status answers.
        if (pk.flags & kFlagRd) {
            // Defence: the name is taken.
            send_to(name_fd_, build_name_response(pk.id, kOpRegistration, kFlagAa | kFlagRd | kFlagRa, kRcodeActErr,
                                                  pk.question, ont(), own_ip_, 0),
                    from);
        } else {
            owned->second.conflict = true;  // another node overwrote it
        }
    }
}

void SocketTransport::on_accept(int listen_fd) {
    while (true) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // Connections beyond the eighth are accepted and closed at once. Left in the queue, they
        // would keep the listening socket readable and the service loop would spin.
        if (incoming_.size() >= kMaxIncoming) {
            ::close(fd);
            continue;
        }
        Incoming in;
        in.fd = fd;
        in.deadline = now_ms() + kIncomingRequestWaitMs;
        incoming_.push_back(std::move(in));
    }
}

// Reads the 4-byte header first and then exactly the length it gives, never more, because bytes
// after the request already belong to the session and must stay in the socket. For a 68-byte
// trailer of which 30 bytes have arrived, the next read asks for 38.
bool SocketTransport::on_incoming(Incoming& in) {
    uint8_t buf[kSessionHeaderSize + kMaxSessionRequest];
    size_t want = kSessionHeaderSize;
    if (in.data.size() >= kSessionHeaderSize) {
        uint8_t type;
        uint32_t length;
        // The result needs no test: data reaches this size only through the check further down,
        // which closes the connection for a bad header. The length is therefore between 1 and 510,
        // and want fits buf.
        parse_session_header(in.data.data(), type, length);
        want = kSessionHeaderSize + length;
    }
    ssize_t n = ::recv(in.fd, buf, want - in.data.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) {
        close_fd(in.fd);
        return false;
    }
    in.data.insert(in.data.end(), buf, buf + n);
    if (in.data.size() == kSessionHeaderSize) {
        uint8_t type;
        uint32_t length;
        // A length of 0 is refused as well, since the next read would ask for no bytes and could
        // not be told from the end of the stream.
        if (!parse_session_header(in.data.data(), type, length) || type != kSessionRequest || length == 0 ||
            length > kMaxSessionRequest) {
            close_fd(in.fd);
            return false;
        }
        return true;
    }
    if (in.data.size() < want) return true;
    answer_session_request(in);
    return false;
}

void SocketTransport::answer_session_request(Incoming& in) {
    NbtName called, calling;
    bool called_scoped, calling_scoped;
    // A complete negative answer: type, flags, a length of 1 in two bytes, then the error code.
    // The code starts as unspecified, which is what a malformed trailer gets; the checks below
    // replace it.
    uint8_t answer[5] = {kSessionNegative, 0, 0, 1, kUnspecifiedError};
    // Held until the end, so the listen that was found cannot be cancelled or its name deleted
    // before the session has been attached to it.
    std::lock_guard<std::mutex> lock(mu_);
    if (parse_session_request(in.data.data() + kSessionHeaderSize, in.data.size() - kSessionHeaderSize, called,
                              called_scoped, calling, calling_scoped)) {
        auto owned = find_owned_locked(called);
        if (called_scoped || owned == names_.end()) {
            answer[4] = kCalledNotPresent;
        } else {
            Listen* match = nullptr;
            bool any = false;
            for (auto& [id, l] : listens_) {
                // An exact comparison is enough here: listen accepts a local name only in the
                // spelling under which it is registered, and owned->first is that spelling.
                if (l.result != NbtStatus::pending || l.local != owned->first) continue;
                any = true;
                // The listen with the lowest id that fits wins, as the map is ordered by id. any
                // remembers that the name had a listen at all, which decides between the two
                // refusals below.
                if (!calling_scoped && (is_wildcard(l.remote) || same_name(l.remote, calling))) {
                    match = &l;
                    break;
                }
            }
            if (!match) {
                answer[4] = any ? kNotListeningForCalling : kNotListeningOnCalled;
            } else if (free_session_number_locked() == 0) {
                answer[4] = kInsufficientResources;
            } else {
                uint8_t positive[4] = {kSessionPositive, 0, 0, 0};
                // Answered before the tables change: if the write fails, the listen stays pending
                // and can take the next caller. The free number checked above is still free,
                // because the mutex has been held since.
                if (write_all(in.fd, positive, sizeof positive, 1000)) {
                    int flags = ::fcntl(in.fd, F_GETFL);
                    ::fcntl(in.fd, F_SETFL, flags & ~O_NONBLOCK);
                    tune_session_socket(in.fd);
                    match->session = new_session_locked(in.fd);
                    match->caller = calling;
                    match->result = NbtStatus::ok;
                    // The session owns the socket now. Without this, the cleanup of incoming_
                    // would have a descriptor that is in use elsewhere.
                    in.fd = -1;
                    return;
                }
                close_fd(in.fd);
                return;
            }
        }
    }
    write_all(in.fd, answer, sizeof answer, 1000);
    close_fd(in.fd);
}

}  // namespace

// Opens nothing yet; the sockets and the service thread come with the first reset, add_name, call
// or listen, which is also when bad settings are reported.
std::unique_ptr<NbtTransport> make_socket_transport(const NbtSettings& settings) {
    return std::make_unique<SocketTransport>(settings);
}

}  // namespace kelpo::platform
