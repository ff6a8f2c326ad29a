// Files over a session as transfer blocks: the sender's blocks of up to 8192 bytes, then the end
// block; the receiver's output is put in place only once the end block came, so a transfer that
// breaks off leaves what was there before and nothing new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "netbios/ncb.h"
#include "platform/dosfs/dosfs.h"

namespace kelpo::netbios {

// A session's data NCB and number, and how long a receive within a request may wait.
struct SessionLink {
    platform::NbtTransport& net;
    NCB& ncb;
    uint8_t session;
    uint8_t receive_timeout = 0;  // in units of 500 ms, as the NCB counts; 0: no time-out
    // Answers that may still come for requests that stopped waiting for them: while *late is
    // above 0, a message of late_size bytes where another size is awaited is one of them,
    // dropped (and counted off), so that the session stays in step.
    size_t* late = nullptr;
    size_t late_size = 0;
    // Takes what woke a receive (a key, a break, a signal) before the receive goes on; it may
    // end the program. Without it a wake-up ends the receive with 0Bh.
    std::function<void()> woken{};
    // Called between the data blocks of a file sent or received (after each block received,
    // after each group of blocks sent), so that the screen and Ctrl-C stay alive during a long
    // transfer; may be empty.
    std::function<void()> between_blocks{};
};

// The time-out of a receive that a request is waiting for: a peer that stalls this long is gone.
inline constexpr uint8_t kStallTimeout = 60;  // 30 s

// A result of receive_exact besides the NCB return codes: a message of another size than asked.
inline constexpr int kWrongSize = 0x100;

// RECEIVE with the NCB's receive time-out (in units of 500 ms; 0: none). Returns the return code.
int receive_within(SessionLink& link, void* buffer, uint16_t length, uint8_t timeout);
// One message of exactly size bytes with the link's time-out: 0, the NCB return code, or
// kWrongSize for a shorter one or a longer one (the return code 06h).
int receive_exact(SessionLink& link, void* buffer, size_t size);
int send_exact(SessionLink& link, const void* buffer, size_t size);

enum SendResult : int {
    kSendOk = 0,
    kSendCannotOpen = 1,  // answered with the -2 block
    kSendFailed = 2,      // a SEND failed; the session is gone
    kSendReadFailed = 3,  // a read failed mid-file; the -2 block went instead of the end block
};
int send_file_blocks(SessionLink& link, platform::DosFs& fs, const platform::EntryName& file);

enum ReceiveResult : int {
    kReceiveOk = 0,
    kReceiveCannotWrite = 2,    // the target could not be made or written; the blocks were read to the end
    kReceiveSenderFailed = -2,  // the sender could not open or read its file
    kReceiveBroken = 3,         // the session failed or sent what is no block; it has to end
};
struct ReceiveStamp {
    std::optional<uint16_t> date, time;  // given to the file before it is put in place
    std::optional<uint8_t> attr;         // else archive only
};
// Receives into target, replacing an existing file unless that one is read-only or a directory
// (DOS cannot create over those either).
int receive_file_blocks(SessionLink& link, platform::DosFs& fs, const platform::EntryName& target,
                        const ReceiveStamp& stamp = {});
// Reads blocks and drops them until the end block, a -2 block or a failure: both sides stay in
// step when nothing is to be written. kReceiveCannotWrite, kReceiveSenderFailed or kReceiveBroken.
int discard_file_blocks(SessionLink& link);

}  // namespace kelpo::netbios
