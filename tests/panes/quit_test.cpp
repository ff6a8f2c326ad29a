#include "panes/quit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

#include "support/session_fixture.h"
#include "toolkit/keys.h"

using namespace kelpo;
using kelpo::testing::SessionFixture;

namespace {

// The exit status quit_prompt ended with, or -99 when it returned.
int run_quit(SessionFixture& f) {
    try {
        panes::quit_prompt(f.session);
    } catch (const panes::SessionEnd& e) {
        return e.status;
    }
    return -99;
}

}  // namespace

TEST(QuitPrompt, AnswersTable) {
    struct Case { int key; int status; } cases[] = {
        {keys::Esc, 0}, {'y', 0}, {'Y', 0}, {'n', -99}, {'x', -99}, {keys::F1, -99}, {keys::Enter, -99},
    };
    for (const auto& c : cases) {
        SessionFixture f;
        f.console.push_key(c.key);
        EXPECT_EQ(run_quit(f), c.status) << c.key;
        EXPECT_EQ(f.row(22).substr(2, 75), std::string(75, ' ')) << "row 22 is cleared after the answer";
    }
}

TEST(QuitPrompt, ShowsTheFlavoursQuestionWithTheCursorHidden) {
    struct Case { const panes::Flavour* flavour; const char* question; } cases[] = {
        {&panes::dos_flavour(), "Quit Kelpo session? (<ESC> (Y)es)  (N)o  (C)hange to active path.."},
        {&panes::os2_flavour(), "Quit Kelpo session? (<ESC> (Y)es)  (N)o ..."},
    };
    for (const auto& c : cases) {
        SessionFixture f(*c.flavour);
        std::string shown;
        bool cursor_visible = true;
        f.console.before_key = [&](const platform::VideoBuffer& vb) {
            shown = vb.row_text(22);
            cursor_visible = vb.cursor_visible();
        };
        f.console.push_key('n');
        run_quit(f);
        EXPECT_NE(shown.find(c.question), std::string::npos) << shown;
        EXPECT_FALSE(cursor_visible);
    }
}

TEST(QuitPrompt, DecliningKeepsCtrlCWorking) {
    SessionFixture f;
    panes::install_break_handler(f.session);
    f.console.push_break();
    f.console.push_key('n');  // answer to the first break
    f.console.push_break();
    f.console.push_key('y');  // answer to the second
    f.console.push_key('z');  // never read
    int status = -99;
    try {
        f.ui.read_key();
    } catch (const panes::SessionEnd& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(f.console.keys_left(), 1u);
}

// Declined over a window that crosses row 22 (a run's progress window, a File Exists prompt),
// the question leaves that window's row as it was.
TEST(QuitPrompt, DecliningGivesRow22BackAsItWas) {
    SessionFixture f;
    f.ui.windows.open_window(" Copying / Moving ", 14, 7, 1, 25, 66, 15, 1, 1);
    f.ui.screen.put_text("Copying      9 of     12 : NOTES.TXT", 22, 3, 15, 1);
    std::string before = f.row(22);
    f.console.push_key('n');
    EXPECT_EQ(run_quit(f), -99);
    EXPECT_EQ(f.row(22), before);
}

TEST(QuitPrompt, AbortEndsWithMinusOneAtOnce) {
    SessionFixture f;
    f.session.abort_requested = true;
    EXPECT_EQ(run_quit(f), -1);
}

TEST(QuitPrompt, BatchModeEndsWithoutAsking) {
    SessionFixture f;
    f.session.batch_mode = true;
    EXPECT_EQ(run_quit(f), 0);
    EXPECT_EQ(f.row(22).find("Quit"), std::string::npos);
}

TEST(QuitPrompt, ChangeToActivePathOnlyInTheDosFlavour) {
    SessionFixture dos;
    dos.session.pane1.path = "C:\\";
    dos.session.pane1.drive = 3;
    dos.console.push_key('C');
    EXPECT_EQ(run_quit(dos), 0);
    EXPECT_EQ(dos.session.exit_directory, dos.dir.str());

    SessionFixture os2(panes::os2_flavour());
    os2.session.pane1.path = "C:\\";
    os2.session.pane1.drive = 3;
    os2.console.push_key('c');
    EXPECT_EQ(run_quit(os2), 0);
    EXPECT_EQ(os2.session.exit_directory, "");
}

TEST(QuitPrompt, ChangeToAMissingPathSaysSoAndStillEnds) {
    SessionFixture f;
    f.session.pane1.path = "C:\\NOWHERE";
    f.session.pane1.drive = 3;
    f.console.push_key('C');
    EXPECT_EQ(run_quit(f), 0);
    EXPECT_NE(f.row(22).find("Path not found"), std::string::npos);
    EXPECT_EQ(f.session.exit_directory, "");
    // The screen goes with the terminal: the message is kept to be printed after it.
    EXPECT_EQ(f.session.exit_message, "Path not found");
}

// A signal that asks the program to end (or the terminal hanging up) ends the session at the
// next safe point, through SessionEnd as a "yes" does but without asking, with the signal for the
// program entry to end by. Keys typed after it are never acted on.
TEST(EndRequest, EndsTheSessionAtEachSafePointWithoutAsking) {
    struct SafePoint {
        const char* name;
        std::function<void(SessionFixture&, int signal)> script;  // the end request and a key after it
        std::function<void(SessionFixture&)> reach;
    } points[] = {
        {"key wait",
         [](SessionFixture& f, int sig) {
             f.console.push_wait(300);
             f.console.push_end(sig);
             f.console.push_key('y');
         },
         [](SessionFixture& f) { f.ui.read_key(); }},
        {"check of long work",
         [](SessionFixture& f, int sig) {
             f.console.push_end(sig);
             f.console.push_key('y');
         },
         [](SessionFixture& f) { f.ui.check_break(); }},
        // The request comes while the quit question waits for its answer.
        {"quit question",
         [](SessionFixture& f, int sig) {
             f.console.push_break();
             f.console.push_wait(300);
             f.console.push_end(sig);
             f.console.push_key('n');
         },
         [](SessionFixture& f) { f.ui.read_key(); }},
    };
    for (const SafePoint& p : points) {
        for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(std::string(p.name) + ", signal " + std::to_string(sig));
            SessionFixture f;
            panes::install_break_handler(f.session);
            p.script(f, sig);
            std::optional<panes::SessionEnd> end;
            try {
                p.reach(f);
            } catch (const panes::SessionEnd& e) {
                end = e;
            }
            ASSERT_TRUE(end.has_value());
            EXPECT_EQ(end->signal, sig);
            EXPECT_EQ(end->status, 128 + sig);
            EXPECT_EQ(f.console.keys_left(), 1u) << "the key after the request was read";
            EXPECT_FALSE(f.session.in_quit_prompt);
            if (std::string(p.name) != "quit question") {
                EXPECT_EQ(f.row(22).find("Quit"), std::string::npos) << "the question was asked";
            }
        }
    }
}

