// The socket transport's parts shared by its two files: the name service and the service thread
// (nbt_socket.cpp), the session service (nbt_socket_session.cpp). One service thread answers the
// name service (queries, node status, defence of owned names), repeats releases, refreshes names
// at the name server and takes incoming session requests; the caller's thread runs its own
// registrations, queries, calls and the messages of its sessions. The name table, the listens
// and the session table are shared under one mutex; a session's socket belongs to the caller
// once the session is open.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "platform/nbt/nbt.h"
#include "platform/nbt/nbt_wire.h"

namespace kelpo::platform::nbt_socket {

using namespace nbt;

// Timers of the name service (broadcast tries, name-server tries) and of the session service.
constexpr int kBcastTries = 3, kBcastWaitMs = 250;
constexpr int kUcastTries = 3, kUcastWaitMs = 2000;
constexpr int kMaxWackWaitMs = 60000;
constexpr int kConnectWaitMs = 5000;
constexpr int kSessionAnswerWaitMs = 10000;
// A connection that sends no session request within this is closed; when kMaxIncoming are being
// read, the oldest makes way for a new one.
constexpr int kIncomingRequestWaitMs = 2000;
constexpr int kStallMs = 30000;  // a message that stops half-way, either way, for this long ends its session
constexpr int kMaxRetargets = 3;
constexpr uint32_t kRegistrationTtl = 300000;
constexpr int kDefaultSessions = 6, kDefaultNames = 16;
constexpr size_t kMaxIncoming = 8;  // session requests being read at once
constexpr size_t kDatagramMax = 1500;

inline int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline sockaddr_in endpoint(uint32_t ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

inline void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// How a wait for a socket ended.
enum class WaitEnd { ready, woken, timed_out };
// Waits for events on fd until deadline (now_ms; 0: none) or until wake (null: none) ends it.
WaitEnd wait_event(int fd, short events, int64_t deadline, const NbtWake* wake);

// Names from the network are compared as NetBIOS-over-TCP/IP peers do (nmbd among them pads
// with blanks and ignores case): without regard to case, trailing blanks and trailing NULs alike;
// the type byte must agree.
inline bool same_name(const NbtName& a, const NbtName& b) {
    if (a[15] != b[15]) return false;
    auto length = [](const NbtName& n) {
        size_t l = 15;
        while (l > 0 && (n[l - 1] == ' ' || n[l - 1] == 0)) --l;
        return l;
    };
    size_t la = length(a);
    if (la != length(b)) return false;
    for (size_t i = 0; i < la; ++i) {
        if (upper_ascii(int{a[i]}) != upper_ascii(int{b[i]})) return false;
    }
    return true;
}


struct OwnedName {
    bool registered = false;
    bool conflict = false;
    uint32_t ttl = 0;
    int64_t refresh_at = 0;  // P-node: when to refresh at the name server
};

struct Listen {
    NbtName local, remote;
    NbtStatus result = NbtStatus::pending;
    int session = 0;
    NbtName caller{};
};

struct Session {
    int fd = -1;
    SessionReader reader;
    bool ended = false;    // the peer closed, or the connection failed
    bool aborted = false;  // a send ran out of time: the session is over
    int receive_ms = 0, send_ms = 0;
};

struct Incoming {
    int fd = -1;
    int64_t since = 0, deadline = 0;
    std::vector<uint8_t> data;
};

struct Resend {
    std::vector<uint8_t> packet;
    sockaddr_in to;
    int left = 0;
    int64_t at = 0;
};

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
    NbtStatus wait_listen(int id, int timeout_ms) override;
    NbtStatus cancel_listen(int id) override;
    NbtStatus send(int session, const uint8_t* data, size_t size) override;
    NbtStatus send_messages(int session, const Message* messages, size_t count, size_t& sent) override;
    NbtStatus receive(int session, uint8_t* buffer, size_t capacity, size_t& received) override;
    NbtStatus hang_up(int session) override;
    NbtStatus set_timeouts(int session, int receive_ms, int send_ms) override;
    void set_wake(NbtWake wake) override { wake_ = std::move(wake); }

private:
    bool p_node() const { return settings_.wins != 0; }
    uint16_t ont() const { return p_node() ? kNbOntP : 0; }
    // Where a name request goes: a P-node asks its name server, a B-node broadcasts (and says so
    // in the request's flags).
    sockaddr_in name_target() const { return endpoint(p_node() ? settings_.wins : bcast_, settings_.name_port); }
    uint8_t broadcast_flag() const { return p_node() ? 0 : kFlagBroadcast; }
    NbtStatus open_locked();
    // Opened, and local a name of ours that is registered and not in conflict: what a CALL and
    // a LISTEN need before anything else.
    NbtStatus open_for_local_locked(const NbtName& local);
    bool open_listener_locked();
    void stop();
    void wake();
    void note_listen_done();  // a waiting listen has its result
    uint16_t next_id() { return static_cast<uint16_t>(++transaction_); }
    void send_to(int fd, const std::vector<uint8_t>& packet, const sockaddr_in& to);
    // Sends packet tries times, wait_ms apart, to to; hands each answer with the packet's id to
    // answer, which returns true once it has what it waited for (or -1 ms to stop at once).
    template <typename F>
    bool transact(const std::vector<uint8_t>& packet, const sockaddr_in& to, int tries, int wait_ms, F answer);
    std::vector<uint8_t> release_packet(const NbtName& name);
    void queue_release(const NbtName& name);
    bool resolve(const NbtName& remote, uint32_t& ip);
    int new_session_locked(int fd);
    // Writes the whole of iov (total bytes) to the session's socket: ok, or the failure that
    // ended the session (cancelled only when the wake came before any byte went).
    NbtStatus write_messages(Session* s, iovec* iov, size_t iov_count, size_t total);
    // The registered name that a name from the network means, or the end of the table.
    std::map<NbtName, OwnedName>::iterator find_owned_locked(const NbtName& name);
    int free_session_number_locked() const;
    // The name is another node's now: no longer answered for, and waiting listens on it end.
    void mark_conflict_locked(OwnedName& owned, const NbtName& name);

    void service();
    void on_datagram(int fd);
    void on_name_packet(const NamePacket& pk, const sockaddr_in& from);
    void on_name_response(const NamePacket& pk, const sockaddr_in& from);
    void on_accept(int listen_fd);
    void on_incoming(Incoming& in);  // done with it: in.fd closed or handed on (-1)
    void answer_session_request(Incoming& in);
    void run_timers();

    NbtSettings settings_;
    std::mutex mu_;
    std::mutex client_mu_;  // one caller transaction at a time on the client socket
    bool opened_ = false;
    uint32_t own_ip_ = 0, bcast_ = 0;
    uint16_t client_port_ = 0;
    int name_fd_ = -1, bcast_fd_ = -1, client_fd_ = -1, listen_fd_ = -1, wake_fd_ = -1;
    int listen_done_fd_ = -1;  // readable once a waiting listen may have its result
    NbtWake wake_;             // the caller's thread only
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint32_t> transaction_{0};
    int max_sessions_ = kDefaultSessions, max_names_ = kDefaultNames;
    std::map<NbtName, OwnedName> names_;
    std::map<int, Listen> listens_;
    int next_listen_ = 0;
    std::map<int, std::unique_ptr<Session>> sessions_;
    int last_session_ = 0;
    std::vector<Incoming> incoming_;   // service thread only
    std::vector<Resend> resends_;
};


}  // namespace kelpo::platform::nbt_socket
