// The /S and /P switches: server mode after a good adapter reset, the "NetBios Error" box and
// normal mode after a failed one, nothing at all without "=", and the lengths of names.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "netbios/ncb.h"
#include "netbios/switches.h"
#include "platform/terminal/headless_console.h"
#include "platform/nbt/nbt_test_transport.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

using namespace kelpo;
using namespace kelpo::netbios;

namespace {

struct SwitchFixture : ::testing::Test {
    SwitchFixture() : con(&clock), ui(con, clock), net(network) {
        ui.windows.set_standard_style();
        // A break request before the first key lets the test see the box while it waits.
        ui.break_handler = [this] {
            if (!shot) shot = con.video();
        };
    }
    bool screen_shows(const std::string& text) const {
        if (!shot) return false;
        for (int r = 1; r <= 25; ++r)
            if (shot->row_text(r).find(text) != std::string::npos) return true;
        return false;
    }
    platform::TestClock clock;
    platform::HeadlessConsole con;
    toolkit::Ui ui;
    platform::TestNbtNetwork network;
    platform::TestNbtTransport net;
    NetSwitches state;
    std::optional<platform::VideoBuffer> shot;
};

TEST_F(SwitchFixture, ServerSwitchResetsAndFormsTheNames) {
    server_switch(net, ui, "/s=ABCDEFGHIJKLMN", state);
    EXPECT_EQ(net.resets, 1);
    EXPECT_TRUE(state.netbios);
    EXPECT_TRUE(state.server);
    EXPECT_EQ(state.session_name, "ABCDEFGHIJK");  // cut to 11
    EXPECT_EQ(state.server_name, "SRV-ABCDEFGHIJK");
    EXPECT_EQ(state.client_name, "RCV-ABCDEFGHIJK");
    auto n = net_name(state.server_name);
    EXPECT_EQ(std::string(n.begin(), n.begin() + 15), "SRV-ABCDEFGHIJK");
    EXPECT_EQ(n[15], 0x88);
    // The reset asked for one name: the server's.
    EXPECT_EQ(add_name(net, state.server_name), kNrcOk);
    EXPECT_EQ(add_name(net, state.client_name), kNrcNameTableFull);
}

TEST_F(SwitchFixture, WithoutEqualsNothingHappens) {
    server_switch(net, ui, "/S", state);
    password_switch("/P", state);
    EXPECT_EQ(net.resets, 0);
    EXPECT_FALSE(state.netbios);
    EXPECT_FALSE(state.server);
    EXPECT_TRUE(state.net_password.empty());
}

TEST_F(SwitchFixture, FailedResetShowsTheBoxAndStaysNormal) {
    net.reset_result = platform::NbtStatus::open_failure;
    con.push_break();
    con.push_keys({keys::Enter});
    server_switch(net, ui, "/S=TEST", state);
    EXPECT_FALSE(state.netbios);
    EXPECT_FALSE(state.server);
    EXPECT_TRUE(state.server_name.empty());
    EXPECT_TRUE(screen_shows("NetBios Error"));
    EXPECT_TRUE(screen_shows("Could not issue ResetAdapter command."));
    EXPECT_TRUE(screen_shows("Netbios Open Failure."));
    EXPECT_EQ(con.keys_left(), 0u);
}

TEST_F(SwitchFixture, PasswordSwitchKeepsTenCharacters) {
    password_switch("/p=secret", state);
    EXPECT_EQ(state.net_password, "secret");
    password_switch("/P=0123456789abc", state);
    EXPECT_EQ(state.net_password, "0123456789");
    password_switch("/P=", state);
    EXPECT_EQ(state.net_password, "");
    EXPECT_EQ(net.resets, 0);
}

}  // namespace
