// The encrypt and squeeze passes of an F5 run: the password dialog, output into Path 2 and in
// place, the questions, the compression figure and the result texts on the screen.
#include "actions/actions_fixture.h"
#include "actions/encrypted_file.h"
#include "actions/squeezed_file.h"
#include "support/squeeze_inputs.h"
#include "support/tmpfs_mount.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"

namespace kelpo::testing {
namespace {

using CryptPasses = ActionsFixture;

std::string text_of(size_t lines) {
    std::string s;
    for (size_t i = 0; i < lines; ++i) s += "line " + std::to_string(i) + " of a text that squeezes well\n";
    return s;
}

struct PassFixture : ActionsFixture {
    std::vector<std::string> names_in(const fs::path& dir) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PassFixture, EncryptIntoPath2AndBackInPlace) {
    write_file(src("A.TXT"), "attack at dawn");
    load_both();
    mark(session.pane1, "A.TXT", 'E');
    password("pw1");
    run();
    EXPECT_EQ(read_file(src("A.TXT")), "attack at dawn");
    std::string enc = read_file(dst("A.TXT"));
    EXPECT_EQ(enc.size(), 14u + 14u);
    EXPECT_TRUE(shown("Encrypting     1 of     1 :A.TXT"));
    EXPECT_TRUE(shown("Get Encryption Password"));
    EXPECT_FALSE(seen("pw1"));  // only "?" shows
    EXPECT_TRUE(shown("???"));

    // In place in Path 2: the File Exists question (the output is the file itself), then the
    // plain file takes the encrypted one's place and no work file is left.
    load_both();
    mark(session.pane2, "A.TXT", 'N');
    password("pw1");
    answer('O');
    run();
    EXPECT_TRUE(shown("uNcrypting     1 of     1 :A.TXT"));
    EXPECT_EQ(read_file(dst("A.TXT")), "attack at dawn");
    EXPECT_EQ(names_in(dst()), std::vector<std::string>{"A.TXT"});
}

TEST_F(PassFixture, RefusalsAreWrittenBesideTheFile) {
    write_file(src("PLAIN.TXT"), "plain");
    load_both();
    mark(session.pane1, "PLAIN.TXT", 'N');
    password("x");
    answer(keys::Enter);  // the Processing Error box
    run();
    EXPECT_TRUE(shown("file not encrypted."));
    EXPECT_TRUE(shown("A processing error has occured"));
    EXPECT_FALSE(fs::exists(dst("PLAIN.TXT")));
    EXPECT_EQ(names_in(dst()), std::vector<std::string>{});

    // A wrong password: refused, the encrypted file in place stays as it was.
    write_file(dst("B.TXT"), "secret");
    load_both();
    mark(session.pane2, "B.TXT", 'E');
    password("right one");
    answer('O');
    run();
    std::string enc = read_file(dst("B.TXT"));
    ASSERT_EQ(enc.size(), 20u);
    load_both();
    mark(session.pane2, "B.TXT", 'N');
    password("wrong one");
    answer('O');
    answer(keys::Enter);
    run();
    EXPECT_TRUE(shown("invalid password."));
    EXPECT_EQ(read_file(dst("B.TXT")), enc);
    EXPECT_EQ(names_in(dst()), std::vector<std::string>{"B.TXT"});
}

TEST_F(PassFixture, ThreeMismatchedValidationsAbortThePass) {
    write_file(src("A.TXT"), "data");
    load_both();
    mark(session.pane1, "A.TXT", 'E');
    type("one");
    type("two");
    type("three");
    type("four");
    answer('x');  // Hit any KEY
    run();
    EXPECT_TRUE(shown("Validation mis-match!  Retry."));
    EXPECT_TRUE(shown("Maximum number of tries reached.  ENCRYPTION ABORTED!!"));
    EXPECT_FALSE(fs::exists(dst("A.TXT")));
}

TEST_F(PassFixture, EncryptingAgainAsksAndNoEndsThePass) {
    write_file(src("A.TXT"), "data");
    load_both();
    mark(session.pane1, "A.TXT", 'E');
    password("p");
    run();
    fs::copy_file(dst("A.TXT"), src("B.TXT"));
    fs::remove(dst("A.TXT"));
    std::string once = read_file(src("B.TXT"));

    load_both();
    mark(session.pane1, "B.TXT", 'E');
    password("p");
    answer('y');
    run();
    EXPECT_TRUE(shown("do you wish to encrypt them again? (Y)es, (N)o...,"));
    EXPECT_EQ(read_file(dst("B.TXT")).size(), once.size() + 14);

    fs::remove(dst("B.TXT"));
    load_both();
    mark(session.pane1, "B.TXT", 'E');
    password("p");
    answer('n');
    run();
    EXPECT_FALSE(fs::exists(dst("B.TXT")));
}

// A click on "(Y)es" or "(N)o" answers as the key; one elsewhere on the row is passed over.
TEST_F(PassFixture, EncryptingAgainTakesClicksOnItsChoices) {
    constexpr int kRow = layout::kEncryptAgainWindow.top + 3, kTextCol = layout::kEncryptAgainWindow.left + 2;
    const std::string question = "do you wish to encrypt them again? (Y)es, (N)o...,";
    write_file(src("A.TXT"), "data");
    load_both();
    mark(session.pane1, "A.TXT", 'E');
    password("p");
    run();
    fs::copy_file(dst("A.TXT"), src("B.TXT"));
    fs::remove(dst("A.TXT"));

    struct Case {
        const char* choice;
        bool encrypted;
    };
    for (Case k : {Case{"(Y)es", true}, Case{"(N)o", false}}) {
        SCOPED_TRACE(k.choice);
        fs::remove(dst("B.TXT"));
        load_both();
        mark(session.pane1, "B.TXT", 'E');
        password("p");
        int col = kTextCol + static_cast<int>(question.find(k.choice));
        answer_click(kRow, kTextCol + 8);  // on "wish"
        answer_click(kRow, col + 3);
        console.screens.clear();
        run();
        EXPECT_EQ(fs::exists(dst("B.TXT")), k.encrypted);
        ASSERT_FALSE(console.screens.empty());
        EXPECT_EQ(RecordingConsole::text_at(console.screens.back(), kRow, col, 3), std::string(k.choice, 3));
    }
}

TEST_F(PassFixture, SqueezeIntoPath2ShowsTheCompressionAndUnsqueezesInPlace) {
    std::string text = text_of(500);
    write_file(src("T.TXT"), text);
    load_both();
    mark(session.pane1, "T.TXT", 'S');
    run();
    EXPECT_TRUE(shown("  Squeezing     1 of     1 :T.TXT"));
    std::string sq = read_file(dst("T.TXT"));
    ASSERT_LT(sq.size(), text.size());
    int64_t percent = (static_cast<int64_t>(text.size()) - static_cast<int64_t>(sq.size())) * 100 /
                      static_cast<int64_t>(text.size());
    EXPECT_TRUE(shown(std::to_string(percent) + "% compression"));

    load_both();
    mark(session.pane2, "T.TXT", 'U');
    answer('O');
    run();
    EXPECT_TRUE(shown("Unsqueezing     1 of     1 :T.TXT"));
    EXPECT_EQ(read_file(dst("T.TXT")), text);
    EXPECT_EQ(names_in(dst()), std::vector<std::string>{"T.TXT"});
}

TEST_F(PassFixture, LargerSqueezedFormsAreNeverKept) {
    std::string noise(5000, '\0');
    std::mt19937 g(11);
    for (auto& c : noise) c = static_cast<char>(g());
    write_file(src("R.BIN"), noise);
    write_file(dst("Q.BIN"), noise);
    write_file(src("E.BIN"), "");
    load_both();
    mark(session.pane1, "R.BIN", 'S');
    mark(session.pane1, "E.BIN", 'S');
    mark(session.pane2, "Q.BIN", 'S');
    answer('O');
    run();
    EXPECT_EQ(read_file(dst("R.BIN")), noise);  // a plain copy instead
    EXPECT_EQ(read_file(dst("Q.BIN")), noise);  // in place: left as it was
    EXPECT_EQ(read_file(dst("E.BIN")), "");
    EXPECT_TRUE(shown("  0% compression"));
    EXPECT_EQ(names_in(dst()), (std::vector<std::string>{"E.BIN", "Q.BIN", "R.BIN"}));

    // The engine never puts the larger form in place, not even until the plain copy takes its
    // place: a stop between the two leaves no file larger than its input.
    fs::remove(dst("R.BIN"));
    actions::SqueezeFileReport rep;
    EXPECT_EQ(actions::squeeze_file(dosfs, "C:\\SRC\\R.BIN", "C:\\DST\\R.BIN", std::nullopt, &rep), 0);
    EXPECT_TRUE(rep.larger);
    EXPECT_FALSE(fs::exists(dst("R.BIN")));
}

TEST_F(PassFixture, UnsqueezingAPlainFileCopiesIt) {
    write_file(src("P.TXT"), "not squeezed at all");
    load_both();
    mark(session.pane1, "P.TXT", 'U');
    answer(keys::Enter);
    run();
    EXPECT_TRUE(shown("not squeezed, copying."));
    EXPECT_EQ(read_file(dst("P.TXT")), "not squeezed at all");

    // A damaged squeezed file in place: the text, and the file as it was.
    std::string sq;
    {
        std::string text = text_of(50);
        actions::MemorySource in(text);
        actions::MemorySink out;
        ASSERT_EQ(actions::squeeze_stream(in, out), 0);
        sq = out.str();
    }
    sq[2] = static_cast<char>(sq[2] ^ 0x55);
    write_file(dst("D.SQZ"), sq);
    load_both();
    mark(session.pane2, "D.SQZ", 'U');
    answer('O');
    answer(keys::Enter);
    run();
    EXPECT_TRUE(shown("checksum error."));
    EXPECT_EQ(read_file(dst("D.SQZ")), sq);
    EXPECT_EQ(names_in(dst()), (std::vector<std::string>{"D.SQZ", "P.TXT"}));
}

// A squeezed file whose data runs to the end of the file without the end code: un-squeezed in
// place when its checksum is right; cut short, the checksum fails and the file stays as it was.
TEST_F(PassFixture, SqueezedFileWithoutItsEndCode) {
    // 'a' is 0, 'b' 10, the end 11; eight bits, no end code.
    const std::string whole = hand_squeezed(byte_checksum("ababaa"), {{-('a' + 1), 1}, {-('b' + 1), -257}}, "01001000");
    std::string cut;
    {
        std::string text = text_of(300);
        actions::MemorySource in(text);
        actions::MemorySink out;
        ASSERT_EQ(actions::squeeze_stream(in, out), 0);
        cut = out.str().substr(0, out.str().size() / 2);
    }
    write_file(dst("WHOLE.SQZ"), whole);
    write_file(dst("CUT.SQZ"), cut);
    load_both();
    mark(session.pane2, "WHOLE.SQZ", 'U');
    mark(session.pane2, "CUT.SQZ", 'U');
    answer('O');
    answer('O');
    answer(keys::Enter);  // the Processing Error box
    run();
    EXPECT_EQ(read_file(dst("WHOLE.SQZ")), "ababaa");
    EXPECT_TRUE(shown("checksum error."));
    EXPECT_EQ(read_file(dst("CUT.SQZ")), cut);
    EXPECT_EQ(names_in(dst()), (std::vector<std::string>{"CUT.SQZ", "WHOLE.SQZ"}));
}

TEST_F(PassFixture, RescalingIsShownInTheProgressWindow) {
    const std::string s = fibonacci_input();
    write_file(src("F.TXT"), s);
    load_both();
    mark(session.pane1, "F.TXT", 'S');
    run();
    EXPECT_TRUE(shown("*** rescaling ***, "));
    std::string sq = read_file(dst("F.TXT"));
    actions::MemorySource in(sq);
    actions::MemorySink out;
    ASSERT_EQ(actions::unsqueeze_stream(in, out), 0);
    EXPECT_TRUE(out.str() == s);
}

// A disk that fills while the work goes on: the original stays whole and nothing else is left.
TEST_F(PassFixture, FullDiskLeavesTheOriginal) {
    TmpfsMount mount(dst().string(), 256 * 1024);
    if (!mount.mounted()) GTEST_SKIP() << mount.why_not();
    std::string noise(150 * 1024, '\0');
    std::mt19937 g(3);
    for (auto& c : noise) c = static_cast<char>(g());
    write_file(dst("BIG.BIN"), noise);
    load_both();
    mark(session.pane2, "BIG.BIN", 'E');
    password("p");
    answer('O');
    answer(keys::Enter);
    run();
    EXPECT_TRUE(shown("Unknown error = 11"));
    EXPECT_EQ(read_file(dst("BIG.BIN")), noise);
    EXPECT_EQ(names_in(dst()), std::vector<std::string>{"BIG.BIN"});

    std::string text = text_of(2500);  // ~100 KiB, squeezes to less than the room
    write_file(dst("BIG.BIN"), text);
    load_both();
    mark(session.pane2, "BIG.BIN", 'S');
    answer('O');
    run();
    EXPECT_LT(read_file(dst("BIG.BIN")).size(), text.size());
}

}  // namespace
}  // namespace kelpo::testing
