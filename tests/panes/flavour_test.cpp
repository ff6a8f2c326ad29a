// What the OS/2 flavour does in the panes: F10 lists the drives that exist (titled for the pane
// in a NetBIOS session, the server pane listing the server's letters), and the pop-up rule of
// the two flavours (beeps, and the focus that tells whether the user is elsewhere).
#include "panes/drives.h"
#include "panes/panes_fixture.h"
#include "toolkit/keys.h"

namespace kelpo::panes::testing {

namespace {

class Os2Panes : public PanesTest {
protected:
    Os2Panes() : os2(ui, dosfs, os2_flavour()) {
        os2.pane1.path = os2.pane2.path = "C:\\";
        os2.pane1.drive = os2.pane2.drive = 3;
        app::install_features(os2);
        con.before_key = [this](const platform::VideoBuffer& v) {
            if (!shot) shot = v;
        };
    }
    std::string shown(int r) const { return shot ? shot->row_text(r) : std::string(); }
    bool shown_has(int r, const std::string& t) const { return shown(r).find(t) != std::string::npos; }

    Session os2;
    std::optional<platform::VideoBuffer> shot;  // the screen as the first key was read
};

TEST_F(Os2Panes, F10ListsTheDrivesInOrderAndTheChosenOneTakesThePane) {
    write_file(d_root / "ON_D.TXT");
    con.push_keys({keys::Down, keys::Enter});
    change_drive(os2);
    EXPECT_TRUE(shown_has(5, "Drives"));
    EXPECT_TRUE(shown_has(6, "C: - Drive"));
    EXPECT_TRUE(shown_has(7, "D: - Drive"));
    EXPECT_FALSE(shown_has(5, "Change Drive"));
    EXPECT_EQ(os2.pane1.path, "D:\\");
    EXPECT_EQ(os2.pane1.drive, 4);
    ASSERT_EQ(os2.pane1.entry_count(), 1);
    EXPECT_EQ(os2.pane1.entry_at(0)->name, "ON_D.TXT");
    EXPECT_FALSE(row_has(6, "C: - Drive"));  // the list is gone
}

TEST_F(Os2Panes, EscLeavesEverythingAsItWas) {
    auto before = con.video();
    con.push_keys({keys::Down, keys::Esc});
    change_drive(os2);
    EXPECT_EQ(os2.pane1.path, "C:\\");
    EXPECT_EQ(os2.pane1.drive, 3);
    for (int r = 5; r <= 10; ++r) EXPECT_EQ(con.video().row_text(r), before.row_text(r));
}

TEST_F(Os2Panes, ANetbiosSessionNamesTheListForThePane) {
    os2.remote_drive_list = [] { return std::optional<std::string>("AEZ"); };
    struct Case {
        const char* name;
        bool server, pane1;
        const char* title;
        std::vector<std::string> items;
    } cases[] = {
        {"client, server pane", false, true, "Server Drives", {"A: - Drive", "E: - Drive", "Z: - Drive"}},
        {"client, own pane", false, false, "Client Drives", {"C: - Drive", "D: - Drive"}},
        {"server", true, true, "Server Drives", {"C: - Drive", "D: - Drive"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        os2.netbios_session = true;
        os2.netbios_server = c.server;
        os2.active_pane = c.pane1 ? &os2.pane1 : &os2.pane2;
        shot.reset();
        con.push_key(keys::Esc);
        change_drive(os2);
        EXPECT_TRUE(shown_has(5, c.title));
        for (size_t i = 0; i < c.items.size(); ++i) EXPECT_TRUE(shown_has(6 + static_cast<int>(i), c.items[i]));
        EXPECT_FALSE(shown_has(6 + static_cast<int>(c.items.size()), " - Drive"));
    }
}

TEST_F(Os2Panes, AServerThatListsNoDrivesIsAskedForALetter) {
    os2.netbios_session = true;
    os2.remote_drive_list = [] { return std::optional<std::string>(); };
    con.push_key(keys::Esc);
    change_drive(os2);
    EXPECT_EQ(os2.pane1.path, "C:\\");
    EXPECT_TRUE(shown_has(12, "Change drive to:"));
}

TEST_F(Os2Panes, TheFrameCarriesTheOs2Label) {
    struct Case { Session* session; bool label; } cases[] = {{&s, false}, {&os2, true}};
    for (const auto& c : cases) {
        con.video().cells().fill({' ', 7});
        c.session->flavour.draw_frame_label(*c.session);
        EXPECT_EQ(text(25, 72, 4) == "OS/2", c.label);
    }
}

TEST_F(Os2Panes, PopUpsBeepTwiceAndTheFocusSaysWhetherTheUserIsElsewhere) {
    s.flavour.pop_up_notice(s);
    EXPECT_EQ(con.beeps(), 0);
    os2.flavour.pop_up_notice(os2);
    EXPECT_EQ(con.beeps(), 2);

    EXPECT_TRUE(con.focus_reported());  // pkelpo asked the terminal for its focus reports
    EXPECT_FALSE(os2.flavour.user_elsewhere(os2));  // no report yet: focused
    con.push_focus(false);
    EXPECT_TRUE(os2.flavour.user_elsewhere(os2));
    EXPECT_FALSE(s.flavour.user_elsewhere(s));  // kelpo never calls anyone
    con.push_focus(true);
    EXPECT_FALSE(os2.flavour.user_elsewhere(os2));
}

}  // namespace

}  // namespace kelpo::panes::testing
