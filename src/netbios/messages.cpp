// Encoders and strict decoders of the session messages; see messages.h.
#include "netbios/messages.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace kelpo::netbios {

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Bytes 34h 12h give 1234h. The operands are widened to int before the shift, so the high byte is
// not lost.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    // The cast comes before the shift: as a plain int, a fourth byte of 80h or more would be
    // shifted into the sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// A text into a field of size bytes (already zero): false when it needs more than size - 1
// bytes or holds a zero byte.
bool put_text(uint8_t* field, size_t size, std::string_view text) {
    // A text of exactly size bytes is refused too, because the last byte has to stay zero as the
    // terminator: the 11-byte password field takes 10 characters, not 11. An embedded zero would
    // make the reader end the text early.
    if (text.size() >= size || text.find('\0') != std::string_view::npos) return false;
    std::memcpy(field, text.data(), text.size());
    return true;
}
// The text before the terminator, which must lie within the field.
std::optional<std::string> get_text(const uint8_t* field, size_t size) {
    const uint8_t* end = std::find(field, field + size, uint8_t{0});
    // Without this a text that fills its field would run on into the field behind it.
    if (end == field + size) return std::nullopt;
    return std::string(field, end);
}

// Caps instead of cutting off the high bits: a size of 100000000h becomes FFFFFFFFh, where a plain
// cast would give 0.
uint32_t cap32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// Shared by set_block_count and decode_block_count, so both sides accept the same counts. 0 is
// refused: a block carries data or one of the two marks. The comparison is signed, so a negative
// count cannot pass as a large one.
bool valid_count(int32_t count) {
    return (count >= 1 && count <= static_cast<int32_t>(kBlockData)) || count == kBlockEnd ||
           count == kBlockOpenFailed;
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// A component with the wildcards of a pattern taken for ordinary name characters.
bool valid_component(std::string_view part, bool pattern) {
    if (!pattern || !has_wildcard(part)) return platform::is_valid_83(part);
    std::string plain(part);
    // Each wildcard is replaced by one character, so the length and the place of the dot stay as
    // they were: "A*.?XT" is checked as "AX.XXT", and a "*" counts as one character.
    std::replace(plain.begin(), plain.end(), '*', 'X');
    std::replace(plain.begin(), plain.end(), '?', 'X');
    return platform::is_valid_83(plain);
}

}  // namespace

Message<kRequestSize> encode_request(uint16_t code) {
    Message<kRequestSize> m{};
    put16(m.data(), code);
    return m;
}

// Checks the size alone. Any word comes back, so the caller has to compare it with the codes or
// answers it knows.
std::optional<uint16_t> decode_request(Bytes m) {
    if (m.size() != kRequestSize) return std::nullopt;
    return get16(m.data());
}

// The password lies at 0, the versions at 11 and 15, which fills the 19 bytes. One text that does
// not fit gives up the whole record.
std::optional<Message<kLogonSize>> encode_logon(const LogonRecord& r) {
    Message<kLogonSize> m{};
    if (!put_text(m.data(), kPasswordField, r.password) ||
        !put_text(m.data() + kPasswordField, kVersionField, r.version1) ||
        !put_text(m.data() + kPasswordField + kVersionField, kVersionField, r.version2))
        return std::nullopt;
    return m;
}

std::optional<LogonRecord> decode_logon(Bytes m) {
    // The exact size is checked before any field is read, so the fixed offsets below lie within
    // the span.
    if (m.size() != kLogonSize) return std::nullopt;
    auto password = get_text(m.data(), kPasswordField);
    auto v1 = get_text(m.data() + kPasswordField, kVersionField);
    auto v2 = get_text(m.data() + kPasswordField + kVersionField, kVersionField);
    if (!password || !v1 || !v2) return std::nullopt;
    return LogonRecord{std::move(*password), std::move(*v1), std::move(*v2)};
}

// The answer is one word like a request. This compiles only while kLogonAnswerSize equals
// kRequestSize, as the size is part of the Message type.
Message<kLogonAnswerSize> encode_logon_answer(uint16_t answer) { return encode_request(answer); }

std::optional<uint16_t> decode_logon_answer(Bytes m) { return decode_request(m); }

std::optional<Message<kPathSize>> encode_path(std::string_view path) {
    Message<kPathSize> m{};
    if (!put_text(m.data(), kPathSize, path)) return std::nullopt;
    return m;
}

std::optional<std::string> decode_path(Bytes m) {
    if (m.size() != kPathSize) return std::nullopt;
    return get_text(m.data(), kPathSize);
}

std::optional<Message<kDriveSize>> encode_drive(int drive) {
    // Checked before the cast to 16 bits, which would otherwise turn 65537 into drive 1.
    if (drive < 1 || drive > platform::kDriveCount) return std::nullopt;
    return encode_request(static_cast<uint16_t>(drive));
}

std::optional<int> decode_drive(Bytes m) {
    auto v = decode_request(m);
    if (!v || *v < 1 || *v > platform::kDriveCount) return std::nullopt;
    return *v;
}

std::optional<Message<kDriveListSize>> encode_drive_list(std::string_view letters) {
    Message<kDriveListSize> m{};
    // Starting just below 'A' lets the one test c <= last refuse letters under 'A', duplicates
    // ("AA") and a wrong order ("CA"). An empty list passes. At most 26 letters can rise this way,
    // which with the zero fills the 27 bytes.
    char last = 'A' - 1;
    for (char c : letters)
        if (c <= last || c > 'Z') return std::nullopt;
        else last = c;
    if (!put_text(m.data(), kDriveListSize, letters)) return std::nullopt;
    return m;
}

std::optional<std::string> decode_drive_list(Bytes m) {
    if (m.size() != kDriveListSize) return std::nullopt;
    auto letters = get_text(m.data(), kDriveListSize);
    if (!letters) return std::nullopt;
    char last = 'A' - 1;
    for (char c : *letters)
        if (c <= last || c > 'Z') return std::nullopt;
        else last = c;
    // The list is followed by zero bytes up to the end: anything else is no drive list.
    if (!std::all_of(m.begin() + static_cast<std::ptrdiff_t>(letters->size()), m.end(), [](uint8_t b) { return b == 0; }))
        return std::nullopt;
    return letters;
}

Message<kVolumeSize> encode_volume(const VolumeRecord& r) {
    Message<kVolumeSize> m{};
    put16(m.data(), r.drive);
    put32(m.data() + 2, r.bytes_per_cluster);
    put32(m.data() + 6, r.total_bytes);
    put32(m.data() + 10, r.total_clusters);
    return m;
}

std::optional<VolumeRecord> decode_volume(Bytes m) {
    if (m.size() != kVolumeSize) return std::nullopt;
    VolumeRecord r;
    r.drive = get16(m.data());
    // Drive 0 passes, since it marks a record without figures; only numbers above the last drive
    // are refused.
    if (r.drive > platform::kDriveCount) return std::nullopt;
    r.bytes_per_cluster = get32(m.data() + 2);
    r.total_bytes = get32(m.data() + 6);
    r.total_clusters = get32(m.data() + 10);
    return r;
}

std::optional<Message<kFindSize>> encode_find(const FindRecord& r) {
    // For the end status the entry is ignored, so an entry that could not be encoded does no harm
    // here.
    if (r.status == kFindEnd) return encode_find_end();
    if (r.status != kFindEntry) return std::nullopt;
    Message<kFindSize> m{};
    put16(m.data(), static_cast<uint16_t>(r.status));
    // Bytes 2-22 are the search state of the sender's system: none is sent.
    m[23] = r.entry.attr;
    put16(m.data() + 24, r.entry.time);
    put16(m.data() + 26, r.entry.date);
    put32(m.data() + 28, cap32(r.entry.size));
    // The name takes bytes 32 to 44, the last of the 45: 12 characters and the zero.
    if (!put_text(m.data() + 32, kFindNameField, r.entry.name)) return std::nullopt;
    return m;
}

Message<kFindSize> encode_find_end() {
    Message<kFindSize> m{};
    put16(m.data(), static_cast<uint16_t>(kFindEnd));
    return m;
}

std::optional<FindRecord> decode_find(Bytes m) {
    if (m.size() != kFindSize) return std::nullopt;
    FindRecord r;
    // The cast through int16_t turns the word FFFFh back into -1, so that it compares equal to
    // kFindEnd.
    r.status = static_cast<int16_t>(get16(m.data()));
    if (r.status == kFindEnd) return r;  // the rest means nothing
    if (r.status != kFindEntry) return std::nullopt;
    auto name = get_text(m.data() + 32, kFindNameField);
    if (!name) return std::nullopt;
    r.entry.attr = m[23];
    r.entry.time = get16(m.data() + 24);
    r.entry.date = get16(m.data() + 26);
    r.entry.size = get32(m.data() + 28);
    r.entry.name = std::move(*name);
    return r;
}

// The header keeps the date before the time, the other way round from the find record.
std::optional<Message<kCatchSize>> encode_catch(const CatchHeader& h) {
    Message<kCatchSize> m{};
    m[0] = h.attr;
    // The words lie at the odd offsets 1 and 3, so they are written byte by byte and not through a
    // 16-bit pointer.
    put16(m.data() + 1, h.date);
    put16(m.data() + 3, h.time);
    if (!put_text(m.data() + 5, kPathSize, h.path)) return std::nullopt;
    return m;
}

std::optional<CatchHeader> decode_catch(Bytes m) {
    if (m.size() != kCatchSize) return std::nullopt;
    auto path = get_text(m.data() + 5, kPathSize);
    if (!path) return std::nullopt;
    // Filled by position: the values have to follow the member order of CatchHeader, with the date
    // before the time.
    return CatchHeader{m[0], get16(m.data() + 1), get16(m.data() + 3), std::move(*path)};
}

// File data has to be in the buffer already; this adds the count in front and clears what lies
// behind the data. A refused count leaves the buffer untouched.
bool set_block_count(BlockBuffer& b, int32_t count) {
    if (!valid_count(count)) return false;
    put32(b.data(), static_cast<uint32_t>(count));
    // With a count of 100 the 8092 data bytes after the first 100 are cleared, so data of an
    // earlier, fuller block does not go out again. For -1 and -2 used is 0 and all 8192 are
    // cleared.
    size_t used = count > 0 ? static_cast<size_t>(count) : 0;
    std::memset(block_data(b) + used, 0, kBlockData - used);
    return true;
}

std::optional<int32_t> decode_block_count(Bytes m) {
    if (m.size() != kBlockSize) return std::nullopt;
    int32_t count = static_cast<int32_t>(get32(m.data()));
    if (!valid_count(count)) return std::nullopt;
    return count;
}

std::optional<std::string> check_peer_path(std::string_view path, bool pattern) {
    // The lower limit also makes sure that the three characters indexed below exist.
    if (path.size() < 3 || path.size() > platform::kMaxDosPath) return std::nullopt;
    char letter = platform::upper_ascii(path[0]);
    if (letter < 'A' || letter > 'Z' || path[1] != ':' || path[2] != '\\') return std::nullopt;
    std::string_view rest = path.substr(3);
    // A root has no component to check, so it is answered before the loop, which would otherwise
    // test an empty name.
    if (rest.empty()) return std::string{letter, ':', '\\'};
    std::string out{letter, ':', '\\'};
    // Takes one component a turn and builds the upper-cased result. With pattern set,
    // "c:\dos\*.txt" gives "C:\DOS\*.TXT": "dos" is checked without wildcards, and only "*.txt",
    // the last part, may hold them.
    while (true) {
        size_t end = rest.find('\\');
        std::string_view part = rest.substr(0, end);
        bool last = end == std::string_view::npos;
        if (!valid_component(part, pattern && last)) return std::nullopt;
        out += platform::upper_ascii(part);
        if (last) return out;
        out += '\\';
        rest = rest.substr(end + 1);
    }
}

std::optional<std::string> check_peer_file(std::string_view path) {
    size_t cut = path.rfind('\\');
    // A path without a backslash, or one that ends in it, names no file.
    if (cut == std::string_view::npos || cut + 1 >= path.size()) return std::nullopt;
    std::string_view name = path.substr(cut + 1);
    if (!platform::is_valid_83(name)) return std::nullopt;
    // The backslash stays with the directory only for a root: in "C:\A.TXT" cut is 2 and "C:\" is
    // checked, in "C:\DOS\A.TXT" cut is 6 and "C:\DOS" is checked. The length limit applies to
    // this part alone, so the whole result may be longer than kMaxDosPath.
    auto dir = check_peer_path(path.substr(0, cut == 2 ? 3 : cut));
    if (!dir) return std::nullopt;
    std::string out = *dir;
    // A root already ends in its backslash; a second one would make an empty component.
    if (out.size() > 3) out += '\\';
    out += platform::upper_ascii(name);
    return out;
}

}  // namespace kelpo::netbios
