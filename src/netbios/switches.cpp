// The /S and /P switches; see switches.h.
#include "netbios/switches.h"

#include "netbios/ncb.h"
#include "toolkit/window.h"

namespace kelpo::netbios {

namespace {
constexpr int kServerSessions = 2, kServerCommands = 2;

// The text after the "=", or nothing when the argument has none.
bool value_of(std::string_view arg, std::string_view& value) {
    // The first '=' splits the argument, so a value may hold more of them: "/P=a=b" gives "a=b".
    // "/P=" gives an empty value and still counts as found.
    size_t eq = arg.find('=');
    if (eq == std::string_view::npos) return false;
    value = arg.substr(eq + 1);
    return true;
}
}  // namespace

void server_switch(platform::NbtTransport& net, toolkit::Ui& ui, std::string_view arg, NetSwitches& state) {
    std::string_view value;
    if (!value_of(arg, value)) return;
    std::string name(value.substr(0, kSessionNameMax));
    // The reset comes before the first write to state, so a failure leaves the fields as they
    // were, including those set by an earlier switch.
    int rc = reset_adapter(net, kServerSessions, kServerCommands);
    if (rc != kNrcOk) {
        std::string text = "Could not issue ResetAdapter command.\r\r";
        text += net_error_text(rc);
        toolkit::message_box(ui, "NetBios Error", text, 0);
        return;
    }
    state.session_name = name;
    state.server_name = "SRV-" + name;
    state.client_name = "RCV-" + name;
    state.netbios = true;
    state.server = true;
}

// Writes only net_password, which server_switch does not touch, so the two switches can come in
// either order.
void password_switch(std::string_view arg, NetSwitches& state) {
    std::string_view value;
    if (!value_of(arg, value)) return;
    state.net_password = std::string(value.substr(0, kPasswordMax));
}

}  // namespace kelpo::netbios
