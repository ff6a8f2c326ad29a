// What NetBIOS over TCP/IP puts on the wire, as plain code over byte buffers: the first-level
// name encoding, name-service packets (UDP) and session-service packets (TCP), and the reader
// that splits a session's byte stream into messages. Every parser checks every length against
// its buffer and refuses what it does not understand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/nbt/nbt.h"

namespace kelpo::platform::nbt {

// --- Names -----------------------------------------------------------------------------------

constexpr size_t kEncodedNameSize = 34;  // length byte 32, 32 letters, the empty root label
// Two letters 'A'-'P' for each byte, high half first, behind the length 32; no scope.
void encode_name(const NbtName& name, uint8_t* out);
// Decodes the name at data[pos]; a compression pointer (one, to a name earlier in the packet) is
// followed. end gets the position after the name as it stands at pos. scoped is set when the
// name carries scope labels. False for anything malformed.
bool decode_name(const uint8_t* data, size_t size, size_t pos, NbtName& name, bool& scoped,
                 size_t& end);
// The node-status wildcard: "*" and 15 NULs.
NbtName wildcard_name();

// --- Name service ----------------------------------------------------------------------------

enum NameOpcode : uint8_t { kOpQuery = 0, kOpRegistration = 5, kOpRelease = 6, kOpWack = 7,
                            kOpRefresh = 8, kOpRefreshAlt = 9 };
enum NameFlag : uint8_t { kFlagBroadcast = 0x01, kFlagRa = 0x08, kFlagRd = 0x10, kFlagTc = 0x20,
                          kFlagAa = 0x40 };
enum NameRcode : uint8_t { kRcodeOk = 0, kRcodeFmtErr = 1, kRcodeSrvErr = 2, kRcodeNamErr = 3,
                           kRcodeImpErr = 4, kRcodeRfsErr = 5, kRcodeActErr = 6, kRcodeCftErr = 7 };
enum RecordType : uint16_t { kTypeNull = 0x0A, kTypeNb = 0x20, kTypeNbstat = 0x21 };
constexpr uint16_t kClassIn = 1;
// NB_FLAGS and node-status NAME_FLAGS.
constexpr uint16_t kNbGroup = 0x8000, kNbOntP = 0x2000, kNameActive = 0x0400,
                   kNameConflict = 0x0800, kNameDeregistering = 0x1000;

// One name-service packet: at most one question and one resource record, which is all that the
// packets of the protocol hold.
struct NamePacket {
    uint16_t id = 0;
    bool response = false;
    uint8_t opcode = 0;
    uint8_t flags = 0;  // NameFlag bits
    uint8_t rcode = 0;
    bool has_question = false;
    NbtName question{};
    bool question_scoped = false;
    uint16_t question_type = 0;
    bool has_record = false;
    NbtName record_name{};
    bool record_scoped = false;
    uint16_t record_type = 0;
    uint32_t ttl = 0;
    // Of an NB record: its first entry (a unique name has one).
    bool has_address = false;
    uint16_t nb_flags = 0;
    uint32_t address = 0;  // host byte order
    // Of a WACK: the record's two bytes.
    uint16_t wack_flags = 0;
    // Of a node-status answer: the number of names listed.
    unsigned status_names = 0;
};

// False (drop the packet) unless data is exactly one well-formed packet.
bool parse_name_packet(const uint8_t* data, size_t size, NamePacket& packet);

// A request (registration, release, refresh) for name, with the NB record of address.
std::vector<uint8_t> build_name_request(uint16_t id, uint8_t opcode, uint8_t flags,
                                        const NbtName& name, uint16_t nb_flags, uint32_t address,
                                        uint32_t ttl);
std::vector<uint8_t> build_name_query(uint16_t id, const NbtName& name, uint8_t flags,
                                      uint16_t type = kTypeNb);
// An answer about name with one NB record of address (positive, or negative with rcode).
std::vector<uint8_t> build_name_response(uint16_t id, uint8_t opcode, uint8_t flags, uint8_t rcode,
                                         const NbtName& name, uint16_t nb_flags, uint32_t address,
                                         uint32_t ttl);
struct StatusEntry {
    NbtName name;
    uint16_t flags;
};
// The node-status answer listing names, then 64 bytes of statistics (unit id first).
std::vector<uint8_t> build_node_status(uint16_t id, const NbtName& question,
                                       const std::vector<StatusEntry>& names);

// --- Session service -------------------------------------------------------------------------

enum SessionType : uint8_t { kSessionMessage = 0x00, kSessionRequest = 0x81,
                             kSessionPositive = 0x82, kSessionNegative = 0x83,
                             kSessionRetarget = 0x84, kSessionKeepAlive = 0x85 };
// The error codes of a negative session response.
enum SessionError : uint8_t { kNotListeningOnCalled = 0x80, kNotListeningForCalling = 0x81,
                              kCalledNotPresent = 0x82, kInsufficientResources = 0x83,
                              kUnspecifiedError = 0x8F };
constexpr size_t kSessionHeaderSize = 4;
constexpr uint32_t kMaxSessionLength = 0x1FFFF;  // the length field with its extension bit
// The longest session request accepted: two names with the longest scopes.
constexpr uint32_t kMaxSessionRequest = 2 * 255;

// False when a flag other than the length extension is set.
bool parse_session_header(const uint8_t* header, uint8_t& type, uint32_t& length);
void build_session_header(uint8_t type, uint32_t length, uint8_t* out);
// The whole session request packet: header, called name, calling name.
std::vector<uint8_t> build_session_request(const NbtName& called, const NbtName& calling);
// The trailer of a session request: two names and nothing after them.
bool parse_session_request(const uint8_t* body, size_t size, NbtName& called, bool& called_scoped,
                           NbtName& calling, bool& calling_scoped);

// Where a session's bytes come from. read returns the count read (at least 1), 0 at the end of
// the stream, or one of the failures below; mid_message tells a read inside a message (which
// may give up after a while) from the wait for the next one.
class ByteSource {
public:
    static constexpr long kReadFailed = -1;    // an error, or a message that stalled
    static constexpr long kReadWoken = -2;     // the wait was woken (NbtWake)
    static constexpr long kReadTimedOut = -3;  // the receive time-out ran out

    virtual ~ByteSource() = default;
    virtual long read(uint8_t* out, size_t max, bool mid_message) = 0;
    // One read that fills first (up to first_max) and then second (up to second_max).
    virtual long read2(uint8_t* first, size_t first_max, uint8_t* second, size_t second_max, bool mid_message) = 0;
};

// Splits the stream into session messages, skipping keep-alives. A message longer than the
// buffer fills it and its rest comes with the next receive. A payload that is not buffered yet
// is read straight into the caller's buffer, together with what follows it up to a limit (the
// headers and payloads behind it, which the next receives then take from the buffer). A receive that is woken or times out delivers nothing:
// what it had read of the message is kept and comes with the next receive.
class SessionReader {
public:
    // ok: the message (or its rest) is complete; incomplete: the buffer is full and more of the
    // message follows; session_closed: the stream ended between messages; session_broken: it
    // ended inside one, failed, or carried a packet that has no place in a session; cancelled
    // or timed_out: the source was woken or timed out.
    NbtStatus receive(ByteSource& source, uint8_t* buffer, size_t capacity, size_t& received);
    bool broken() const { return broken_; }

private:
    // Reads at most max more bytes into buf_: the count, 0 at the end, or a ByteSource failure.
    long fill(ByteSource& source, size_t max, bool mid_message);
    size_t buffered() const { return tail_ - head_; }
    NbtStatus fail(long r);  // the status of a read that gave r <= 0 inside a packet

    std::vector<uint8_t> buf_;
    size_t head_ = 0, tail_ = 0;
    uint32_t remaining_ = 0;  // bytes of the current message not yet delivered
    uint32_t skipping_ = 0;   // bytes of a keep-alive not yet read
    bool in_message_ = false;
    bool ended_ = false;      // the source reported its end
    bool broken_ = false;
};

}  // namespace kelpo::platform::nbt
