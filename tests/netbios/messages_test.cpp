// The session messages: each layout's exact bytes from a table (offsets, little-endian fields,
// zero padding), round trips, and every malformed form that the strict decoders refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netbios/messages.h"

namespace kelpo::netbios {
namespace {

// The bytes at the given offsets, every other byte of a message of size n zero.
struct At {
    size_t offset;
    std::vector<uint8_t> bytes;
};
// Starts from n zero bytes and lays each part over them, so comparing with the result checks the
// padding between the fields as well as the fields. A part has to end within n: {15, text("000")}
// in a message of 19 writes bytes 15 to 17 and leaves 18 as the terminator.
std::vector<uint8_t> expected(size_t n, std::initializer_list<At> parts) {
    std::vector<uint8_t> v(n, 0);
    for (const At& a : parts) std::copy(a.bytes.begin(), a.bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(a.offset));
    return v;
}
std::vector<uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }
// Copies a fixed-size message into a vector, so that one EXPECT_EQ against the table compares both
// its length and its contents.
template <size_t N>
std::vector<uint8_t> bytes(const Message<N>& m) { return {m.begin(), m.end()}; }

TEST(SessionMessages, LayoutsHaveTheirExactBytes) {
    EXPECT_EQ(bytes(encode_request(7)), (std::vector<uint8_t>{7, 0}));
    // Two different bytes show the order: the low byte 0x02 goes first, then 0x01.
    EXPECT_EQ(bytes(encode_request(0x0102)), (std::vector<uint8_t>{2, 1}));
    EXPECT_EQ(bytes(encode_logon_answer(kLogonBadVersion)), (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(bytes(*encode_drive(26)), (std::vector<uint8_t>{26, 0}));

    // The fields take 11, 4 and 4 bytes, 19 together, and each text needs a zero after it inside
    // its own field. The ten characters of the next case fill bytes 0 to 9 and leave byte 10 for
    // that zero, so ten is the longest password.
    EXPECT_EQ(bytes(*encode_logon({"Secret", "001", "000"})),
              expected(19, {{0, text("Secret")}, {11, text("001")}, {15, text("000")}}));
    EXPECT_EQ(bytes(*encode_logon({"0123456789", "001", "000"})),
              expected(19, {{0, text("0123456789")}, {11, text("001")}, {15, text("000")}}));

    auto path = *encode_path("C:\\DIR\\SUB");
    EXPECT_EQ(bytes(path), expected(256, {{0, text("C:\\DIR\\SUB")}}));

    EXPECT_EQ(bytes(*encode_drive_list("ACD")), expected(27, {{0, text("ACD")}}));

    // A two-byte drive number, then three four-byte fields without alignment gaps: offsets 2, 6
    // and 10, and 14 bytes in all. The values differ from each other, so two swapped fields would
    // show.
    VolumeRecord v{3, 0x1000, 0x12345678, 0x00012345};
    EXPECT_EQ(bytes(encode_volume(v)), expected(14, {{0, {3, 0}},
                                                     {2, {0x00, 0x10, 0, 0}},
                                                     {6, {0x78, 0x56, 0x34, 0x12}},
                                                     {10, {0x45, 0x23, 0x01, 0}}}));

    // The record is 45 bytes: the status at 0, zeros from 2 to 22, then the entry's fields from 23
    // on. The name starts at 32 and has 13 bytes, enough for a name of 8.3 form, 12 characters,
    // and its terminator.
    FindRecord f;
    f.status = kFindEntry;
    f.entry.attr = 0x21;
    f.entry.time = 0x6B2F;
    f.entry.date = 0x1A21;
    f.entry.size = 0x01020304;
    f.entry.name = "README.TXT";
    EXPECT_EQ(bytes(*encode_find(f)), expected(45, {{0, {0, 0}},
                                                    {23, {0x21}},
                                                    {24, {0x2F, 0x6B}},
                                                    {26, {0x21, 0x1A}},
                                                    {28, {4, 3, 2, 1}},
                                                    {32, text("README.TXT")}}));
    // The low 32 bits of this size are all zero, so cutting it down would send a size of 0. The
    // first and last bytes of the size field, 28 and 31, show that it goes out as the largest
    // value instead.
    f.entry.size = 0x100000000ull;  // more than the record holds: capped
    EXPECT_EQ(bytes(*encode_find(f))[28], 0xFF);
    EXPECT_EQ(bytes(*encode_find(f))[31], 0xFF);
    // The end record has the same 45 bytes, with -1 as its status and zeros in place of an entry.
    EXPECT_EQ(bytes(encode_find_end()), expected(45, {{0, {0xFF, 0xFF}}}));

    // Date before time here, the other way round from the find record.
    CatchHeader h{0x21, 0x1A21, 0x6B2F, "D:\\IN\\NEW.DAT"};
    // One byte of attributes puts the date at the odd offset 1 and the time at 3. The path field
    // of 256 bytes starts at 5, which gives 261.
    EXPECT_EQ(bytes(*encode_catch(h)),
              expected(261, {{0, {0x21}}, {1, {0x21, 0x1A}}, {3, {0x2F, 0x6B}}, {5, text("D:\\IN\\NEW.DAT")}}));
}

TEST(SessionMessages, TransferBlocksZeroWhatTheyDoNotCarry) {
    BlockBuffer b;
    b.fill(0xAA);  // stale bytes of an earlier block
    // A block is a four-byte count and room for 8192 data bytes. With a count of 3 the data lies
    // in bytes 4 to 6, and everything from byte 7 on is cleared. The data therefore has to be in
    // the buffer before the count is set, and nothing of an earlier block goes out with a short
    // one.
    ASSERT_TRUE(set_block_count(b, 3));
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(b[4], 0xAA);  // the data the caller put there stays
    EXPECT_EQ(b[6], 0xAA);
    for (size_t i = 7; i < kBlockSize; ++i) ASSERT_EQ(b[i], 0) << i;
    // The end marker is the count -1. It carries no data, so the bytes 4 to 6 that the count of 3
    // kept are cleared too.
    ASSERT_TRUE(set_block_count(b, kBlockEnd));
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), expected(8196, {{0, {0xFF, 0xFF, 0xFF, 0xFF}}}));
    // The other marker is -2, low byte first: 0xFE, then three times 0xFF.
    ASSERT_TRUE(set_block_count(b, kBlockOpenFailed));
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    b.fill(0);
    ASSERT_TRUE(set_block_count(b, 8192));
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{0, 0x20, 0, 0}));
    // A count must be 1 to 8192 or one of the two markers. Zero is no way to say "no data", 8193
    // is one past the room in the block, and -3 is the first value below the markers.
    for (int32_t bad : {0, 8193, -3, INT32_MIN, INT32_MAX}) EXPECT_FALSE(set_block_count(b, bad)) << bad;
}

TEST(SessionMessages, DecodersGiveBackWhatTheEncodersPut) {
    auto logon = decode_logon(*encode_logon({"pw", "001", "000"}));
    ASSERT_TRUE(logon);
    EXPECT_EQ(logon->password, "pw");
    EXPECT_EQ(logon->version1, "001");
    EXPECT_EQ(logon->version2, "000");
    EXPECT_EQ(*decode_path(*encode_path("C:\\")), "C:\\");
    // 255 characters is the longest path: the 256th byte of the field is the terminator.
    EXPECT_EQ(*decode_path(*encode_path(std::string(255, 'x'))), std::string(255, 'x'));
    EXPECT_EQ(*decode_drive(*encode_drive(1)), 1);
    // A list without drives is valid, and so is one of all 26 letters, which leaves the last of
    // the 27 bytes for the terminator.
    EXPECT_EQ(*decode_drive_list(*encode_drive_list("")), "");
    EXPECT_EQ(*decode_drive_list(*encode_drive_list("ABCDEFGHIJKLMNOPQRSTUVWXYZ")), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    auto vol = decode_volume(encode_volume({4, 512, 1000, 2}));
    ASSERT_TRUE(vol);
    EXPECT_EQ(vol->drive, 4);
    EXPECT_EQ(vol->bytes_per_cluster, 512u);
    EXPECT_EQ(vol->total_bytes, 1000u);
    EXPECT_EQ(vol->total_clusters, 2u);
    FindRecord f;
    f.status = kFindEntry;
    // Time 1 and date 2 differ, so a decoder that took them in the order of the catch header would
    // fail here.
    f.entry = {0x10, 1, 2, 0, "SUBDIR", "", {}};
    auto back = decode_find(*encode_find(f));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->entry.name, "SUBDIR");
    EXPECT_EQ(back->entry.attr, 0x10);
    EXPECT_EQ(back->entry.time, 1);
    EXPECT_EQ(back->entry.date, 2);
    EXPECT_EQ(decode_find(encode_find_end())->status, kFindEnd);
    auto h = decode_catch(*encode_catch({0x01, 5, 6, "C:\\A.B"}));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->attr, 1);
    EXPECT_EQ(h->date, 5);
    EXPECT_EQ(h->time, 6);
    EXPECT_EQ(h->path, "C:\\A.B");
    BlockBuffer b{};
    set_block_count(b, 100);
    EXPECT_EQ(*decode_block_count(b), 100);
}

TEST(SessionMessages, StaleBytesAfterATerminatorAreNotRead) {
    auto m = *encode_path("C:\\X");
    // The path has four characters and its terminator at byte 4. The fill starts after that, so
    // the text must end at the first zero and not at the end of the field.
    for (size_t i = 5; i < m.size(); ++i) m[i] = 0x41;
    EXPECT_EQ(*decode_path(m), "C:\\X");
    auto l = *encode_logon({"pw", "001", "000"});
    // Bytes 3 to 10 are what is left of the password field after "pw" and its terminator. The fill
    // stops before 11, where the first version starts.
    for (size_t i = 3; i < 11; ++i) l[i] = 'z';
    EXPECT_EQ(decode_logon(l)->password, "pw");
}

TEST(SessionMessages, EncodersRefuseWhatDoesNotFit) {
    EXPECT_FALSE(encode_logon({"01234567890", "001", "000"}));  // 11 characters
    EXPECT_FALSE(encode_logon({"pw", "0011", "000"}));
    EXPECT_FALSE(encode_path(std::string(256, 'x')));
    // The explicit length keeps the zero inside the string. Sent as it is, this path would read as
    // "C:\" at the other end, so the encoder refuses it.
    EXPECT_FALSE(encode_path(std::string("C:\\\0X", 5)));
    EXPECT_FALSE(encode_drive(0));
    EXPECT_FALSE(encode_drive(27));
    // The letters must be capitals in rising order, each at most once.
    EXPECT_FALSE(encode_drive_list("CA"));
    EXPECT_FALSE(encode_drive_list("AA"));
    EXPECT_FALSE(encode_drive_list("a"));
    FindRecord f;
    f.status = kFindEntry;
    f.entry.name = "ABCDEFGH.IJKL";  // 13 characters
    EXPECT_FALSE(encode_find(f));
    // The name now fits, so the refusal can come only from the status.
    f.status = 5;
    f.entry.name = "A";
    EXPECT_FALSE(encode_find(f));
    EXPECT_FALSE(encode_catch({0, 0, 0, std::string(256, 'x')}));
}

// Every malformed form: wrong sizes (one byte short and one too many) and broken contents.
TEST(SessionMessages, MalformedMessagesAreRefused) {
    auto sized = [](size_t n, uint8_t fill = 0) { return std::vector<uint8_t>(n, fill); };
    struct SizeCase {
        const char* layout;
        size_t size;
        // A plain function pointer. The decoders return different optional types, so each lambda
        // reduces its decoder's result to whether there was one.
        bool (*decodes)(Bytes);
    };
    const SizeCase sizes[] = {
        {"request", kRequestSize, [](Bytes m) { return decode_request(m).has_value(); }},
        {"logon", kLogonSize, [](Bytes m) { return decode_logon(m).has_value(); }},
        {"logon answer", kLogonAnswerSize, [](Bytes m) { return decode_logon_answer(m).has_value(); }},
        {"path", kPathSize, [](Bytes m) { return decode_path(m).has_value(); }},
        {"drive", kDriveSize, [](Bytes m) { return decode_drive(m).has_value(); }},
        {"drive list", kDriveListSize, [](Bytes m) { return decode_drive_list(m).has_value(); }},
        {"volume", kVolumeSize, [](Bytes m) { return decode_volume(m).has_value(); }},
        {"find", kFindSize, [](Bytes m) { return decode_find(m).has_value(); }},
        {"catch", kCatchSize, [](Bytes m) { return decode_catch(m).has_value(); }},
        {"block", kBlockSize, [](Bytes m) { return decode_block_count(m).has_value(); }},
    };
    for (const SizeCase& c : sizes) {
        // Zeros are a valid message for the other layouts, but a drive starts at 1 and a block
        // count of 0 is refused. The layouts are told apart by size alone, so the request and the
        // logon answer, also two bytes long, get the 1 as well and accept it.
        std::vector<uint8_t> good = sized(c.size);
        if (c.size == kDriveSize) good[0] = 1;
        if (c.size == kBlockSize) good[0] = 1;
        EXPECT_TRUE(c.decodes(good)) << c.layout;
        EXPECT_FALSE(c.decodes(sized(c.size - 1))) << c.layout << " short";
        EXPECT_FALSE(c.decodes(sized(c.size + 1))) << c.layout << " long";
        EXPECT_FALSE(c.decodes(Bytes{})) << c.layout << " empty";
    }

    // Texts without their terminator within the field.
    EXPECT_FALSE(decode_path(sized(256, 'A')));
    auto logon = *encode_logon({"pw", "001", "000"});
    for (size_t field : {0u, 11u, 15u}) {
        auto m = logon;
        // The fields end at 11, 15 and 19. Each is filled to its last byte while the others keep
        // their terminators, so a decoder that searched on into the next field would wrongly find
        // one.
        size_t end = field == 0 ? 11 : field + 4;
        std::fill(m.begin() + static_cast<std::ptrdiff_t>(field), m.begin() + static_cast<std::ptrdiff_t>(end), 'x');
        EXPECT_FALSE(decode_logon(m)) << field;
    }
    auto catch_header = *encode_catch({0, 0, 0, "C:\\X"});
    std::fill(catch_header.begin() + 5, catch_header.end(), 'x');
    EXPECT_FALSE(decode_catch(catch_header));
    FindRecord f;
    f.status = kFindEntry;
    f.entry.name = "A";
    auto find = *encode_find(f);
    std::fill(find.begin() + 32, find.end(), 'x');
    EXPECT_FALSE(decode_find(find));
    // Encoded afresh, since the fill above spoiled the name and would hide what the status does.
    find = *encode_find(f);
    find[0] = 1;  // a status other than 0 and -1
    EXPECT_FALSE(decode_find(find));

    // Values out of range.
    for (int d : {0, 27, 0x100, 0xFFFF}) {
        std::vector<uint8_t> m{static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8)};
        EXPECT_FALSE(decode_drive(m)) << d;
    }
    for (int32_t count : {0, 8193, -3, INT32_MIN, INT32_MAX}) {
        std::vector<uint8_t> m(kBlockSize, 0);
        // Shifting the unsigned value gives the bytes of a negative count low byte first: -3
        // becomes FD FF FF FF.
        for (int i = 0; i < 4; ++i) m[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
        EXPECT_FALSE(decode_block_count(m)) << count;
    }
    // The encoder takes any drive number, so the decoder has to refuse 27.
    auto vol = encode_volume({27, 0, 0, 0});
    EXPECT_FALSE(decode_volume(vol));
    for (std::string_view list : {"CA", "AA", "a", "[", "A\x01"}) {
        std::vector<uint8_t> m(kDriveListSize, 0);
        std::copy(list.begin(), list.end(), m.begin());
        EXPECT_FALSE(decode_drive_list(m)) << list;
    }
    std::vector<uint8_t> trailing(kDriveListSize, 0);
    trailing[0] = 'A';
    // Unlike the path and the password, a drive list must be zero all the way after its
    // terminator.
    trailing[5] = 'C';  // after the terminator: no list
    EXPECT_FALSE(decode_drive_list(trailing));
    std::vector<uint8_t> full(kDriveListSize, 0);
    for (int i = 0; i < 26; ++i) full[static_cast<size_t>(i)] = static_cast<uint8_t>('A' + i);
    full[26] = 'Z';
    EXPECT_FALSE(decode_drive_list(full));  // 27 letters leave no room for the terminator
}

TEST(SessionMessages, PeerPathsAreCheckedBeforeUse) {
    struct Case {
        std::string_view path;
        const char* directory;  // check_peer_path, nullptr: refused
        const char* file;       // check_peer_file
    };
    const Case cases[] = {
        {"C:\\", "C:\\", nullptr},
        {"c:\\dir\\sub", "C:\\DIR\\SUB", "C:\\DIR\\SUB"},
        {"C:\\README.TXT", "C:\\README.TXT", "C:\\README.TXT"},
        {"C:\\LONGNA~1\\X", "C:\\LONGNA~1\\X", "C:\\LONGNA~1\\X"},
        {"C:\\..\\..\\etc\\passwd", nullptr, nullptr},
        {"C:\\DIR\\..", nullptr, nullptr},
        {"C:\\.\\X", nullptr, nullptr},
        {"C:\\DIR\\", nullptr, nullptr},
        {"C:\\DIR\\\\X", nullptr, nullptr},
        {"C:\\DIR/X", nullptr, nullptr},
        {"C:/DIR", nullptr, nullptr},
        {"C:DIR", nullptr, nullptr},
        {"C:", nullptr, nullptr},
        {"\\\\HOST\\X", nullptr, nullptr},
        {"1:\\X", nullptr, nullptr},
        {"C:\\A\x01" "B", nullptr, nullptr},
        {"C:\\*.*", nullptr, nullptr},
        {"C:\\DIR\\A?.TXT", nullptr, nullptr},
        {"C:\\TOOLONGNAME", nullptr, nullptr},
        {"C:\\A.TOOL", nullptr, nullptr},
        {"C:\\A B", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto dir = check_peer_path(c.path);
        auto file = check_peer_file(c.path);
        // Both sides become text, with "(refused)" for no result, so a failure shows the path that
        // came back. The root passes as a directory but not as a file, and accepted paths come
        // back in capitals.
        EXPECT_EQ(dir.value_or("(refused)"), c.directory ? c.directory : "(refused)") << c.path;
        EXPECT_EQ(file.value_or("(refused)"), c.file ? c.file : "(refused)") << c.path;
    }
    EXPECT_EQ(*check_peer_path("C:\\DIR\\*.TXT", true), "C:\\DIR\\*.TXT");
    EXPECT_FALSE(check_peer_path("C:\\*\\X.TXT", true));  // only the last component is a pattern

    // 63 characters for a directory; a file's name may follow a directory of that length.
    std::string dir63 = "C:\\" + std::string(8, 'A');
    while (dir63.size() + 9 <= 63) dir63 += "\\" + std::string(8, 'A');
    // The loop takes the path from 11 characters to 56 in steps of 9, where one more step would
    // make 65. A backslash and six letters then fill it to 63.
    dir63 += "\\" + std::string(63 - dir63.size() - 1, 'B');
    ASSERT_EQ(dir63.size(), 63u);
    EXPECT_TRUE(check_peer_path(dir63));
    // The last component is now seven letters, still a valid name, so it is the length of 64 that
    // is refused.
    EXPECT_FALSE(check_peer_path(dir63 + "C"));
    EXPECT_TRUE(check_peer_file(dir63 + "\\NAME.EXT"));
    EXPECT_FALSE(check_peer_file(dir63 + "C\\NAME.EXT"));
}

}  // namespace
}  // namespace kelpo::netbios
