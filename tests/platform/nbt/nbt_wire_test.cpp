// The NetBIOS-over-TCP/IP wire format: first-level name encoding both ways, name-service packets
// (built, parsed, refused when malformed or cut), session packets and the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/nbt/nbt_wire.h"

using namespace kelpo::platform;
using namespace kelpo::platform::nbt;

namespace {

// Checks the NetBIOS name, packet, session and settings functions, partly against bytes written
// out by hand and partly by feeding the builders' output back to the parsers. Small helpers make
// 16-byte names, their encoded forms, damaged copies and framed packets, and tables of cases run
// these through the functions, expecting either exact values or a refusal. The reader tests at the
// end drive one SessionReader through a ScriptSource, which hands out data and failures in a fixed
// order. That reader has to outlive the whole script, because what it keeps between calls is the
// thing being tested.
NbtName name_of(const std::string& text, uint8_t type, char pad) {
    NbtName n;
    n.fill(static_cast<uint8_t>(pad));
    // Copies at most 15 bytes, so longer text is cut and the last byte stays free for the type.
    // The fill has to come first, since it covers all 16 bytes.
    std::memcpy(n.data(), text.data(), std::min<size_t>(text.size(), 15));
    n[15] = type;
    return n;
}

// Lays out a name without scope by hand, independently of encode_name: the length byte 32, the 32
// letters and a zero root label, 34 bytes in all. The zero comes from the initial fill, because
// the copy stops one byte short of the end.
std::vector<uint8_t> encoded(const std::string& letters) {
    std::vector<uint8_t> v(letters.size() + 2, 0);
    v[0] = 32;
    std::copy(letters.begin(), letters.end(), v.begin() + 1);
    return v;
}

// v with byte at (from the end when negative) set to b, then tail appended.
std::vector<uint8_t> edited(std::vector<uint8_t> v, long at, uint8_t b, std::vector<uint8_t> tail = {}) {
    // With 34 bytes, at = -1 is index 33, the root label. The vector is taken by value, so the
    // caller's good name stays intact for the next case; at must lie within it.
    v[static_cast<size_t>(at < 0 ? static_cast<long>(v.size()) + at : at)] = b;
    for (uint8_t t : tail) v.push_back(t);
    return v;
}

TEST(NbtNames, FirstLevelEncodingBothWays) {
    // Each name byte becomes two letters, high half first, each being 'A' plus the half's value.
    // 'F' is 46h, giving E and G; the type 20h gives CA and 88h gives II.
    struct Case {
        NbtName name;
        const char* letters;
    } cases[] = {
        // The RFC's example: "FRED" padded with blanks, type 20h.
        {name_of("FRED", 0x20, ' '), "EGFCEFEECACACACACACACACACACACACA"},
        // The program's own form: NULs after the text, 88h last.
        {name_of("SRV-TEST", 0x88, '\0'), "FDFCFGCNFEEFFDFEAAAAAAAAAAAAAAII"},
        {name_of("*", 0x00, '\0'), "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {name_of("lower~\xFF", 0x88, '\0'), "GMGPHHGFHCHOPPAAAAAAAAAAAAAAAAII"},
    };
    for (const auto& c : cases) {
        uint8_t out[kEncodedNameSize];
        encode_name(c.name, out);
        auto want = encoded(c.letters);
        EXPECT_EQ(std::vector<uint8_t>(out, out + kEncodedNameSize), want) << c.letters;
        NbtName back{};
        // Starts at the opposite of the expected value, as end does below, so a decoder that
        // leaves its outputs unset fails the test.
        bool scoped = true;
        size_t end = 0;
        ASSERT_TRUE(decode_name(want.data(), want.size(), 0, back, scoped, end)) << c.letters;
        EXPECT_EQ(back, c.name);
        EXPECT_FALSE(scoped);
        EXPECT_EQ(end, kEncodedNameSize);
    }
}

// Each case breaks one rule of a name and must be refused. The size passed is the vector's own, so
// the cut cases also show that decoding stops at the end of the input.
TEST(NbtNames, MalformedNamesAreRefused) {
    auto good = encoded("FDFCFGCNFEEFFDFEAAAAAAAAAAAAAAII");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t pos;
    } cases[] = {
        {"letter past P", edited(good, 5, 'Q'), 0},
        {"lower-case letter", edited(good, 1, 'f'), 0},
        {"length not 32", edited(good, 0, 31), 0},
        {"no root label", std::vector<uint8_t>(good.begin(), good.end() - 1), 0},
        {"cut in the letters", std::vector<uint8_t>(good.begin(), good.begin() + 20), 0},
        {"empty", {}, 0},
        {"pointer forward", edited(std::vector<uint8_t>{0xC0, 0x05}, 0, 0xC0, good), 0},
        {"pointer to itself", {0xC0, 0x00}, 0},
        {"pointer to a pointer", {0xC0, 0x02, 0xC0, 0x00}, 2},
        {"label of reserved form", edited(good, -1, 0x40, {0}), 0},
        {"scope past 255 bytes", [&] {
             // Swaps the root label for four labels of 64 bytes each, length included, then closes
             // the name again: 33 + 256 + 1 = 290 bytes. Each label alone is legal at 63
             // characters; only the total is too long.
             auto v = good;
             v.pop_back();
             for (int i = 0; i < 4; ++i) {
                 v.push_back(63);
                 v.insert(v.end(), 63, 'a');
             }
             v.push_back(0);
             return v;
         }(), 0},
    };
    for (const auto& c : cases) {
        NbtName n;
        bool scoped;
        size_t end;
        EXPECT_FALSE(decode_name(c.bytes.data(), c.bytes.size(), c.pos, n, scoped, end)) << c.what;
    }
}

TEST(NbtNames, ScopeIsSeenAndPointerFollowed) {
    auto v = encoded("FDFCFGCNFEEFFDFEAAAAAAAAAAAAAAII");
    // The root label must go before a scope can follow the 32 letters, since a zero would end the
    // name there.
    v.pop_back();
    // The literal is split because a hex escape takes in every hex digit after it: without the
    // breaks, the e of example and the c of com would become part of the length bytes.
    const char scope[] = "\x07" "example\x03" "com";
    v.insert(v.end(), scope, scope + sizeof scope);  // with its terminating 0
    // 33 bytes of name and 13 of scope put the pointer at offset 46.
    size_t first_end = v.size();
    // A two-byte pointer to offset 0, where the full name starts.
    v.push_back(0xC0);
    v.push_back(0x00);
    NbtName n;
    bool scoped = false;
    size_t end = 0;
    ASSERT_TRUE(decode_name(v.data(), v.size(), 0, n, scoped, end));
    EXPECT_TRUE(scoped);
    EXPECT_EQ(end, first_end);
    ASSERT_TRUE(decode_name(v.data(), v.size(), first_end, n, scoped, end));
    EXPECT_EQ(n, name_of("SRV-TEST", 0x88, '\0'));
    // For a name reached through a pointer, end is the place after the pointer's two bytes, here
    // 48, and not the end of the name it points to. A caller reads the next field from there.
    EXPECT_EQ(end, v.size());
}

// nmbd's answer for a name it does not know: RCODE 3 and a NULL record with no data.
std::vector<uint8_t> null_answer(uint16_t id, const NbtName& name) {
    // The 12-byte header: the id with its high byte first, then 85h for response, authoritative
    // and recursion desired, then the RCODE. The four counts follow, with one answer and no
    // question.
    std::vector<uint8_t> v = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0x85, 0x03, 0, 0, 0, 1, 0, 0, 0, 0};
    uint8_t enc[kEncodedNameSize];
    encode_name(name, enc);
    v.insert(v.end(), enc, enc + kEncodedNameSize);
    // After the record's name come type 000Ah, class 1, a TTL of zero and a data length of zero,
    // ten bytes that end the packet.
    for (uint8_t b : {0x00, 0x0A, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x00}) v.push_back(b);
    return v;
}

TEST(NbtNamePackets, BuiltPacketsParseBackAndCutOnesAreDropped) {
    NbtName name = name_of("SRV-TEST", 0x88, '\0');
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"registration", build_name_request(0x1234, kOpRegistration, kFlagRd | kFlagBroadcast, name, 0, 0x0A630001, 300000)},
        {"query", build_name_query(7, name, kFlagRd)},
        {"answer", build_name_response(9, kOpQuery, kFlagAa, kRcodeOk, name, kNbOntP, 0x7F000002, 60)},
        {"node status", build_node_status(3, wildcard_name(), {{name, kNameActive}})},
        {"negative answer with a NULL record", null_answer(11, name)},
    };
    for (const auto& c : cases) {
        NamePacket pk;
        ASSERT_TRUE(parse_name_packet(c.bytes.data(), c.bytes.size(), pk)) << c.what;
        // Tries each shorter length from 0 up to one byte less than the whole. Together with the
        // longer copy below, this holds the parser to packets that end exactly where their
        // contents do.
        for (size_t cut = 0; cut < c.bytes.size(); ++cut)
            EXPECT_FALSE(parse_name_packet(c.bytes.data(), cut, pk)) << c.what << " cut to " << cut;
        auto longer = c.bytes;
        longer.push_back(0);
        EXPECT_FALSE(parse_name_packet(longer.data(), longer.size(), pk)) << c.what << " with a byte more";
    }
    NamePacket pk;
    // The checks from here on pick cases by index, 0, 3 and 4, so a new case belongs at the end of
    // the table or these indexes must move with it.
    auto& reg = cases[0].bytes;
    ASSERT_TRUE(parse_name_packet(reg.data(), reg.size(), pk));
    EXPECT_EQ(pk.id, 0x1234);
    EXPECT_FALSE(pk.response);
    EXPECT_EQ(pk.opcode, kOpRegistration);
    EXPECT_EQ(pk.flags, kFlagRd | kFlagBroadcast);
    EXPECT_EQ(pk.question, name);
    EXPECT_EQ(pk.record_name, name);  // through the pointer to the question
    EXPECT_EQ(pk.address, 0x0A630001u);
    EXPECT_EQ(pk.ttl, 300000u);
    auto& status = cases[3].bytes;
    ASSERT_TRUE(parse_name_packet(status.data(), status.size(), pk));
    EXPECT_EQ(pk.status_names, 1u);
    // Header, encoded name, ten bytes of fixed record fields, the count of names, one 18-byte
    // entry and 64 bytes after it: 139 in all.
    EXPECT_EQ(status.size(), 12 + 34 + 10 + 1 + 18 + 64u);  // nbtscan wants the statistics whole
    auto& negative = cases[4].bytes;
    ASSERT_TRUE(parse_name_packet(negative.data(), negative.size(), pk));
    EXPECT_TRUE(pk.response);
    EXPECT_EQ(pk.rcode, kRcodeNamErr);
    EXPECT_EQ(pk.record_type, kTypeNull);
    EXPECT_FALSE(pk.has_address);
}

TEST(NbtNamePackets, CountsTheProtocolNeverUsesAreDropped) {
    auto q = build_name_query(1, wildcard_name(), 0);
    // Bytes 4 and 5 hold the question count, high byte first, so this changes 1 into 2 while the
    // rest of the packet stays as built.
    q[5] = 2;  // two questions
    NamePacket pk;
    EXPECT_FALSE(parse_name_packet(q.data(), q.size(), pk));
    auto a = build_name_response(1, kOpQuery, 0, 0, wildcard_name(), 0, 1, 0);
    // Bytes 10 and 11 hold the count of additional records.
    a[11] = 1;  // an additional record beside the answer: two records
    EXPECT_FALSE(parse_name_packet(a.data(), a.size(), pk));
}

TEST(NbtSessionPackets, HeaderAndRequest) {
    uint8_t h[4];
    // 1FFFFh is the largest length the header can carry: 17 bits, with the top one in the lowest
    // bit of the flags byte and the other 16 in the last two bytes.
    build_session_header(kSessionMessage, 0x1FFFF, h);
    uint8_t type;
    uint32_t length;
    ASSERT_TRUE(parse_session_header(h, type, length));
    EXPECT_EQ(length, 0x1FFFFu);
    h[1] = 0x02;  // a reserved flag
    EXPECT_FALSE(parse_session_header(h, type, length));

    NbtName called = name_of("SRV-TEST", 0x88, '\0'), calling = name_of("RCV-TEST", 0x88, '\0');
    auto rq = build_session_request(called, calling);
    // The header, then the called and the calling name at 34 bytes each.
    ASSERT_EQ(rq.size(), 4 + 68u);
    NbtName c1, c2;
    bool s1, s2;
    // The parser takes only what follows the four-byte header, hence the shifted pointer and
    // reduced size.
    ASSERT_TRUE(parse_session_request(rq.data() + 4, rq.size() - 4, c1, s1, c2, s2));
    EXPECT_EQ(c1, called);
    EXPECT_EQ(c2, calling);
    // First the calling name lacks its root label, then it is absent altogether; a request needs
    // both names whole.
    EXPECT_FALSE(parse_session_request(rq.data() + 4, rq.size() - 5, c1, s1, c2, s2));
    EXPECT_FALSE(parse_session_request(rq.data() + 4, 34, c1, s1, c2, s2));
}

TEST(NbtSettings, ReadFromTheEnvironmentOrRefused) {
    struct Case {
        const char* bind;
        const char* port;
        bool good;
    } cases[] = {
        {"127.0.0.2", "1137", true}, {nullptr, nullptr, true}, {"", "", true},
        {"127.0.0", nullptr, false}, {"256.1.1.1", nullptr, false}, {"1.2.3.4 ", nullptr, false},
        {nullptr, "0", false},       {nullptr, "65536", false},     {nullptr, "-1", false},
    };
    for (const auto& c : cases) {
        // Stands in for the environment, with a null pointer for a variable that is not set. This
        // keeps the test independent of the variables of the process running it.
        auto s = nbt_settings_from([&](const char* name) -> const char* {
            if (std::string(name) == "KELPO_NBT_BIND") return c.bind;
            if (std::string(name) == "KELPO_NBT_NAME_PORT") return c.port;
            return nullptr;
        });
        EXPECT_EQ(s.error.empty(), c.good) << (c.bind ? c.bind : "-") << " " << (c.port ? c.port : "-");
        if (c.good && c.bind && *c.bind) {
            EXPECT_EQ(s.bind, 0x7F000002u);
        }
        // An empty port counts as unset and gives the default, just as a missing one does.
        if (c.good && !(c.port && *c.port)) {
            EXPECT_EQ(s.name_port, 137);
        }
    }
}

// A session's stream in scripted pieces; a piece may instead be a wake or a time-out, which the
// reader must survive without losing or repeating a byte.
struct ScriptSource : ByteSource {
    // A nonzero failure is returned in place of the bytes. A piece with neither bytes nor failure
    // would return 0, the same as the end of the script.
    struct Piece {
        std::string bytes;
        long failure = 0;
    };
    std::vector<Piece> pieces;
    // The current piece and the position inside it. They persist between calls, so a piece larger
    // than the room offered is handed out over several reads.
    size_t at = 0, offset = 0;
    long read(uint8_t* out, size_t max, bool mid) override { return read2(out, max, nullptr, 0, mid); }
    long read2(uint8_t* a, size_t na, uint8_t* b, size_t nb, bool) override {
        if (at == pieces.size()) return 0;
        // Steps past the failure as it returns it, so it is reported once and the next read goes
        // on with the following piece.
        if (pieces[at].failure) return pieces[at++].failure;
        const std::string& p = pieces[at].bytes;
        size_t n = 0;
        // Fills the first buffer and then the second from the same piece: with na = 4, byte 4
        // lands in b[0]. A read never runs on into the next piece, so each break in the script
        // reaches the reader as a short read.
        for (; n < na + nb && offset < p.size(); ++n, ++offset) (n < na ? a[n] : b[n - na]) = static_cast<uint8_t>(p[offset]);
        if (offset == p.size()) ++at, offset = 0;
        return static_cast<long>(n);
    }
};

std::string packet(uint8_t type, const std::string& payload) {
    uint8_t h[4];
    build_session_header(type, static_cast<uint32_t>(payload.size()), h);
    return std::string(reinterpret_cast<char*>(h), 4) + payload;
}

TEST(NbtSessionReader, WokenOrTimedOutReceivesLoseNothing) {
    std::string first = packet(kSessionMessage, "0123456789"), keep_alive = packet(kSessionKeepAlive, "ka"),
                second = packet(kSessionMessage, "abcdef");
    constexpr long kWoken = ByteSource::kReadWoken, kTimedOut = ByteSource::kReadTimedOut;
    ScriptSource src;
    src.pieces = {{"", kWoken},                    // before anything came
                  {first.substr(0, 2)},            // half a header
                  {"", kTimedOut},
                  {first.substr(2, 6)},            // the rest of the header and 4 bytes
                  {"", kWoken},                    // in the middle of the payload
                  {first.substr(8) + keep_alive.substr(0, 5)},
                  {"", kWoken},                    // inside the keep-alive
                  {keep_alive.substr(5) + second}};
    // What each receive must report, in the order of the script. The keep-alive gets no step of
    // its own: the reader passes over it, and only the wake inside it shows. The last step comes
    // from the script running out.
    struct Step {
        NbtStatus status;
        std::string got;
    } steps[] = {{NbtStatus::cancelled, ""}, {NbtStatus::timed_out, ""}, {NbtStatus::cancelled, ""},
                 {NbtStatus::ok, "0123456789"}, {NbtStatus::cancelled, ""}, {NbtStatus::ok, "abcdef"},
                 {NbtStatus::session_closed, ""}};
    SessionReader reader;
    for (const auto& step : steps) {
        // A fresh buffer for each step, so payload bytes taken before a wake must be kept by the
        // reader itself: the 0123 read before the third step's wake has to turn up in the fourth
        // step's buffer.
        std::vector<uint8_t> buf(16, 0xEE);
        // Every call must set the count, and on a wake, a time-out or a close it must be 0.
        size_t got = 99;
        EXPECT_EQ(reader.receive(src, buf.data(), buf.size(), got), step.status) << step.got;
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(got)), step.got);
        if (step.status == NbtStatus::ok) {
            EXPECT_EQ(buf[got], 0xEE) << "past the message";
        }
    }
}

TEST(NbtSessionReader, WakeAfterAShortBufferKeepsTheRest) {
    std::string msg = packet(kSessionMessage, "ABCDEFGHIJ");
    ScriptSource src;
    // The first piece ends after the header and ABCDE, and the last one brings FGHIJ. The wake
    // thus falls between two receives of one message that is already partly delivered.
    src.pieces = {{msg.substr(0, 9)}, {"", ByteSource::kReadWoken}, {msg.substr(9)}};
    SessionReader reader;
    uint8_t buf[4];
    size_t got = 0;
    std::string all;
    EXPECT_EQ(reader.receive(src, buf, 4, got), NbtStatus::incomplete);
    all.append(reinterpret_cast<char*>(buf), got);
    EXPECT_EQ(reader.receive(src, buf, 4, got), NbtStatus::cancelled);  // "EF" read, then the wake
    EXPECT_EQ(got, 0u);
    // The receive after the wake carries on where the delivered bytes stopped. Incomplete means
    // more of the message is waiting; ok comes with its last bytes, so ten bytes through a buffer
    // of four take three receives that deliver, such as 4, 4 and 2.
    EXPECT_EQ(reader.receive(src, buf, 4, got), NbtStatus::incomplete);
    all.append(reinterpret_cast<char*>(buf), got);
    EXPECT_EQ(reader.receive(src, buf, 4, got), NbtStatus::ok);
    all.append(reinterpret_cast<char*>(buf), got);
    EXPECT_EQ(all, "ABCDEFGHIJ");
}

}  // namespace

