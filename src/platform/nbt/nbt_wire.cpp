// Name-service and session-service packets; see nbt_wire.h.
#include "platform/nbt/nbt_wire.h"

#include <algorithm>
#include <cstring>

namespace kelpo::platform::nbt {

namespace {

constexpr size_t kHeaderSize = 12;
// Counts the length bytes and the closing zero as well as the labels' text.
constexpr size_t kMaxEncodedName = 255;  // the whole name with its scope labels
constexpr size_t kReadBuffer = 4096;  // for skipping keep-alives
// What the read that ends a message may bring of the messages behind it: a stream of them (a
// file's blocks) then costs one read for several, not one and a half for each.
constexpr size_t kReadAhead = 64 * 1024;

// Packet numbers are big-endian, so they are put together byte by byte, whatever the host's order
// or the pointer's alignment.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, static_cast<uint16_t>(x >> 16));
    put16(v, static_cast<uint16_t>(x));
}
void put_name(std::vector<uint8_t>& v, const NbtName& name) {
    uint8_t enc[kEncodedNameSize];
    encode_name(name, enc);
    v.insert(v.end(), enc, enc + kEncodedNameSize);
}
// The second word packs the response bit at the top, four bits of opcode, seven of flags and four
// of rcode. A request with opcode 5 and flags 0x10 gives 0x2800 | 0x0100 = 0x2900. The third
// count, which parse_name_packet reads as ns, is written as 0.
void put_header(std::vector<uint8_t>& v, uint16_t id, bool response, uint8_t opcode, uint8_t flags,
                uint8_t rcode, uint16_t qd, uint16_t an, uint16_t ar) {
    put16(v, id);
    uint16_t word = static_cast<uint16_t>((response ? 0x8000 : 0) | (opcode & 0xF) << 11 |
                                          (flags & 0x7F) << 4 | (rcode & 0xF));
    put16(v, word);
    put16(v, qd);
    put16(v, an);
    put16(v, 0);
    put16(v, ar);
}

// The labels of a name starting at pos (no pointer): the first-level label and any scope.
bool decode_labels(const uint8_t* data, size_t size, size_t pos, NbtName& name, bool& scoped,
                   size_t& end) {
    // The bounds come first, so size - pos cannot wrap. The first label must be exactly 32
    // letters, with at least the closing zero behind it.
    if (pos >= size || data[pos] != 32 || size - pos < 1 + 32 + 1) return false;
    for (size_t i = 0; i < 16; ++i) {
        uint8_t hi = data[pos + 1 + 2 * i], lo = data[pos + 2 + 2 * i];
        if (hi < 'A' || hi > 'P' || lo < 'A' || lo > 'P') return false;
        name[i] = static_cast<uint8_t>((hi - 'A') << 4 | (lo - 'A'));
    }
    size_t p = pos + 33;
    scoped = false;
    while (true) {
        if (p >= size) return false;
        uint8_t len = data[p];
        if (len == 0) break;
        if (len > 63) return false;  // a pointer or reserved form inside the scope
        scoped = true;
        // Steps over the length byte and its label. The limit is checked on each round and the
        // closing zero is counted after the loop, so a long scope cannot run past 255 bytes.
        p += 1 + len;
        if (p - pos > kMaxEncodedName) return false;
    }
    end = p + 1;
    return end - pos <= kMaxEncodedName;
}

}  // namespace

// Writes 34 bytes: the length 32, two letters from A to P for each byte of the name, high half
// first, and a zero for an empty scope. An asterisk, 0x2A, becomes "CK" and a zero byte "AA".
void encode_name(const NbtName& name, uint8_t* out) {
    out[0] = 32;
    for (size_t i = 0; i < 16; ++i) {
        out[1 + 2 * i] = static_cast<uint8_t>('A' + (name[i] >> 4));
        out[2 + 2 * i] = static_cast<uint8_t>('A' + (name[i] & 0xF));
    }
    out[33] = 0;
}

// On success end is the position after the name as it stands at pos. After a pointer that is pos +
// 2, wherever the pointer led, so the caller goes on with the fields behind it.
bool decode_name(const uint8_t* data, size_t size, size_t pos, NbtName& name, bool& scoped,
                 size_t& end) {
    if (pos >= size) return false;
    if ((data[pos] & 0xC0) == 0xC0) {
        if (size - pos < 2) return false;
        // The low 14 bits are an offset from the start of the packet: 0xC0 0x0C leads to byte 12,
        // right behind the header, where a question's name starts.
        size_t target = static_cast<size_t>(data[pos] & 0x3F) << 8 | data[pos + 1];
        // Only backwards, to a name written out in full: no chains, no loops.
        if (target >= pos) return false;
        size_t ignored;
        if (!decode_labels(data, size, target, name, scoped, ignored)) return false;
        end = pos + 2;
        return true;
    }
    return decode_labels(data, size, pos, name, scoped, end);
}

NbtName wildcard_name() {
    NbtName n{};
    n[0] = '*';
    return n;
}

// On false pk may be partly filled, so its fields count only after true. The kind of packet is not
// judged here: whether opcode, response bit and sections fit together is for the caller to check.
bool parse_name_packet(const uint8_t* data, size_t size, NamePacket& pk) {
    pk = NamePacket{};
    if (size < kHeaderSize) return false;
    pk.id = get16(data);
    uint16_t word = get16(data + 2);
    pk.response = (word & 0x8000) != 0;
    pk.opcode = static_cast<uint8_t>(word >> 11 & 0xF);
    pk.flags = static_cast<uint8_t>(word >> 4 & 0x7F);
    pk.rcode = static_cast<uint8_t>(word & 0xF);
    uint16_t qd = get16(data + 4), an = get16(data + 6), ns = get16(data + 8), ar = get16(data + 10);
    // At most one question and one record over the other three sections together. The counts are
    // added as int, so large ones cannot wrap round to a small sum.
    if (qd > 1 || an + ns + ar > 1) return false;
    size_t pos = kHeaderSize;
    if (qd == 1) {
        size_t end;
        if (!decode_name(data, size, pos, pk.question, pk.question_scoped, end)) return false;
        if (size - end < 4) return false;
        pk.question_type = get16(data + end);
        if (get16(data + end + 2) != kClassIn) return false;
        if (pk.question_type != kTypeNb && pk.question_type != kTypeNbstat) return false;
        pk.has_question = true;
        pos = end + 4;
    }
    if (an + ns + ar == 1) {
        size_t end;
        if (!decode_name(data, size, pos, pk.record_name, pk.record_scoped, end)) return false;
        if (size - end < 10) return false;
        pk.record_type = get16(data + end);
        if (get16(data + end + 2) != kClassIn) return false;
        pk.ttl = get32(data + end + 4);
        uint16_t rdlength = get16(data + end + 8);
        pos = end + 10;
        if (size - pos < rdlength) return false;
        const uint8_t* rd = data + pos;
        // Tested before the record type, because with this opcode the two data bytes are flags,
        // whatever type the record gives.
        if (pk.opcode == kOpWack) {
            if (rdlength != 2) return false;
            pk.wack_flags = get16(rd);
        } else if (pk.record_type == kTypeNb) {
            // A negative answer may carry no address at all.
            if (rdlength % 6 != 0) return false;
            // An entry is two bytes of flags and four of address. With several entries only the
            // first is kept.
            if (rdlength >= 6) {
                pk.has_address = true;
                pk.nb_flags = get16(rd);
                pk.address = get32(rd + 2);
            }
        } else if (pk.record_type == kTypeNbstat) {
            // One count byte, then 18 bytes for each name: 16 of name and 2 of flags. Two names
            // need at least 37 bytes; more may follow, such as the statistics that
            // build_node_status adds.
            if (rdlength < 1 || rdlength < 1 + 18u * rd[0]) return false;
            pk.status_names = rd[0];
        } else if (pk.record_type == kTypeNull) {
            // What a name server (nmbd) puts in a negative answer to a query; nothing to read.
        } else {
            return false;
        }
        pk.has_record = true;
        pos += rdlength;
    }
    // Bytes left over behind the last section make the packet invalid.
    return pos == size;
}

namespace {
// An NB resource record after its name: type, class, TTL and one address entry.
void put_nb_record(std::vector<uint8_t>& v, uint32_t ttl, uint16_t nb_flags, uint32_t address) {
    put16(v, kTypeNb);
    put16(v, kClassIn);
    put32(v, ttl);
    put16(v, 6);  // the data: NB_FLAGS and the address
    put16(v, nb_flags);
    put32(v, address);
}
}  // namespace

// The name goes in the question, and the address in an additional record that points back to that
// name instead of repeating it.
std::vector<uint8_t> build_name_request(uint16_t id, uint8_t opcode, uint8_t flags,
                                        const NbtName& name, uint16_t nb_flags, uint32_t address,
                                        uint32_t ttl) {
    std::vector<uint8_t> v;
    put_header(v, id, false, opcode, flags, 0, 1, 0, 1);
    put_name(v, name);
    put16(v, kTypeNb);
    put16(v, kClassIn);
    put16(v, 0xC000 | kHeaderSize);  // the record's name: the question's
    put_nb_record(v, ttl, nb_flags, address);
    return v;
}

std::vector<uint8_t> build_name_query(uint16_t id, const NbtName& name, uint8_t flags, uint16_t type) {
    std::vector<uint8_t> v;
    put_header(v, id, false, kOpQuery, flags, 0, 1, 0, 0);
    put_name(v, name);
    put16(v, type);
    put16(v, kClassIn);
    return v;
}

// With no question in the packet there is nothing to point back to, so the record carries its name
// in full.
std::vector<uint8_t> build_name_response(uint16_t id, uint8_t opcode, uint8_t flags, uint8_t rcode,
                                         const NbtName& name, uint16_t nb_flags, uint32_t address,
                                         uint32_t ttl) {
    std::vector<uint8_t> v;
    put_header(v, id, true, opcode, flags, rcode, 0, 1, 0);
    put_name(v, name);
    put_nb_record(v, ttl, nb_flags, address);
    return v;
}

std::vector<uint8_t> build_node_status(uint16_t id, const NbtName& question,
                                       const std::vector<StatusEntry>& names) {
    constexpr size_t kStatistics = 64;
    // The count goes into one byte, so names beyond 255 are left out. Even then the data length, 1
    // + 18 * 255 + 64 = 4655, fits its 16-bit field.
    size_t count = std::min<size_t>(names.size(), 255);
    std::vector<uint8_t> v;
    put_header(v, id, true, kOpQuery, kFlagAa, 0, 0, 1, 0);
    put_name(v, question);
    put16(v, kTypeNbstat);
    put16(v, kClassIn);
    put32(v, 0);
    put16(v, static_cast<uint16_t>(1 + 18 * count + kStatistics));
    v.push_back(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        v.insert(v.end(), names[i].name.begin(), names[i].name.end());
        put16(v, names[i].flags);
    }
    v.resize(v.size() + kStatistics, 0);
    return v;
}

// The length has 17 bits, the top one being the low bit of the second byte: 00 01 00 00 is type 0
// with 65536 bytes. Another bit set in that byte fails the header. h must hold four bytes.
bool parse_session_header(const uint8_t* h, uint8_t& type, uint32_t& length) {
    if (h[1] & 0xFE) return false;
    type = h[0];
    length = static_cast<uint32_t>(h[1] & 1) << 16 | get16(h + 2);
    return true;
}

// Bits above the seventeenth are dropped, so length must not exceed 131071.
void build_session_header(uint8_t type, uint32_t length, uint8_t* out) {
    out[0] = type;
    out[1] = static_cast<uint8_t>(length >> 16 & 1);
    out[2] = static_cast<uint8_t>(length >> 8);
    out[3] = static_cast<uint8_t>(length);
}

std::vector<uint8_t> build_session_request(const NbtName& called, const NbtName& calling) {
    std::vector<uint8_t> v(kSessionHeaderSize);
    build_session_header(kSessionRequest, 2 * kEncodedNameSize, v.data());
    put_name(v, called);
    put_name(v, calling);
    return v;
}

// The calling name starts where the called one ends, so a scope on the first moves the second.
// Both must fill the body exactly.
bool parse_session_request(const uint8_t* body, size_t size, NbtName& called, bool& called_scoped,
                           NbtName& calling, bool& calling_scoped) {
    size_t end;
    // Names here are never compressed: each starts with its length byte.
    if (size == 0 || (body[0] & 0xC0) != 0) return false;
    if (!decode_labels(body, size, 0, called, called_scoped, end)) return false;
    if (end >= size || (body[end] & 0xC0) != 0) return false;
    size_t end2;
    if (!decode_labels(body, size, end, calling, calling_scoped, end2)) return false;
    return end2 == size;
}

// Appends up to max bytes behind what is still unread and returns the source's result. Once the
// stream has ended or failed it gives 0 without asking the source again; a wake or time-out leaves
// the reader as it was.
long SessionReader::fill(ByteSource& source, size_t max, bool mid_message) {
    if (ended_) return 0;
    // Unread bytes move to the front first, so the buffer needs room only for them and the new
    // read.
    if (head_ > 0) {
        std::memmove(buf_.data(), buf_.data() + head_, buffered());
        tail_ -= head_;
        head_ = 0;
    }
    if (buf_.size() < tail_ + max) buf_.resize(tail_ + max);
    long n = source.read(buf_.data() + tail_, max, mid_message);
    if (n > static_cast<long>(max)) n = ByteSource::kReadFailed;  // a source claiming more than it had room for
    if (n == 0 || n == ByteSource::kReadFailed) ended_ = true;
    if (n > 0) tail_ += static_cast<size_t>(n);
    return n;
}

// A wake or time-out leaves the reader usable, and the next receive goes on from the same state.
// Anything else, including an end of stream inside a packet, breaks it for good.
NbtStatus SessionReader::fail(long r) {
    if (r == ByteSource::kReadWoken) return NbtStatus::cancelled;
    if (r == ByteSource::kReadTimedOut) return NbtStatus::timed_out;
    ended_ = broken_ = true;
    return NbtStatus::session_broken;
}

// First reads headers and skips keep-alives until a message starts, then delivers its bytes. State
// lives in the members, so a message larger than the buffer goes on over several calls: 10 bytes
// with a capacity of 4 give 4 and 4 as incomplete, then 2 as ok.
NbtStatus SessionReader::receive(ByteSource& source, uint8_t* buffer, size_t capacity,
                                 size_t& received) {
    received = 0;
    if (broken_) return NbtStatus::session_broken;
    while (!in_message_) {
        if (skipping_ > 0) {
            // A keep-alive is skipped whole, however long it claims to be.
            if (buffered() == 0) {
                long r = fill(source, std::min<size_t>(skipping_, kReadBuffer), true);
                if (r <= 0) return fail(r);
            }
            size_t n = std::min<size_t>(buffered(), skipping_);
            head_ += n;
            skipping_ -= static_cast<uint32_t>(n);
            continue;
        }
        if (buffered() < kSessionHeaderSize) {
            // An end of stream before a header's first byte is an orderly close; after it, the
            // header was cut off and the session is broken.
            bool between = buffered() == 0;
            // Asks only for the header's missing bytes, so that the message itself can be read
            // straight into the caller's buffer.
            long r = fill(source, kSessionHeaderSize - buffered(), !between);
            if (r == 0 && between) return NbtStatus::session_closed;
            if (r <= 0) return fail(r);
            continue;
        }
        uint8_t type;
        uint32_t length;
        if (!parse_session_header(buf_.data() + head_, type, length) ||
            (type != kSessionMessage && type != kSessionKeepAlive)) {
            broken_ = true;
            return NbtStatus::session_broken;
        }
        head_ += kSessionHeaderSize;
        if (type == kSessionKeepAlive) {
            skipping_ = length;
        } else {
            remaining_ = length;
            in_message_ = true;
        }
    }
    // An empty message skips this loop and ends as ok with nothing received. Bytes already
    // buffered go out before the source is read again.
    while (remaining_ > 0 && received < capacity) {
        size_t room = std::min<size_t>(capacity - received, remaining_);
        if (buffered() > 0) {
            size_t n = std::min(buffered(), room);
            std::memcpy(buffer + received, buf_.data() + head_, n);
            head_ += n;
            received += n;
            remaining_ -= static_cast<uint32_t>(n);
            continue;
        }
        if (ended_) return fail(ByteSource::kReadFailed);
        // What follows this message comes along only with the read that ends it.
        head_ = tail_ = 0;
        // When room is less than remaining_, the next bytes still belong to this message, so
        // nothing is read ahead.
        size_t lookahead = room == remaining_ ? kReadAhead : 0;
        if (buf_.size() < lookahead) buf_.resize(lookahead);
        long n = source.read2(buffer + received, room, buf_.data(), lookahead, true);
        if (n <= 0 || static_cast<size_t>(n) > room + lookahead) {
            // Nothing is reported as received on a wake or time-out, so the delivered bytes must
            // not be lost. If 60 of 100 had come, buf_ gets those 60 and remaining_ goes back to
            // 100; the next call copies them and reads the other 40.
            if ((n == ByteSource::kReadWoken || n == ByteSource::kReadTimedOut) && received > 0) {
                // Given back: the next receive starts the message's delivery again from here.
                buf_.assign(buffer, buffer + received);
                tail_ = received;
                remaining_ += static_cast<uint32_t>(received);
                received = 0;
            }
            return fail(n > 0 ? ByteSource::kReadFailed : n);
        }
        // The read fills the caller's room first and buf_ with the rest: 150 bytes with room for
        // 100 end this message and leave 50 of the next packets in buf_.
        size_t direct = std::min(static_cast<size_t>(n), room);
        received += direct;
        remaining_ -= static_cast<uint32_t>(direct);
        tail_ = static_cast<size_t>(n) - direct;
    }
    if (remaining_ > 0) return NbtStatus::incomplete;
    in_message_ = false;
    return NbtStatus::ok;
}

}  // namespace kelpo::platform::nbt
