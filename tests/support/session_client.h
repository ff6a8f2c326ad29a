// A client of the session protocol for tests and the test tool, with each message in reach so
// that a test can also speak the protocol badly: raw messages of any size, any block count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netbios/messages.h"
#include "netbios/ncb.h"

namespace kelpo::testing {

class SessionClient {
public:
    explicit SessionClient(platform::NbtTransport& net) : net_(net) {}
    ~SessionClient() { hang_up(); }

    // CALL from client to server, trying again while the server has not come up (up to tries
    // times, 20 ms apart). Returns the return code.
    int connect(const std::string& server, const std::string& client, int tries = 250);
    void hang_up();
    bool connected() const { return connected_; }

    // Raw messages: the return code.
    int send(const void* data, size_t size);
    int send(const std::vector<uint8_t>& m) { return send(m.data(), m.size()); }
    template <size_t N>
    int send(const netbios::Message<N>& m) { return send(m.data(), N); }
    int send_request(uint16_t code);
    // One message into a buffer of capacity bytes; the return code, the bytes in out.
    int receive(std::vector<uint8_t>& out, size_t capacity = netbios::kBlockSize);

    // The logon answer, or -1 when none came.
    int logon(const std::string& password, const std::string& v1 = "001", const std::string& v2 = "000");
    std::optional<std::string> current_path();
    std::optional<std::string> drive_path(int drive);
    std::optional<netbios::VolumeRecord> volume();
    // Request 2 for the path (sent as given, in its 256 bytes): the records up to and with the
    // end record; nullopt when the session broke or something else came.
    std::optional<std::vector<netbios::FindRecord>> list(const std::string& path);
    std::optional<std::string> drive_list();
    // Request 4: the file's bytes; nullopt with *count the first count that was no data (-2).
    std::optional<std::string> get_file(const std::string& path, int32_t* last_count = nullptr);
    // Request 5: the header, then the bytes in blocks and the end block (or end_count instead).
    int put_file(const netbios::CatchHeader& header, const std::string& bytes, int32_t end_count = -1);
    // A block with any count and bytes: the return code.
    int send_block(int32_t count, const std::string& bytes = {});

    netbios::NCB ncb{};

private:
    platform::NbtTransport& net_;
    uint8_t lsn_ = 0;
    bool connected_ = false;
};

}  // namespace kelpo::testing
