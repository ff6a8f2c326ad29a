// The NetBIOS transport: names, sessions and session messages over NetBIOS over TCP/IP (the name
// service on UDP, the session service on TCP). The socket transport talks to real peers; the test
// transport joins adapters in one process through an in-memory network.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelpo::platform {

// A NetBIOS name as it crosses the wire: 16 bytes, the last one the name's type.
using NbtName = std::array<uint8_t, 16>;

// What a transport operation came to. The NCB layer turns each into its return code.
enum class NbtStatus : uint8_t {
    ok,
    pending,               // a listen still waits for its caller
    incomplete,            // a receive filled the buffer; the rest of the message comes next
    duplicate_name,        // the name is already in this adapter's table
    name_table_full,
    name_in_use,           // another node or the name server refused the registration
    local_name_not_found,
    remote_name_not_found, // nobody answered for the called name
    open_rejected,         // the called node answered but took no session
    session_table_full,
    no_such_session,
    session_closed,        // the peer hung up
    session_broken,        // the connection failed, or the peer broke the session protocol
    timed_out,             // the name server did not answer, or a session's time-out ran out
    cancelled,             // a wait was woken (NbtWake), or a listen was cancelled
    name_deleted,          // the local name of a waiting listen was deleted
    name_conflict,         // another node has taken the local name over
    bad_settings,          // a KELPO_NBT_* setting cannot be read
    open_failure,          // the transport's sockets cannot be opened
};

// The settings of the socket transport, from the KELPO_NBT_* variables. Addresses are IPv4 in
// host byte order; 0 means unset.
struct NbtSettings {
    uint32_t bind = 0;        // KELPO_NBT_BIND, default 0.0.0.0
    uint32_t bcast = 0;       // KELPO_NBT_BCAST, default from the interface of the bound address
    uint32_t wins = 0;        // KELPO_NBT_WINS: a name server makes this a P-node
    uint16_t name_port = 137;     // KELPO_NBT_NAME_PORT
    uint16_t session_port = 139;  // KELPO_NBT_SESSION_PORT
    std::string error;        // the first setting that could not be read, with its value
};

// Reads the settings through get (the environment's getenv in the program).
NbtSettings nbt_settings_from(const std::function<const char*(const char*)>& get);
NbtSettings nbt_settings_from_environment();
// "a.b.c.d" to a host-order address; nullopt for anything else.
std::optional<uint32_t> parse_ipv4(const std::string& text);

class Console;

// What ends a wait of the transport before its own event (a listen waiting for its call, a
// receive waiting for its message, a send waiting for room): input on descriptor (the
// terminal's), a signal the console answers (its handlers wake the transport), or pending
// returning true (a key the console has read ahead, a break, an end request). The wait then
// gives cancelled; the caller lets the console take what came and waits again.
struct NbtWake {
    int descriptor = -1;
    std::function<bool()> pending;
};
// The wake of a transport used under console. The console must outlive the transport's waits.
NbtWake console_wake(Console& console);

class NbtTransport {
public:
    virtual ~NbtTransport() = default;
    // Ends every session, releases every name, drops pending listens, and sets the limits
    // (0: the defaults).
    virtual NbtStatus reset(int max_sessions, int max_names) = 0;
    // Registers a unique name: by broadcast as a B-node, at the name server as a P-node.
    virtual NbtStatus add_name(const NbtName& name) = 0;
    // Releases a name; its sessions stay.
    virtual NbtStatus delete_name(const NbtName& name) = 0;
    // Finds remote and opens a session to it from local; the session number goes to session.
    virtual NbtStatus call(const NbtName& remote, const NbtName& local, int& session) = 0;
    // Waits, without blocking, for a call to local from remote (remote "*" and 15 blanks or NULs:
    // from anyone). Returns pending with the listen's number in id, or the failure at once.
    virtual NbtStatus listen(const NbtName& remote, const NbtName& local, int& id) = 0;
    // pending while listen id still waits; else its result, with the session and the caller.
    virtual NbtStatus poll_listen(int id, int& session, NbtName& caller) = 0;
    // Waits until listen id no longer waits (ok: poll_listen then tells its result), at most
    // timeout_ms (negative: no limit; then timed_out). cancelled when the wake ended the wait;
    // the listen waits on.
    virtual NbtStatus wait_listen(int id, int timeout_ms) = 0;
    virtual NbtStatus cancel_listen(int id) = 0;
    // One session message of size bytes (at most 131071). cancelled when the wake came before
    // any of it went (the session goes on); timed_out when the peer took none of it for the
    // session's send time-out, which ends the session.
    virtual NbtStatus send(int session, const uint8_t* data, size_t size) = 0;
    // Messages in turn, as that many sends would put them on the stream, with one write where
    // the transport can. The status is that of the first that did not go whole; sent counts
    // those before it that did (all of them when it is cancelled: the wake came before any of
    // that one went, and the rest can follow; after any other failure the session is over).
    struct Message {
        const uint8_t* data;
        size_t size;
    };
    virtual NbtStatus send_messages(int session, const Message* messages, size_t count, size_t& sent) {
        for (sent = 0; sent < count; ++sent) {
            NbtStatus st = send(session, messages[sent].data, messages[sent].size);
            if (st != NbtStatus::ok) return st;
        }
        return NbtStatus::ok;
    }
    // The next message, or the rest of one that did not fit: received tells how many bytes came.
    // cancelled (woken) or timed_out (the session's receive time-out) deliver nothing and keep
    // the session: the next receive gets the message whole.
    virtual NbtStatus receive(int session, uint8_t* buffer, size_t capacity, size_t& received) = 0;
    // The session's time-outs in milliseconds, 0 for none (the default): how long a receive waits
    // for its message, and how long a send waits for the peer to take more of it. kKeepTimeOut
    // leaves that one as it was.
    static constexpr int kKeepTimeOut = -1;
    virtual NbtStatus set_timeouts(int session, int receive_ms, int send_ms) = 0;
    // What ends this transport's waits from now on (none by default).
    virtual void set_wake(NbtWake wake) = 0;
    virtual NbtStatus hang_up(int session) = 0;
};

// The transport over the host's sockets. Sockets open at the first operation that needs them.
std::unique_ptr<NbtTransport> make_socket_transport(const NbtSettings& settings);

}  // namespace kelpo::platform
