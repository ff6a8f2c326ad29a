// The EncryptedFile engine: header, check words, round trips, refusals, the key setting, and
// golden files that must decrypt to the same bytes forever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "actions/encrypted_file.h"
#include "actions_fixture.h"

namespace kelpo::testing {
namespace {

using namespace kelpo::actions;

// Runs one pass through encrypt_stream in memory. Any action other than 'E' decrypts. The output
// goes to a fresh sink and replaces out even when the pass is refused, so an empty out after an
// error code shows that nothing was written.
int crypt(char action, const std::string& in, std::string& out, std::string_view password, bool again = false,
          const CryptKey* key = &kBuiltInCryptKey) {
    MemorySource src(in);
    MemorySink sink;
    EncryptRequest rq;
    rq.action = action == 'E' ? CryptAction::encrypt : CryptAction::decrypt;
    rq.password = password;
    rq.key = key;
    rq.encrypt_again = again;
    int r = encrypt_stream(src, sink, rq);
    out = sink.str();
    return r;
}

// An empty input yields the header alone. It is unmixed here with the key table only, so the
// password has no part in it: a file can be recognised as encrypted before its password is
// checked.
TEST(EncryptedFile, HeaderIsTheMixedTagAndCheckWords) {
    std::string out;
    ASSERT_EQ(crypt('E', "", out, "secret"), kEncryptOk);
    ASSERT_EQ(out.size(), 14u);
    std::string plain;
    for (size_t j = 0; j < 14; ++j) plain.push_back(static_cast<char>(out[j] ^ kBuiltInCryptKey[j]));
    EXPECT_EQ(plain.substr(0, 10), "ENC001.003");
    // For "secret" the first word is 101 + 198 + 342 + 404 + 580 = 1625, or 0x0659, stored low
    // byte first: plain[10] is 0x59 and plain[11] is 0x06. The uint8_t casts keep a byte above
    // 0x7F from sign-extending into the other half.
    CheckWords w = check_words("secret", kBuiltInCryptKey);
    EXPECT_EQ(static_cast<uint8_t>(plain[10]) | static_cast<uint8_t>(plain[11]) << 8, w.first);
    EXPECT_EQ(static_cast<uint8_t>(plain[12]) | static_cast<uint8_t>(plain[13]) << 8, w.second);
    // "secret": e*1 + c*2 + r*3 + e*4 + t*5
    EXPECT_EQ(w.first, 'e' * 1 + 'c' * 2 + 'r' * 3 + 'e' * 4 + 't' * 5);
    EXPECT_EQ(check_words("", kBuiltInCryptKey).first, 0);
    EXPECT_EQ(check_words("", kBuiltInCryptKey).second, 0);
    // Signed 8-bit characters, kept in 16 bits.
    EXPECT_EQ(weighted_sum("a\xFF"), static_cast<uint16_t>(-1));
}

TEST(EncryptedFile, DataIsMixedWithKeyAndPassword) {
    std::string out;
    ASSERT_EQ(crypt('E', std::string(100, 'q'), out, "pw"), kEncryptOk);
    ASSERT_EQ(out.size(), 114u);
    // Both cycles start at zero with the first data byte, not at the header's offset 14. Data byte
    // 50, for example, is mixed with key byte 2 and 'p'.
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<uint8_t>(out[14 + i]), static_cast<uint8_t>('q' ^ kBuiltInCryptKey[i % 48] ^ "pw"[i % 2]));
}

TEST(EncryptedFile, RoundTripsOverInputsAndPasswords) {
    std::mt19937 g(5);
    std::string big(200000, '\0');  // over several buffers
    for (auto& c : big) c = static_cast<char>(g());
    const std::string inputs[] = {"", "x", std::string(1000, 'z'), big};
    // Lengths 17 and 20 do not divide the 48-byte table, so key and password drift against each
    // other: the joint pattern repeats after 816 and 240 bytes, which the 1000-byte input outruns.
    const std::string passwords[] = {"", "a", "seventeen letters", "twenty characters!!!"};
    for (const auto& in : inputs)
        for (const auto& pw : passwords) {
            SCOPED_TRACE(pw + " / " + std::to_string(in.size()));
            std::string enc, back;
            ASSERT_EQ(crypt('E', in, enc, pw), kEncryptOk);
            EXPECT_EQ(enc.size(), in.size() + 14);
            ASSERT_EQ(crypt('D', enc, back, pw), kEncryptOk);
            EXPECT_TRUE(back == in);
        }
}

// Weights start at zero, so "apple" and "Xpple" share their check words. With five characters in
// the password, only data bytes 0, 5 and 10 decrypt wrongly.
TEST(EncryptedFile, FirstCharacterHasNoWeight) {
    std::string enc, back;
    ASSERT_EQ(crypt('E', "top secret data", enc, "apple"), kEncryptOk);
    // Only the first character differs: the check words agree, the data comes out wrong.
    EXPECT_EQ(crypt('D', enc, back, "Xpple"), kEncryptOk);
    EXPECT_NE(back, "top secret data");
    // Encrypting the wrong data again with that password gives back the encrypted file itself,
    // which the right password then decrypts (as the manual tells).
    std::string again, plain;
    // Mixing is an XOR, so the same wrong password undoes its own damage, and the equal check
    // words make the header identical too.
    ASSERT_EQ(crypt('E', back, again, "Xpple"), kEncryptOk);
    EXPECT_EQ(again, enc);
    ASSERT_EQ(crypt('D', again, plain, "apple"), kEncryptOk);
    EXPECT_EQ(plain, "top secret data");
    // A later character differs: refused before anything is written.
    EXPECT_EQ(crypt('D', enc, back, "appla"), kEncryptBadPassword);
    EXPECT_TRUE(back.empty());
}

TEST(EncryptedFile, RefusalsAndTheirTexts) {
    std::string enc, out;
    ASSERT_EQ(crypt('E', "hello", enc, "pw"), kEncryptOk);
    struct Case {
        const char* name;
        char action;
        std::string input;
        bool again;
        int result;
        const char* text;
    };
    // Mixing is a plain XOR, so flipping a stored bit flips the same bit of the tag. Byte 5 is a
    // digit of the version, while byte 1 is the 'N' of "ENC"; the two give different refusals.
    std::string bad_version = enc;
    bad_version[5] = static_cast<char>(bad_version[5] ^ 1);
    std::string bad_tag = enc;
    bad_tag[1] = static_cast<char>(bad_tag[1] ^ 1);
    const Case cases[] = {
        {"plain file", 'D', "just some plain text", false, kEncryptNotEncrypted, "file not encrypted."},
        {"empty file", 'D', "", false, kEncryptNotEncrypted, "file not encrypted."},
        {"13 bytes", 'D', enc.substr(0, 13), false, kEncryptNotEncrypted, "file not encrypted."},
        {"damaged tag", 'D', bad_tag, false, kEncryptNotEncrypted, "file not encrypted."},
        {"damaged version", 'D', bad_version, false, kEncryptVersion, "incorrect version."},
        {"encrypted again", 'E', enc, false, kEncryptAlready, "file already encrypted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crypt(c.action, c.input, out, "pw", c.again), c.result);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(encrypt_error_text(c.result), c.text);
    }
    EXPECT_EQ(encrypt_error_text(kEncryptBadPassword), "invalid password.");
    // Codes without a text of their own show their number.
    EXPECT_EQ(encrypt_error_text(kEncryptDiskFull), "Unknown error = 11");
    EXPECT_EQ(encrypt_error_text(kEncryptNoMemory), "Unknown error = -1");
    EXPECT_EQ(encrypt_error_text(kEncryptReadInput), "error reading input.");
    // Twice encrypted, twice decrypted.
    std::string twice, once, plain;
    // The second pass wraps the whole first file, header included, giving 5 + 14 + 14 = 33 bytes.
    // Each decryption then removes one layer.
    ASSERT_EQ(crypt('E', enc, twice, "pw", true), kEncryptOk);
    ASSERT_EQ(crypt('D', twice, once, "pw"), kEncryptOk);
    ASSERT_EQ(crypt('D', once, plain, "pw"), kEncryptOk);
    EXPECT_EQ(plain, "hello");
    std::string many(100000, 'a');
    MemorySource src(many);
    LimitedSink small(50000);
    // The action is left at its default, which has to be encrypt: a run of 'a' would be refused
    // for decryption long before the sink filled.
    EncryptRequest rq;
    rq.password = "pw";
    EXPECT_EQ(encrypt_stream(src, small, rq), kEncryptDiskFull);
}

TEST(EncryptedFile, KeySettingTakesOnlyNinetySixHexDigitsWithoutZeroBytes) {
    std::string problem;
    std::string good;
    // Spells the bytes 1 to 48, two digits each; 26 becomes "1a". Counting starts at 1 because a
    // zero byte is refused.
    for (int i = 1; i <= 48; ++i) good += "0123456789ABCDEF"[i / 16], good += "0123456789abcdef"[i % 16];
    auto key = parse_crypt_key(good, problem);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ((*key)[0], 1);
    EXPECT_EQ((*key)[47], 48);
    // In order: one byte short, one byte too long, a zero first byte, and the right length with
    // digits that are not hex.
    const std::string refused[] = {good.substr(2), good + "01", "00" + good.substr(2), good.substr(0, 94) + "zz"};
    for (const auto& text : refused) {
        EXPECT_FALSE(parse_crypt_key(text, problem).has_value());
        EXPECT_NE(problem.find("KELPO_CRYPT_KEY"), std::string::npos);
    }
    ::setenv("KELPO_CRYPT_KEY", "00", 1);
    // An unusable setting falls back to the built-in table and reports why.
    EXPECT_EQ(crypt_key_from_environment(problem), kBuiltInCryptKey);
    EXPECT_NE(problem.find("built-in"), std::string::npos);
    ::setenv("KELPO_CRYPT_KEY", good.c_str(), 1);
    EXPECT_EQ(crypt_key_from_environment(problem), *key);
    // The message from the refused setting must be cleared by a good one.
    EXPECT_TRUE(problem.empty());
    ::unsetenv("KELPO_CRYPT_KEY");
    // Another table gives another file, readable only with that table.
    std::string a, b, back;
    ASSERT_EQ(crypt('E', "data", a, "pw"), kEncryptOk);
    ASSERT_EQ(crypt('E', "data", b, "pw", false, &*key), kEncryptOk);
    EXPECT_NE(a, b);
    // The wrong table garbles the tag itself, so the refusal is "not encrypted" rather than a bad
    // password.
    EXPECT_EQ(crypt('D', b, back, "pw"), kEncryptNotEncrypted);
    ASSERT_EQ(crypt('D', b, back, "pw", false, &*key), kEncryptOk);
    EXPECT_EQ(back, "data");
}

// Round trips would still pass if both directions changed together; these stored files catch that.
// They use the built-in table, so changing it fails here as well.
TEST(EncryptedFile, GoldenFilesDecrypt) {
    const fs::path dir = fs::path(KELPO_SOURCE_DIR) / "tests" / "golden" / "formats";
    struct Golden {
        const char* encrypted;
        const char* password;
        const char* plain;
    };
    const Golden files[] = {{"text.enc", "kelpo", "text.txt"}, {"empty.enc", "", "empty.bin"}};
    for (const auto& g : files) {
        SCOPED_TRACE(g.encrypted);
        std::string out;
        ASSERT_EQ(crypt('D', read_file(dir / g.encrypted), out, g.password), kEncryptOk);
        EXPECT_TRUE(out == read_file(dir / g.plain));
    }
}

}  // namespace
}  // namespace kelpo::testing
