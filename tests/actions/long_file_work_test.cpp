// Work on one long file (squeeze, un-squeeze, encrypt, decrypt, copy): a request to end or a
// Ctrl-C is answered in the middle of the file and leaves nothing of the work in place, and the
// file's line shows how far the work has come.
#include <csignal>
#include <optional>
#include <regex>

#include "actions/actions_fixture.h"
#include "actions/encrypted_file.h"
#include "actions/squeezed_file.h"
#include "panes/quit.h"
#include "toolkit/keys.h"

namespace kelpo::testing {
namespace {

// Text over many of the engines' blocks (and over several of the copy's slices), so the work
// reads its input many times.
std::string long_text() {
    std::string s;
    for (int i = 0; s.size() < (20u << 20); ++i) s += "line " + std::to_string(i * 7) + " of a long text\n";
    return s;
}

struct LongWork : ActionsFixture {
    LongWork() { panes::install_break_handler(session); }

    // Whether the program holds the file open (the work on it runs).
    static bool open_now(const fs::path& file) {
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            if (fs::read_symlink(fd.path(), ec) == file) return true;
        }
        return false;
    }
    // The file as the mark needs it (squeezed for U, encrypted with "pw" for N) from plain.
    void put_input(const fs::path& file, char mark, const std::string& plain) {
        write_file(file, plain);
        std::string dos = "C:\\" + file.parent_path().filename().string();
        auto name = platform::EntryName::in(dos, "BIG.DAT");
        auto work = platform::EntryName::in(dos, "WORK.TMP");
        int r = 0;
        if (mark == 'U') r = actions::squeeze_file(dosfs, name, work);
        if (mark == 'N') {
            actions::EncryptRequest rq;
            rq.password = "pw";
            r = actions::encrypt_file(dosfs, name, work, rq);
        }
        ASSERT_EQ(r, 0);
        if (mark == 'U' || mark == 'N') fs::rename(file.parent_path() / "WORK.TMP", file);
    }
    // Marks BIG.DAT of Path 1 (into Path 2) or of Path 2 (in place) and types what comes before
    // the work: the password and File Exists' O in place.
    void mark_big(char mark, bool in_place) {
        load_both();
        *session.pane1.stats = {};  // the counts a run that ended in the middle left
        *session.pane2.stats = {};
        mark_entry(in_place ? session.pane2 : session.pane1, mark);
        if (mark == 'E' || mark == 'N')
            for (int i = 0; i < 2; ++i) {
                for (char c : std::string("pw")) answer(c);
                answer(keys::Enter);
            }
        if (in_place) answer('O');
    }
    void mark_entry(panes::Pane& pane, char letter) { mark(pane, "BIG.DAT", letter); }
};

struct Case {
    const char* name;
    char mark;
    bool in_place;
};
const Case kCases[] = {
    {"squeeze into Path 2", 'S', false}, {"squeeze in place", 'S', true},   {"un-squeeze in place", 'U', true},
    {"encrypt into Path 2", 'E', false}, {"encrypt in place", 'E', true},   {"decrypt in place", 'N', true},
    {"copy", 'C', false},
};

// SIGTERM once the work has its input open: the session ends by the signal at once, the input is
// as it was and nothing else is left (no output, no work file).
TEST_F(LongWork, EndRequestInTheMiddleLeavesNothingInPlace) {
    const std::string plain = long_text();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(src());
        fs::remove_all(dst());
        fs::create_directories(src());
        fs::create_directories(dst());
        fs::path input = c.in_place ? dst("BIG.DAT") : src("BIG.DAT");
        put_input(input, c.mark, plain);
        const std::string before = read_file(input);
        mark_big(c.mark, c.in_place);
        bool during = false;
        console.end_signal = [&] {
            during = during || open_now(input);
            return during ? SIGTERM : 0;
        };
        std::optional<panes::SessionEnd> end;
        console.push_wait(1);  // the look for a key before a copy; none is read once the work runs
        try {
            actions::process_marks(session, printer);
        } catch (const panes::SessionEnd& e) {
            end = e;
        }
        console.end_signal = nullptr;
        ASSERT_TRUE(during) << "the work never checked for a request while it read";
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->signal, SIGTERM);
        EXPECT_TRUE(read_file(input) == before);
        EXPECT_EQ(std::distance(fs::directory_iterator(input.parent_path()), {}), 1);
        if (!c.in_place) {
            EXPECT_TRUE(fs::is_empty(dst()));
        }
    }
}

// Ctrl-C in the middle of an in-place squeeze: the quit question comes up at once; Y ends the
// session with the file as it was, N lets the squeeze go on to its end.
TEST_F(LongWork, CtrlCInTheMiddleAsksAtOnce) {
    const std::string plain = long_text();
    for (int answer_key : {'y', 'n'}) {
        SCOPED_TRACE(static_cast<char>(answer_key));
        write_file(dst("BIG.DAT"), plain);
        mark_big('S', true);
        bool asked = false;
        console.end_signal = [&] {
            if (!asked && open_now(dst("BIG.DAT"))) {
                asked = true;
                console.push_break();
                console.push_key(answer_key);
                if (answer_key == 'n') idle();  // the run goes on to its end
            }
            return 0;
        };
        bool question_during_work = false;
        console.before_key = [&](const platform::VideoBuffer& v) {
            question_during_work = question_during_work ||
                                   (open_now(dst("BIG.DAT")) && v.row_text(22).find("Quit Kelpo session?") != std::string::npos);
        };
        std::optional<panes::SessionEnd> end;
        try {
            actions::process_marks(session, printer);
        } catch (const panes::SessionEnd& e) {
            end = e;
        }
        console.end_signal = nullptr;
        console.before_key = nullptr;
        EXPECT_TRUE(question_during_work);
        EXPECT_EQ(std::distance(fs::directory_iterator(dst()), {}), 1);  // no work file
        if (answer_key == 'y') {
            ASSERT_TRUE(end.has_value());
            EXPECT_EQ(end->status, 0);
            EXPECT_TRUE(read_file(dst("BIG.DAT")) == plain);
        } else {
            EXPECT_FALSE(end.has_value());
            std::string sq = read_file(dst("BIG.DAT"));
            EXPECT_LT(sq.size(), plain.size());
            actions::MemorySource in(sq);
            actions::MemorySink out;
            ASSERT_EQ(actions::unsqueeze_stream(in, out), 0);
            EXPECT_TRUE(out.str() == plain);
        }
    }
}

// The figures on the file's line: none for a file done within half a second; for a longer one
// the bytes done and the percentage, where the line's result goes (over its size figure for a
// copy), growing a few times a second; once the file is done its line reads as it always does.
TEST_F(LongWork, LongFilesShowHowFarTheyHaveCome) {
    const std::string plain = long_text();
    const std::regex figures(" *[0-9,]+ +[0-9]{1,3}% *");
    struct Shown {
        char mark;
        int col;             // of the figures
        const char* result;  // the line's end once the file is done
    };
    const Shown cases[] = {{'S', 43, "% compression"}, {'E', 43, ""}, {'C', 45, " bytes."}};
    for (const Shown& c : cases)
        for (int64_t step_ms : {0, 600}) {  // each look at the work takes that long
            SCOPED_TRACE(std::string(1, c.mark) + " " + std::to_string(step_ms));
            fs::remove_all(dst());
            fs::create_directories(dst());
            write_file(src("BIG.DAT"), plain);
            write_file(src("Z.DAT"), "a file after it");  // the look between files shows BIG.DAT's line done
            mark_big(c.mark, false);
            mark(session.pane1, "Z.DAT", c.mark);
            console.end_signal = [&] {
                clock.advance_ms(step_ms);
                return 0;
            };
            std::vector<int> percents;  // as the terminal showed them
            console.on_update = [&](const platform::VideoBuffer& v) {
                std::string area = v.row_text(8).substr(static_cast<size_t>(c.col - 1), 20);
                if (std::regex_match(area, figures)) percents.push_back(std::stoi(area.substr(area.rfind(' ', area.find('%')))));
            };
            run();
            console.end_signal = nullptr;
            console.on_update = nullptr;
            std::string line = RecordingConsole::text_at(console.between_files, 8, 1, 66);
            EXPECT_FALSE(std::regex_search(line, std::regex("[0-9]%  "))) << line;
            EXPECT_NE(line.find(c.result), std::string::npos) << line;
            if (step_ms == 0) {
                EXPECT_TRUE(percents.empty());
            } else {
                ASSERT_FALSE(percents.empty());
                EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
                EXPECT_LE(percents.back(), 100);
                if (c.mark != 'C') {
                    EXPECT_GT(percents.size(), 3u);  // a copy looks in only between its slices
                }
            }
        }
}

}  // namespace
}  // namespace kelpo::testing
