// The EncryptedFile engine. The key table and the password are combined once per file into one
// pad (its period is the least common multiple of 48 and the password's length), so each block
// is mixed with a single word-wide XOR; the two mixes of the format commute, so the same pad
// serves both directions.
#include "actions/encrypted_file.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "actions/result_texts.h"

namespace kelpo::actions {

using platform::DosResult;

const CryptKey kBuiltInCryptKey = {
    0x9A, 0x8A, 0xA6, 0x06, 0x7B, 0x67, 0x57, 0x49, 0xFE, 0x03, 0x58, 0xC7, 0xF3, 0x40, 0x5A, 0x90,
    0x91, 0x05, 0xD8, 0x35, 0x0A, 0x44, 0xE2, 0x0F, 0x3F, 0x80, 0xF9, 0xA3, 0xF1, 0x9C, 0xC5, 0x29,
    0x6B, 0xBB, 0xD1, 0x0A, 0xAE, 0x4E, 0xF1, 0x9D, 0x59, 0x09, 0x6F, 0x21, 0x2D, 0xC0, 0x84, 0x26,
};

namespace {

constexpr std::string_view kTagName = "ENC";
constexpr std::string_view kTagVersion = "001.003";  // "001", "." and "003"

// A refused write, a bad handle, a full disk and no memory show only their number.
constexpr std::array<ResultText, 14> kEncryptTexts = {{
    {kEncryptOpenInput, "error opening input."},
    {kEncryptCreateOutput, "error creating output."},
    {kEncryptReadInput, "error reading input."},
    {4, kNumberedUnknown},  // set by nothing
    {kEncryptAlready, "file already encrypted."},
    {kEncryptNotEncrypted, "file not encrypted."},
    {kEncryptVersion, "incorrect version."},
    {kEncryptBadPassword, "invalid password."},
    {kEncryptAccessDenied, kNumberedUnknown},
    {kEncryptBadHandle, kNumberedUnknown},
    {kEncryptDiskFull, kNumberedUnknown},
    {kEncryptNotListed, "not the file listed."},
    {kEncryptLinked, "a link: not in place."},
    {kEncryptNoMemory, kNumberedUnknown},
}};
static_assert(covers(kEncryptTexts, kEncryptOpenInput, kEncryptCodesEnd - 1, {kEncryptNoMemory}),
              "every encrypt result code has its entry in kEncryptTexts");

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The block read and written at a time: large, so that the calls cost little, yet with the pad
// within the processor's second-level cache. Less memory: 5,000 bytes fewer at a time down to
// 30,000.
constexpr size_t kCryptBlock = 256 * 1024;
std::unique_ptr<uint8_t[]> take_buffer(size_t extra, size_t& size) {
    for (size = kCryptBlock; size >= 30000; size -= 5000) {
        std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[size + extra]);
        if (b) return b;
    }
    size = 0;
    return nullptr;
}

// Key table and password combined: byte j of the data is mixed with pad[j mod period].
class CryptPad {
public:
    explicit CryptPad(const CryptKey& key, std::string_view password) {
        size_t l = password.size();
        period_ = l ? std::lcm(kCryptKeyLength, l) : kCryptKeyLength;
        // A block is mixed in spans of whole periods (at least 4 KiB, so the pad stays in the
        // first-level cache): each span starts at the same place in the pad. The pad runs one
        // period past a span, as a span may start anywhere in the first period.
        span_ = (4096 + period_ - 1) / period_ * period_;
        pad_.resize(period_ + span_);
        for (size_t j = 0; j < pad_.size(); ++j)
            pad_[j] = static_cast<uint8_t>(key[j % kCryptKeyLength] ^ (l ? static_cast<uint8_t>(password[j % l]) : 0));
    }
    void mix(uint8_t* data, size_t len, uint64_t position) const {
        const uint8_t* p = pad_.data() + position % period_;
        for (size_t at = 0; at < len; at += span_) mix_span(data + at, std::min(span_, len - at), p);
    }

private:
    // 32 bytes a round as four independent words, which the compiler joins into vector
    // instructions; then eight, then one at a time.
    static void mix_span(uint8_t* data, size_t len, const uint8_t* p) {
        size_t i = 0;
        for (; i + 32 <= len; i += 32) {
            uint64_t a[4], b[4];
            std::memcpy(a, data + i, 32);
            std::memcpy(b, p + i, 32);
            for (int k = 0; k < 4; ++k) a[k] ^= b[k];
            std::memcpy(data + i, a, 32);
        }
        for (; i + 8 <= len; i += 8) {
            uint64_t a, b;
            std::memcpy(&a, data + i, 8);
            std::memcpy(&b, p + i, 8);
            a ^= b;
            std::memcpy(data + i, &a, 8);
        }
        for (; i < len; ++i) data[i] ^= p[i];
    }
    size_t period_ = kCryptKeyLength;
    size_t span_ = 0;
    std::vector<uint8_t> pad_;
};

int write_error(DosResult r) {
    switch (r) {
        case DosResult::disk_full: return kEncryptDiskFull;
        case DosResult::invalid_handle: return kEncryptBadHandle;
        default: return kEncryptAccessDenied;
    }
}

}  // namespace

std::optional<CryptKey> parse_crypt_key(std::string_view hex, std::string& problem) {
    problem.clear();
    if (hex.size() != 2 * kCryptKeyLength) {
        problem = "KELPO_CRYPT_KEY must be 96 hex digits (it has " + std::to_string(hex.size()) + " characters)";
        return std::nullopt;
    }
    CryptKey key{};
    for (size_t i = 0; i < kCryptKeyLength; ++i) {
        int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            problem = "KELPO_CRYPT_KEY holds a character that is no hex digit";
            return std::nullopt;
        }
        key[i] = static_cast<uint8_t>(hi * 16 + lo);
        if (key[i] == 0) {
            problem = "KELPO_CRYPT_KEY holds a byte 00 (byte " + std::to_string(i + 1) + ")";
            return std::nullopt;
        }
    }
    return key;
}

CryptKey crypt_key_from_environment(std::string& problem) {
    problem.clear();
    const char* text = std::getenv("KELPO_CRYPT_KEY");
    if (!text || !*text) return kBuiltInCryptKey;
    std::optional<CryptKey> key = parse_crypt_key(text, problem);
    if (!key) {
        problem += "; the built-in key is used";
        return kBuiltInCryptKey;
    }
    return *key;
}

std::string encrypt_error_text(int code) { return result_text(kEncryptTexts, code); }

uint16_t weighted_sum(std::string_view bytes) {
    uint16_t sum = 0;
    for (size_t i = 0; i < bytes.size() && bytes[i] != 0; ++i)
        sum = static_cast<uint16_t>(sum + static_cast<int8_t>(bytes[i]) * static_cast<int>(i));
    return sum;
}

CheckWords check_words(std::string_view password, const CryptKey& key) {
    std::string mixed(password);
    for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<char>(mixed[i] ^ key[i % kCryptKeyLength]);
    return {weighted_sum(password), weighted_sum(mixed)};
}

std::array<uint8_t, kCryptHeaderLength> encrypted_header(std::string_view password, const CryptKey& key) {
    std::array<uint8_t, kCryptHeaderLength> h{};
    std::string tag = std::string(kTagName) + std::string(kTagVersion);
    std::memcpy(h.data(), tag.data(), tag.size());
    CheckWords w = check_words(password, key);
    h[10] = static_cast<uint8_t>(w.first & 0xFF);
    h[11] = static_cast<uint8_t>(w.first >> 8);
    h[12] = static_cast<uint8_t>(w.second & 0xFF);
    h[13] = static_cast<uint8_t>(w.second >> 8);
    for (size_t j = 0; j < kCryptHeaderLength; ++j) h[j] ^= key[j];
    return h;
}

int encrypt_stream(ByteSource& in, ByteSink& out, const EncryptRequest& rq) {
    const CryptKey& key = *rq.key;
    std::string_view password = rq.password.substr(0, std::min(rq.password.size(), kMaxPasswordLength));
    bool encrypting = rq.action == CryptAction::encrypt;
    size_t size = 0;
    std::unique_ptr<uint8_t[]> buffer = take_buffer(kCryptHeaderLength + 33, size);
    if (!buffer) return kEncryptNoMemory;
    CryptPad pad(key, password);
    uint8_t* buf = buffer.get();

    uint64_t position = 0;  // of the data, from its first byte
    for (bool first = true;; first = false) {
        // Only the first block leaves room for the header; the rest start at the aligned front.
        uint8_t* at = encrypting && first ? buf + kCryptHeaderLength : buf;
        size_t want = !encrypting && first ? size + kCryptHeaderLength : size;
        size_t got = 0;
        if (!in.read(at, want, got)) return kEncryptReadInput;
        uint8_t* data = at;
        size_t len = got;
        if (encrypting) {
            if (first) {
                bool tagged = got >= kTagName.size();
                for (size_t j = 0; tagged && j < kTagName.size(); ++j)
                    tagged = static_cast<char>(at[j] ^ key[j]) == kTagName[j];
                if (tagged && !rq.encrypt_again) return kEncryptAlready;
            }
            pad.mix(data, len, position);
            position += len;
            if (first) {
                auto header = encrypted_header(password, key);
                std::memcpy(buf, header.data(), header.size());
                data = buf;
                len += kCryptHeaderLength;
            }
        } else {
            if (first) {
                if (got < kCryptHeaderLength) return kEncryptNotEncrypted;
                uint8_t h[kCryptHeaderLength];
                for (size_t j = 0; j < kCryptHeaderLength; ++j) h[j] = static_cast<uint8_t>(buf[j] ^ key[j]);
                std::string_view text(reinterpret_cast<const char*>(h), 10);
                if (text.substr(0, 3) != kTagName) return kEncryptNotEncrypted;
                if (text.substr(3) != kTagVersion) return kEncryptVersion;
                CheckWords w = check_words(password, key);
                if ((h[10] | h[11] << 8) != w.first || (h[12] | h[13] << 8) != w.second) return kEncryptBadPassword;
                data += kCryptHeaderLength;
                len -= kCryptHeaderLength;
            }
            pad.mix(data, len, position);
            position += len;
        }
        if (len > 0) {
            DosResult r = out.write(data, len);
            if (r != DosResult::ok) return write_error(r);
        }
        if (got < want) return kEncryptOk;
    }
}

int encrypt_file(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output,
                 const EncryptRequest& request, std::optional<uint8_t> attr, const WorkProgress& progress) {
    FileSource in(fs, input, progress);
    if (!in.open()) return kEncryptOpenInput;
    OutputSink out(fs, output, &in);  // dropped unfinished, it takes its work file with it
    if (out.open() != DosResult::ok) return kEncryptCreateOutput;
    int result = encrypt_stream(in, out, request);
    if (result != kEncryptOk) return result;
    in.close();
    // The finished file takes the output's name (the input's, in place) in one rename.
    DosResult r = out.commit(attr);
    if (r == DosResult::ok) return kEncryptOk;
    return r == DosResult::disk_full ? kEncryptDiskFull : kEncryptCreateOutput;
}

}  // namespace kelpo::actions
