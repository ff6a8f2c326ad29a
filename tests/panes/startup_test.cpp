// Start-up as a whole: messages, the main screen in the Long display, both panes on the start
// directory sharing one set of entries; golden screens of the main screen and the quit question.
#include "panes/startup.h"

#include <gtest/gtest.h>

#include "panes/quit.h"
#include "support/golden.h"
#include "support/session_fixture.h"
#include "toolkit/keys.h"
#include "toolkit/text.h"

namespace kelpo::testing {
namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.clock.set(1992, 12, 21, 21, 5, 7);
        f.dir.write("README.TXT", std::string(1234, 'r'));
        f.dir.write("NOTES.DOC", "notes");
        f.dir.write("SUB/INNER.TXT", "x");
        for (const char* name : {"C:\\README.TXT", "C:\\NOTES.DOC", "C:\\SUB"})
            f.fs.set_stamp(name, (12 << 9) | (12 << 5) | 24, (13 << 11) | (30 << 5));
        env.current_dir = f.dir.str();
    }

    // The volume figures depend on the machine's disk: blank them before comparing.
    static void mask_volume_figures(platform::VideoBuffer& vb) {
        for (int c : {16, 17, 18, 68, 69, 70}) vb.at(3, c).ch = '#';
        for (int c = 15; c < 27; ++c) vb.at(4, c).ch = '#';
        for (int c = 67; c < 79; ++c) vb.at(4, c).ch = '#';
    }

    SessionFixture f;
    panes::StartupEnvironment env;
};

TEST_F(StartupTest, MainScreenInTheLongDisplay) {
    panes::start_session(f.session, env);
    EXPECT_EQ(f.session.pane1.path, "C:\\");
    EXPECT_EQ(f.session.pane2.path, "C:\\");
    EXPECT_EQ(f.session.pane1.stats, f.session.pane2.stats) << "both panes share one set of entries";
    EXPECT_EQ(f.session.pane2.entry_at(0), f.session.pane1.entry_at(0));
    EXPECT_TRUE(f.session.enter_pane_mode_first);
    EXPECT_FALSE(f.session.display_dual);
    EXPECT_TRUE(f.session.doc_path.empty());
    platform::VideoBuffer vb = f.console.video();
    mask_volume_figures(vb);
    EXPECT_EQ(compare_golden(vb, "main_screen_long"), "");
}

TEST_F(StartupTest, QuitQuestionOverTheMainScreen) {
    panes::start_session(f.session, env);
    platform::VideoBuffer seen;
    f.console.before_key = [&](const platform::VideoBuffer& vb) { seen = vb; };
    f.console.push_key('n');
    panes::quit_prompt(f.session);
    mask_volume_figures(seen);
    EXPECT_EQ(compare_golden(seen, "quit_prompt"), "");
}

TEST_F(StartupTest, InitFileColoursAndTheMessagesOfTheSearch) {
    f.dir.write("KELPO.INI", "002scrn_border_bck = black\n001scrn_border_for=light red # frame\n071blank_time=3");
    panes::start_session(f.session, env);
    EXPECT_EQ(f.ui.colors[config::scrn_border_bck], 0);
    EXPECT_EQ(f.ui.colors[config::scrn_border_for], 12);
    EXPECT_EQ(f.ui.options.blank_time, 3);
    EXPECT_EQ(f.video().at(2, 1).attr, 0x0C);  // the frame: light red on black
    // The path line of the active pane keeps the colours of before the init file was read.
    EXPECT_EQ(f.session.active_high_fg, 14);
}

TEST_F(StartupTest, TheSourceTreesShareIsTheLastPlaceSearched) {
    // The shipped files of a program run from its build tree; a KELPO.INI of the user's wins.
    f.dir.write("SHARE/KELPO.INI", "071blank_time=7");
    f.dir.write("SHARE/KELPO.DOC", "doc");
    env.source_data_dir = (f.dir.path() / "SHARE").string();
    panes::start_session(f.session, env);
    EXPECT_EQ(f.session.doc_path, (f.dir.path() / "SHARE" / "KELPO.DOC").string());
    EXPECT_EQ(f.ui.options.blank_time, 7);

    f.dir.write("KELPO.INI", "071blank_time=3");
    panes::start_session(f.session, env);
    EXPECT_EQ(f.session.ini_path, (f.dir.path() / "KELPO.INI").string());
    EXPECT_EQ(f.ui.options.blank_time, 3);
}

TEST_F(StartupTest, AMissingDriveIsReportedAndTheSessionGoesOn) {
    platform::TestClock clock;
    platform::HeadlessConsole console(&clock);
    platform::DosFs fs({{'C', f.dir.str() + "/gone"}}, f.dir.str());
    toolkit::Ui ui(console, clock);
    panes::Session s(ui, fs, panes::dos_flavour());
    panes::start_session(s, env);
    EXPECT_EQ(s.pane1.disk_total, 0u);
    EXPECT_EQ(console.video().text_at(3, 16, 3), "100");
    EXPECT_NE(console.video().row_text(22).find("skipped: the root does not exist"), std::string::npos)
        << console.video().row_text(22);
}

// A slow start shows where it is: the splash and each start-up message reach the terminal,
// in order, before the main screen.
TEST_F(StartupTest, TheSplashAndEachMessageGoOutBeforeTheMainScreen) {
    std::vector<std::string> shown;  // what each update sent: row 22's message, or the splash
    f.console.on_update = [&](const platform::VideoBuffer& vb) {
        std::string msg = toolkit::trim_right(vb.row_text(22).substr(2, 75));
        size_t first = msg.find_first_not_of(' ');
        std::string seen = first != std::string::npos ? msg.substr(first)
                           : vb.row_text(8).find("K E L P O") != std::string::npos ? "splash"
                                                                                  : "";
        if (shown.empty() || shown.back() != seen) shown.push_back(seen);
    };
    panes::start_session(f.session, env);
    std::vector<std::string> expected = {
        "splash",
        "Locating Kelpo document file...",
        "Kelpo document file not found .....",
        "Locating Kelpo init file...",
        "Kelpo init file not found .....",
    };
    ASSERT_GE(shown.size(), expected.size());
    shown.resize(expected.size());
    EXPECT_EQ(shown, expected);
}

// Every unusable drive-map entry is named, one after the other with its number: each but the
// last until a key (taken, so it does nothing else) or a few seconds; the last one stays.
TEST_F(StartupTest, EveryUnusableDriveMapEntryIsNamedInTurn) {
    platform::TestClock clock;
    clock.set(1992, 12, 21, 21, 5, 7);
    platform::HeadlessConsole console(&clock);
    platform::DosFs fs({{'C', f.dir.str()}, {'D', f.dir.str() + "/gone"}, {'C', f.dir.str()}, {'E', f.dir.str() + "/lost"}},
                       f.dir.str());
    ASSERT_EQ(fs.problems().size(), 3u);
    toolkit::Ui ui(console, clock);
    panes::Session s(ui, fs, panes::dos_flavour());
    std::vector<std::string> row22;
    std::vector<int64_t> when;
    console.on_update = [&](const platform::VideoBuffer& vb) {
        if (row22.empty() || row22.back() != vb.row_text(22)) {
            row22.push_back(vb.row_text(22));
            when.push_back(clock.monotonic_ms());
        }
    };
    console.push_wait(5000);  // the first one goes by itself
    console.push_key('x');    // the second is put away by a key
    panes::start_session(s, env);
    EXPECT_TRUE(console.script_empty()) << "the key was left for the main loop";
    auto index_of = [&](const std::string& text) {
        for (size_t i = 0; i < row22.size(); ++i)
            if (row22[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    int first = index_of("(1/3) drive D:"), second = index_of("(2/3) drive C: was mapped twice");
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    EXPECT_GE(when[static_cast<size_t>(second)] - when[static_cast<size_t>(first)], 3000) << "gone too soon to be read";
    EXPECT_NE(console.video().row_text(22).find("(3/3) drive E:"), std::string::npos) << console.video().row_text(22);
}

// An option that the command line does not know: the tutorial of KELPO.DOC from its page 4,
// then the end with status 1; without KELPO.DOC the note that there is none. Known options and
// other arguments start the session as usual.
TEST_F(StartupTest, AnUnknownOptionShowsTheTutorialAndEnds) {
    EXPECT_EQ(panes::unknown_option({"COPY", "/a", "/S=srv", "/p=x"}), "");
    EXPECT_EQ(panes::unknown_option({"COPY", "/z", "/Q"}), "/z");
    EXPECT_EQ(panes::unknown_option({"/"}), "/");

    std::string doc;
    for (int i = 1; i <= 100; ++i) doc += "Tutorial line " + std::to_string(i) + "\r\n";
    f.dir.write("KELPO.DOC", doc);
    env.arguments = {"/x"};
    std::vector<std::string> top_line;
    f.console.before_key = [&](const platform::VideoBuffer& vb) { top_line.push_back(vb.text_at(2, 4, 20)); };
    f.console.push_keys({keys::PgUp, keys::Esc});
    int status = -1;
    try {
        panes::start_session(f.session, env);
    } catch (const panes::SessionEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 1);
    ASSERT_EQ(top_line.size(), 2u);
    EXPECT_EQ(toolkit::trim_right(top_line[0]), "Tutorial line 67");
    EXPECT_EQ(toolkit::trim_right(top_line[1]), "Tutorial line 45");
    EXPECT_EQ(f.session.exit_message, "Unknown option /x");

    SessionFixture g;
    env.current_dir = g.dir.str();
    status = -1;
    try {
        panes::start_session(g.session, env);
    } catch (const panes::SessionEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(g.row(22).find("No help file to display..."), std::string::npos);
    EXPECT_EQ(g.session.exit_message, "Unknown option /x. No help file to display...");

    SessionFixture h;
    env.current_dir = h.dir.str();
    env.arguments = {"COPY", "/A"};
    panes::start_session(h.session, env);
    EXPECT_NE(h.row(23).find("F1=Help"), std::string::npos);
}

}  // namespace
}  // namespace kelpo::testing
