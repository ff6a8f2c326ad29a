// The messages of a session between a server and its client: one fixed size a layout, integers
// little-endian, text fields zero-terminated within their size. Each layout has an encoder that
// leaves every byte after a text's terminator (and every unused byte) zero, and a strict decoder
// that takes exactly the layout's size and refuses a text without its terminator or a value
// outside its range. Peers may leave stale bytes after a terminator; decoders never read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dosfs/dosfs.h"

namespace kelpo::netbios {

// The word that starts every request of the client.
enum RequestCode : uint16_t {
    kRequestLogon = 0,
    kRequestCurrentPath = 1,
    kRequestReadDirectory = 2,
    kRequestVolume = 3,
    kRequestCopyFile = 4,   // from the server
    kRequestCatchFile = 5,  // to the server
    kRequestDriveList = 6,
    kRequestDrivePath = 7,
};
inline constexpr int kRequestCodes = 8;

// The logon answer.
enum LogonAnswer : uint16_t { kLogonAccepted = 0, kLogonBadPassword = 1, kLogonBadVersion = 2 };

inline constexpr size_t kRequestSize = 2;
inline constexpr size_t kLogonSize = 19;
inline constexpr size_t kLogonAnswerSize = 2;
inline constexpr size_t kPathSize = 256;
inline constexpr size_t kDriveSize = 2;
inline constexpr size_t kDriveListSize = 27;
inline constexpr size_t kVolumeSize = 14;
inline constexpr size_t kFindSize = 45;
inline constexpr size_t kCatchSize = 261;
inline constexpr size_t kBlockSize = 8196;
inline constexpr size_t kBlockData = 8192;
inline constexpr size_t kPasswordField = 11;  // 10 characters and the zero
inline constexpr size_t kVersionField = 4;
inline constexpr size_t kFindNameField = 13;
inline constexpr const char* kVersion1 = "001";
inline constexpr const char* kVersion2 = "000";

// The count of a transfer block: 1..8192 data bytes follow, or one of these.
inline constexpr int32_t kBlockEnd = -1;
inline constexpr int32_t kBlockOpenFailed = -2;
// The status of a find record.
inline constexpr int16_t kFindEntry = 0;
inline constexpr int16_t kFindEnd = -1;

using Bytes = std::span<const uint8_t>;
template <size_t N>
using Message = std::array<uint8_t, N>;

struct LogonRecord {
    std::string password;  // at most 10 characters
    std::string version1 = kVersion1;
    std::string version2 = kVersion2;
};

struct VolumeRecord {
    uint16_t drive = 0;  // 1 = A; 0: no figures to give
    uint32_t bytes_per_cluster = 0;
    uint32_t total_bytes = 0;
    uint32_t total_clusters = 0;
};

// Attributes, date and time and the full target path of a file sent to the server.
struct CatchHeader {
    uint8_t attr = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    std::string path;
};

// One record of a listing: status kFindEntry with an entry, or kFindEnd (the entry then empty).
struct FindRecord {
    int16_t status = kFindEnd;
    platform::FindData entry;  // attr, time, date, size (capped at FFFFFFFFh) and the DOS name
};

Message<kRequestSize> encode_request(uint16_t code);
std::optional<uint16_t> decode_request(Bytes m);

// nullopt when a text does not fit its field.
std::optional<Message<kLogonSize>> encode_logon(const LogonRecord& r);
std::optional<LogonRecord> decode_logon(Bytes m);

Message<kLogonAnswerSize> encode_logon_answer(uint16_t answer);
// The answer's word as sent (a client takes any other than 0, 1 and 2 as an unknown refusal).
std::optional<uint16_t> decode_logon_answer(Bytes m);

// A path of at most 255 characters without a zero byte.
std::optional<Message<kPathSize>> encode_path(std::string_view path);
std::optional<std::string> decode_path(Bytes m);

// Drive 1..26.
std::optional<Message<kDriveSize>> encode_drive(int drive);
std::optional<int> decode_drive(Bytes m);

// The drive letters in ascending order, each at most once, "A" to "Z".
std::optional<Message<kDriveListSize>> encode_drive_list(std::string_view letters);
std::optional<std::string> decode_drive_list(Bytes m);

Message<kVolumeSize> encode_volume(const VolumeRecord& r);
std::optional<VolumeRecord> decode_volume(Bytes m);

// nullopt when the name does not fit in 12 characters or holds a zero byte.
std::optional<Message<kFindSize>> encode_find(const FindRecord& r);
Message<kFindSize> encode_find_end();
std::optional<FindRecord> decode_find(Bytes m);

std::optional<Message<kCatchSize>> encode_catch(const CatchHeader& h);
std::optional<CatchHeader> decode_catch(Bytes m);

// A transfer block is kept in a buffer of its own so that file data goes straight into it.
using BlockBuffer = Message<kBlockSize>;
inline uint8_t* block_data(BlockBuffer& b) { return b.data() + 4; }
inline const uint8_t* block_data(const BlockBuffer& b) { return b.data() + 4; }
// Sets the count and zeroes the data bytes beyond it (all of them for -1 and -2). False for a
// count outside 1..8192, -1 and -2.
bool set_block_count(BlockBuffer& b, int32_t count);
// The count of a block of exactly 8196 bytes, or nullopt for another size or a count outside
// 1..8192, -1 and -2.
std::optional<int32_t> decode_block_count(Bytes m);

// Whether a path from a peer may be used: terminated within its field (decode_path saw to that),
// at most 63 characters, a drive letter, colon and backslash, then components separated by single
// backslashes that are each a valid 8.3 name ("." and ".." are not; no "/", no control
// characters, no wildcards unless pattern allows them in the last component). "X:\" alone names
// a root. Returns the path upper-cased, or nullopt.
std::optional<std::string> check_peer_path(std::string_view path, bool pattern = false);
// The same for the path of a file: its directory part at most 63 characters and a name after it
// (the root itself names no file).
std::optional<std::string> check_peer_file(std::string_view path);

}  // namespace kelpo::netbios
