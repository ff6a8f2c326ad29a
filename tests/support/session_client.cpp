/*
 * Drives the client side of a session, one blocking step after another, through a single NCB that
 * each call reuses. A successful connect gives the session number that the later sends and
 * receives use. A typed request sends its code first, then its argument message if it has one, and
 * then reads the answer; the first step that fails ends it. The received length lives in the
 * shared NCB, so it has to be taken before the next call.
 */
#include "support/session_client.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace kelpo::testing {

using namespace kelpo::netbios;

int SessionClient::connect(const std::string& server, const std::string& client, int tries) {
    int rc = kNrcNoAnswer;
    // Any code but success is tried again, not just a missing answer. The default 250 tries add up
    // to about 5 seconds of pauses, and zero tries return kNrcNoAnswer without calling.
    for (int i = 0; i < tries; ++i) {
        rc = call_session(net_, ncb, server, client, lsn_);
        if (rc == kNrcOk) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    connected_ = rc == kNrcOk;
    return rc;
}

void SessionClient::hang_up() {
    if (connected_) hang_up_session(net_, ncb, lsn_);
    // Clearing the flag makes a second hang-up, such as the destructor's, do nothing.
    connected_ = false;
}

int SessionClient::send(const void* data, size_t size) {
    return send_message(net_, ncb, lsn_, data, static_cast<uint16_t>(size));
}

int SessionClient::send_request(uint16_t code) { return send(encode_request(code)); }

int SessionClient::receive(std::vector<uint8_t>& out, size_t capacity) {
    out.assign(capacity, 0);
    int rc = receive_message(net_, ncb, lsn_, out.data(), static_cast<uint16_t>(capacity));
    // The buffer had its full capacity for the call and is now cut to what arrived. An incomplete
    // message keeps its first part; any other failure leaves the vector empty.
    out.resize(rc == kNrcOk || rc == kNrcIncomplete ? ncb.length : 0);
    return rc;
}

int SessionClient::logon(const std::string& password, const std::string& v1, const std::string& v2) {
    if (send_request(kRequestLogon) != kNrcOk) return -1;
    auto m = encode_logon({password, v1, v2});
    if (!m || send(*m) != kNrcOk) return -1;
    std::vector<uint8_t> answer;
    if (receive(answer) != kNrcOk) return -1;
    auto a = decode_logon_answer(answer);
    return a ? *a : -1;
}

std::optional<std::string> SessionClient::current_path() {
    std::vector<uint8_t> m;
    if (send_request(kRequestCurrentPath) != kNrcOk || receive(m) != kNrcOk) return std::nullopt;
    return decode_path(m);
}

std::optional<std::string> SessionClient::drive_path(int drive) {
    std::vector<uint8_t> m;
    auto d = encode_drive(drive);
    if (send_request(kRequestDrivePath) != kNrcOk || !d || send(*d) != kNrcOk || receive(m) != kNrcOk)
        return std::nullopt;
    return decode_path(m);
}

std::optional<VolumeRecord> SessionClient::volume() {
    std::vector<uint8_t> m;
    if (send_request(kRequestVolume) != kNrcOk || receive(m) != kNrcOk) return std::nullopt;
    return decode_volume(m);
}

std::optional<std::vector<FindRecord>> SessionClient::list(const std::string& path) {
    // A short path is padded with zeros and a long one is cut at kPathSize. The same vector then
    // serves as the receive buffer.
    std::vector<uint8_t> m(kPathSize, 0);
    std::memcpy(m.data(), path.data(), std::min(path.size(), kPathSize));
    if (send_request(kRequestReadDirectory) != kNrcOk || send(m) != kNrcOk) return std::nullopt;
    std::vector<FindRecord> out;
    for (;;) {
        if (receive(m) != kNrcOk) return std::nullopt;
        auto r = decode_find(m);
        if (!r) return std::nullopt;
        out.push_back(*r);
        // The end record is stored before this test, so a complete list is never empty and its
        // last entry has status kFindEnd.
        if (r->status == kFindEnd) return out;
    }
}

std::optional<std::string> SessionClient::drive_list() {
    std::vector<uint8_t> m;
    if (send_request(kRequestDriveList) != kNrcOk || receive(m) != kNrcOk) return std::nullopt;
    return decode_drive_list(m);
}

std::optional<std::string> SessionClient::get_file(const std::string& path, int32_t* last_count) {
    std::vector<uint8_t> m(kPathSize, 0);
    std::memcpy(m.data(), path.data(), std::min(path.size(), kPathSize));
    if (send_request(kRequestCopyFile) != kNrcOk || send(m) != kNrcOk) return std::nullopt;
    std::string out;
    for (;;) {
        if (receive(m) != kNrcOk) return std::nullopt;
        auto count = decode_block_count(m);
        // Written for every block, so after a full transfer it holds kBlockEnd; a block that
        // cannot be decoded leaves 0.
        if (last_count) *last_count = count.value_or(0);
        if (!count || *count == kBlockOpenFailed) return std::nullopt;
        if (*count == kBlockEnd) return out;
        out.append(reinterpret_cast<const char*>(m.data()) + 4, static_cast<size_t>(*count));
    }
}

int SessionClient::send_block(int32_t count, const std::string& bytes) {
    std::vector<uint8_t> b(kBlockSize, 0);
    // The count goes out low byte first: 512 becomes 00 02 00 00, and -1 becomes four FF bytes.
    for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
    // The message is a whole block whatever the count says, with zeros after the data; bytes
    // beyond kBlockData are cut.
    std::memcpy(b.data() + 4, bytes.data(), std::min(bytes.size(), kBlockData));
    return send(b);
}

int SessionClient::put_file(const CatchHeader& header, const std::string& bytes, int32_t end_count) {
    std::vector<uint8_t> h(kCatchSize, 0);
    h[0] = header.attr;
    h[1] = static_cast<uint8_t>(header.date);
    h[2] = static_cast<uint8_t>(header.date >> 8);
    h[3] = static_cast<uint8_t>(header.time);
    h[4] = static_cast<uint8_t>(header.time >> 8);
    std::memcpy(h.data() + 5, header.path.data(), std::min(header.path.size(), kPathSize));
    int rc = send_request(kRequestCatchFile);
    if (rc == kNrcOk) rc = send(h);
    // With kBlockData + 1 bytes this sends two blocks, the second with count 1; empty input goes
    // straight to the end block. A failed send stops the loop and skips the end block too.
    for (size_t at = 0; rc == kNrcOk && at < bytes.size(); at += kBlockData) {
        size_t n = std::min(kBlockData, bytes.size() - at);
        rc = send_block(static_cast<int32_t>(n), bytes.substr(at, n));
    }
    if (rc == kNrcOk) rc = send_block(end_count);
    return rc;
}

}  // namespace kelpo::testing
