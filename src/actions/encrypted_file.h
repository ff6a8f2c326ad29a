// The EncryptedFile format and its engine: a 14-byte header (the tag "ENC001.003" and two check
// words of the password) and the data, all mixed with a 48-byte key table and the data also with
// the password. It hides a file from a casual look; it is no strong encryption.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/byte_streams.h"
#include "platform/dosfs/dosfs.h"

namespace kelpo::actions {

inline constexpr size_t kCryptKeyLength = 48;
inline constexpr size_t kCryptHeaderLength = 14;
inline constexpr size_t kMaxPasswordLength = 20;
using CryptKey = std::array<uint8_t, kCryptKeyLength>;

// The table the program uses unless KELPO_CRYPT_KEY gives another.
extern const CryptKey kBuiltInCryptKey;

// A key table from 96 hex digits with no byte 0; otherwise nullopt and problem says why.
std::optional<CryptKey> parse_crypt_key(std::string_view hex, std::string& problem);
// The table of the environment (KELPO_CRYPT_KEY), else the built-in one; a refused value is
// described in problem (empty when none).
CryptKey crypt_key_from_environment(std::string& problem);

enum EncryptResult : int {
    kEncryptOk = 0,
    kEncryptOpenInput = 1,
    kEncryptCreateOutput = 2,
    kEncryptReadInput = 3,  // a read failed after the opening
    kEncryptAlready = 5,
    kEncryptNotEncrypted = 6,
    kEncryptVersion = 7,
    kEncryptBadPassword = 8,
    kEncryptAccessDenied = 9,
    kEncryptBadHandle = 10,
    kEncryptDiskFull = 11,
    kEncryptNotListed = 12,  // in place: the name leads to another file than the one listed
    kEncryptLinked = 13,     // in place: a link, or a file with other names
    kEncryptCodesEnd,        // one past the last code: a new code comes before it, with its text
    kEncryptNoMemory = -1,
};
// The text the encrypt pass writes for a result code.
std::string encrypt_error_text(int code);

// The weighted sum of bytes: each taken as a signed 8-bit number times its position from 0,
// in 16 bits (the first byte has weight 0); stops at a byte 0.
uint16_t weighted_sum(std::string_view bytes);
struct CheckWords {
    uint16_t first = 0, second = 0;
};
CheckWords check_words(std::string_view password, const CryptKey& key);
// The 14 header bytes as stored for a password.
std::array<uint8_t, kCryptHeaderLength> encrypted_header(std::string_view password, const CryptKey& key);

enum class CryptAction { encrypt, decrypt };

struct EncryptRequest {
    CryptAction action = CryptAction::encrypt;
    std::string_view password;
    const CryptKey* key = &kBuiltInCryptKey;
    bool encrypt_again = false;  // an encrypted input is encrypted once more rather than refused
};

// The engine over streams: the whole input to the output, or a result code. Nothing reaches the
// output before the header has been checked.
int encrypt_stream(ByteSource& in, ByteSink& out, const EncryptRequest& request);

// The engine over files: the output is written whole and put in place (over the input itself
// when both name one file) in one rename, with attr when given; on any failure, or when progress
// (which hears of the input's bytes done) ends the work, no file changes.
int encrypt_file(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output,
                 const EncryptRequest& request, std::optional<uint8_t> attr = std::nullopt,
                 const WorkProgress& progress = {});

}  // namespace kelpo::actions
