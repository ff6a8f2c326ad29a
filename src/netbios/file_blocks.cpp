// Sending and receiving files as transfer blocks; see file_blocks.h.
#include "netbios/file_blocks.h"

#include <cstring>
#include <memory>

#include "netbios/messages.h"

namespace kelpo::netbios {

using platform::DosResult;

int receive_within(SessionLink& link, void* buffer, uint16_t length, uint8_t timeout) {
    NCB& ncb = link.ncb;
    std::memset(&ncb, 0, sizeof ncb);
    ncb.command = kNcbReceive;
    ncb.lsn = link.session;
    ncb.host_buffer = static_cast<uint8_t*>(buffer);
    ncb.length = length;
    ncb.rto = timeout;
    submit_ncb(link.net, ncb);
    return ncb.retcode;
}

namespace {

// One message into buffer (capacity bytes), the wakes taken: the return code.
int receive_one(SessionLink& link, void* buffer, size_t capacity) {
    int rc = receive_within(link, buffer, static_cast<uint16_t>(capacity), link.receive_timeout);
    while (rc == kNrcCancelled && link.woken) {
        link.woken();
        rc = receive_within(link, buffer, static_cast<uint16_t>(capacity), link.receive_timeout);
    }
    return rc;
}

// Room for a late answer when the message awaited is shorter.
constexpr size_t kLateRoom = 64;

}  // namespace

int receive_exact(SessionLink& link, void* buffer, size_t size) {
    for (;;) {
        // While late answers are owed, one of their size is dropped; a shorter message awaited
        // is received into room enough for one.
        bool watch = link.late && *link.late > 0 && link.late_size != size && link.late_size <= kLateRoom;
        uint8_t room[kLateRoom];
        bool small = watch && size < link.late_size;
        int rc = receive_one(link, small ? room : buffer, small ? sizeof room : size);
        if (watch && rc == kNrcOk && link.ncb.length == link.late_size) {
            --*link.late;
            continue;
        }
        if (rc == kNrcIncomplete) return kWrongSize;
        if (rc != kNrcOk) return rc;
        if (link.ncb.length != size) return kWrongSize;
        if (small) std::memcpy(buffer, room, size);
        return kNrcOk;
    }
}

int send_exact(SessionLink& link, const void* buffer, size_t size) {
    int rc = send_message(link.net, link.ncb, link.session, buffer, static_cast<uint16_t>(size));
    // A wake before any of the message went leaves the session as it was.
    while (rc == kNrcCancelled && link.woken) {
        link.woken();
        rc = send_message(link.net, link.ncb, link.session, buffer, static_cast<uint16_t>(size));
    }
    return rc;
}

namespace {

// The blocks a sender reads ahead and hands to the session in one go.
constexpr size_t kBlocksAtOnce = 16;

// Sends the first count blocks as one stream of messages: the return code.
int send_blocks(SessionLink& link, BlockBuffer* blocks, size_t count) {
    platform::NbtTransport::Message m[kBlocksAtOnce];
    for (size_t i = 0; i < count; ++i) m[i] = {blocks[i].data(), kBlockSize};
    size_t done = 0;
    for (;;) {
        size_t sent = 0;
        int rc = send_messages(link.net, link.session, m + done, count - done, sent);
        done += sent;
        if (rc != kNrcCancelled || !link.woken) return rc;
        link.woken();
    }
}

}  // namespace

int send_file_blocks(SessionLink& link, platform::DosFs& fs, const platform::EntryName& file) {
    auto blocks = std::make_unique<BlockBuffer[]>(kBlocksAtOnce);
    std::unique_ptr<platform::FileHandle> in;
    if (fs.guarded(file, platform::DiskArea::directory, platform::IoSide::read,
                   [&] { return fs.open_file(file, platform::OpenMode::read, in); }) != DosResult::ok) {
        set_block_count(blocks[0], kBlockOpenFailed);
        send_exact(link, blocks[0].data(), kBlockSize);
        return kSendCannotOpen;
    }
    // Each block is read straight into its message; a group of them then goes with one write.
    for (;;) {
        size_t ready = 0;
        bool at_end = false, read_failed = false;
        while (ready < kBlocksAtOnce && !at_end) {
            size_t got = 0;
            if (fs.read_file(*in, block_data(blocks[ready]), kBlockData, got) != DosResult::ok) {
                // What came so far is no whole file: the receiver drops it.
                set_block_count(blocks[ready++], kBlockOpenFailed);
                read_failed = at_end = true;
            } else if (got == 0) {
                set_block_count(blocks[ready++], kBlockEnd);
                at_end = true;
            } else {
                set_block_count(blocks[ready++], static_cast<int32_t>(got));
            }
        }
        if (send_blocks(link, blocks.get(), ready) != kNrcOk) return read_failed ? kSendReadFailed : kSendFailed;
        if (at_end) return read_failed ? kSendReadFailed : kSendOk;
        if (link.between_blocks) link.between_blocks();
    }
}

namespace {

// The next block's count, or nullopt when the session failed or sent something else.
std::optional<int32_t> next_block(SessionLink& link, BlockBuffer& block) {
    if (receive_exact(link, block.data(), kBlockSize) != kNrcOk) return std::nullopt;
    return decode_block_count(block);
}

// Whether an existing entry of the name keeps DOS from creating a file there.
bool blocked_target(platform::DosFs& fs, const platform::EntryName& target) {
    platform::FindData info;
    if (fs.entry_info(target, info) != DosResult::ok) return false;
    return (info.attr & (platform::kAttrDirectory | platform::kAttrReadOnly)) != 0;
}

}  // namespace

int discard_file_blocks(SessionLink& link) {
    auto block = std::make_unique<BlockBuffer>();
    for (;;) {
        auto count = next_block(link, *block);
        if (!count) return kReceiveBroken;
        if (*count == kBlockOpenFailed) return kReceiveSenderFailed;
        if (*count == kBlockEnd) return kReceiveCannotWrite;
    }
}

int receive_file_blocks(SessionLink& link, platform::DosFs& fs, const platform::EntryName& target,
                        const ReceiveStamp& stamp) {
    std::unique_ptr<platform::FileHandle> out;
    if (blocked_target(fs, target) ||
        fs.guarded(target, platform::DiskArea::directory, platform::IoSide::write,
                   [&] { return fs.create_output(target, out); }) != DosResult::ok) {
        int r = discard_file_blocks(link);
        return r == kReceiveCannotWrite ? kReceiveCannotWrite : r;
    }
    auto block = std::make_unique<BlockBuffer>();
    for (;;) {
        auto count = next_block(link, *block);
        if (!count) return kReceiveBroken;  // dropping out removes the work file
        if (*count == kBlockOpenFailed) return kReceiveSenderFailed;
        if (*count == kBlockEnd) break;
        size_t put = 0;
        if (fs.write_file(*out, block_data(*block), static_cast<size_t>(*count), put) != DosResult::ok) {
            out.reset();
            int r = discard_file_blocks(link);
            return r == kReceiveCannotWrite ? kReceiveCannotWrite : r;
        }
        if (link.between_blocks) link.between_blocks();
    }
    if (stamp.date && stamp.time && fs.set_file_stamp(*out, *stamp.date, *stamp.time) != DosResult::ok) {
        out.reset();
        return kReceiveCannotWrite;
    }
    platform::OutputCommit how;
    how.replace = true;
    how.attr = stamp.attr;
    return fs.commit_output(out, how) == DosResult::ok ? kReceiveOk : kReceiveCannotWrite;
}

}  // namespace kelpo::netbios
