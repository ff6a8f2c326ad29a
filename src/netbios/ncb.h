// The NCB layer: one operation per NetBIOS command, each filling a network control block and
// handing it to the adapter, which here is the NetBIOS-over-TCP/IP transport of the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/nbt/nbt.h"

namespace kelpo::netbios {

// The published 64-byte network control block. A far pointer cannot hold a host address, so the
// adapter's part of the reserved area carries the buffer's address and the number of a waiting
// command; the DOS buffer field stays 0.
struct NCB {
    uint8_t command;
    uint8_t retcode;
    uint8_t lsn;
    uint8_t num;
    uint32_t buffer;
    uint16_t length;
    uint8_t callname[16];
    uint8_t name[16];
    uint8_t rto;
    uint8_t sto;
    uint32_t post;
    uint8_t lana_num;
    uint8_t cmd_cplt;
    uint8_t reserve[2];
    uint32_t pending;      // the transport's number of this block's waiting LISTEN
    uint8_t* host_buffer;  // the data of SEND and RECEIVE
};
static_assert(sizeof(NCB) == 64);
static_assert(offsetof(NCB, buffer) == 4 && offsetof(NCB, length) == 8 && offsetof(NCB, callname) == 10 &&
              offsetof(NCB, name) == 26 && offsetof(NCB, rto) == 42 && offsetof(NCB, post) == 44 &&
              offsetof(NCB, lana_num) == 48 && offsetof(NCB, cmd_cplt) == 49 && offsetof(NCB, reserve) == 50);

enum NcbCommand : uint8_t {
    kNcbCall = 0x10, kNcbListen = 0x11, kNcbHangUp = 0x12, kNcbSend = 0x14, kNcbReceive = 0x15,
    kNcbAddName = 0x30, kNcbDeleteName = 0x31, kNcbReset = 0x32, kNcbCancel = 0x35,
    kNcbNoWait = 0x80,
};

// The return codes the layer produces (the published set; net_error_text has them all).
enum NcbReturn : uint8_t {
    kNrcOk = 0x00, kNrcBufferLength = 0x01, kNrcBadCommand = 0x03, kNrcTimeOut = 0x05,
    kNrcIncomplete = 0x06, kNrcBadSession = 0x08, kNrcSessionClosed = 0x0A, kNrcCancelled = 0x0B,
    kNrcDuplicateName = 0x0D, kNrcNameTableFull = 0x0E, kNrcSessionTableFull = 0x11,
    kNrcOpenRejected = 0x12, kNrcNoAnswer = 0x14, kNrcLocalNameNotFound = 0x15, kNrcNameInUse = 0x16,
    kNrcNameDeleted = 0x17, kNrcSessionAborted = 0x18, kNrcNameConflict = 0x19, kNrcBadAdapter = 0x23,
    kNrcAlreadyComplete = 0x24, kNrcCannotCancel = 0x26, kNrcNoEnvironment = 0x34,
    kNrcOpenFailure = 0xFC, kNrcPending = 0xFF,
};

// The NCB return code of a transport result.
uint8_t return_code(platform::NbtStatus status);

// A NetBIOS name: the text as typed (at most 15 characters), NULs after it, 88h in byte 16.
platform::NbtName net_name(std::string_view text);

// Sets the adapter number to 0 and carries out the command. A wait command ends with its return
// code in retcode and cmd_cplt; a no-wait LISTEN that waits leaves both at FFh.
//
// The waits of LISTEN, RECEIVE and SEND end early when the transport's wake (NbtTransport::
// set_wake, e.g. with platform::console_wake) sees a key, a break, an end request or a signal:
// the command then gives 0Bh (Command Cancelled) and nothing else changes (a RECEIVE delivers
// nothing and the message comes whole with the next one; a SEND has sent nothing; a wait LISTEN
// is withdrawn), so the caller lets the console take what came and may issue it again.
// The receive and send time-outs of CALL and LISTEN (rto, sto, in steps of 500 ms, 0 for none)
// become the session's: a RECEIVE that waits longer for its message gives 05h and the session
// stays; a SEND that cannot go on for that long gives 05h and ends the session.
void submit_ncb(platform::NbtTransport& net, NCB& ncb);
// Brings a waiting command's block up to date; true once cmd_cplt is no longer FFh.
bool poll_ncb(platform::NbtTransport& net, NCB& ncb);
// Waits for a no-wait LISTEN without using the processor: true once it is complete (as poll_ncb),
// false when timeout_ms ran out (negative: no limit) or the wake ended the wait; the listen then
// still waits.
bool wait_ncb(platform::NbtTransport& net, NCB& ncb, int timeout_ms);

// RESET with the resource counts: sessions, commands and one name. Returns the return code.
int reset_adapter(platform::NbtTransport& net, int sessions, int commands);
int add_name(platform::NbtTransport& net, std::string_view name);
// No-wait, with a block of its own; the result is not examined.
void delete_name(platform::NbtTransport& net, std::string_view name);
// On 0 the session number is stored in session. rto and sto: the session's time-outs (above).
int call_session(platform::NbtTransport& net, NCB& ncb, std::string_view remote, std::string_view local,
                 uint8_t& session, uint8_t rto = 0, uint8_t sto = 0);
// Returns at once; poll_ncb(ncb) or wait_ncb(ncb) until it is true, then read retcode and lsn.
void listen_session(platform::NbtTransport& net, NCB& ncb, std::string_view remote, std::string_view local,
                    uint8_t rto = 0, uint8_t sto = 0);
int send_message(platform::NbtTransport& net, NCB& ncb, uint8_t session, const void* buffer, uint16_t length);
// Messages sent in turn as that many SENDs would send them, with one write to the transport
// where it can: the return code of the first that did not go whole (0 when all went), sent the
// count of those that did.
int send_messages(platform::NbtTransport& net, uint8_t session, const platform::NbtTransport::Message* messages,
                  size_t count, size_t& sent);
// ncb.length is then the count received; a shorter message leaves the rest of buffer as it was.
int receive_message(platform::NbtTransport& net, NCB& ncb, uint8_t session, void* buffer, uint16_t length);
int hang_up_session(platform::NbtTransport& net, NCB& ncb, uint8_t session);
// Cancels the waiting command of pending (a LISTEN), with a block of its own.
int cancel_ncb(platform::NbtTransport& net, NCB& pending);

// The message text of a return code.
const char* net_error_text(int code);

}  // namespace kelpo::netbios
