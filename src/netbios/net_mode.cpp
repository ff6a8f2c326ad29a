// Shift-F5; see net_mode.h.
#include "netbios/net_mode.h"

#include <algorithm>

#include "netbios/ncb.h"
#include "panes/main_screen.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::netbios {

namespace {

using config::ColorSlot;

// Switches between local work and a NetBIOS session, going by whether the panes' session is
// already a client session. Setting up asks for the mode, then for name and password, resets the
// adapter where the flavour wants it, and then either runs the server to its end inside the same
// call or logs a client on and keeps it in the NetMode. The session flags are raised along the
// way, and a cancelled window, a failed reset or the end of the server lowers them again.
constexpr int kShiftF5Number = 15;
constexpr int kModeList = 0;
constexpr int kNameMax = 10;

struct Typed {
    std::string name, password;
};

// The "NetBios Session" window: the session name without blanks and the password (for a server
// repeated until the verification matches); nullopt after Esc in any field.
std::optional<Typed> ask_session(toolkit::Ui& ui, bool server) {
    const auto& c = ui.colors;
    // Inside the window: three labels with their fields.
    constexpr layout::Box kWindow = layout::kNetBiosSessionWindow;
    constexpr int kNameRow = kWindow.top + 2, kPasswordRow = kWindow.top + 4, kVerificationRow = kWindow.top + 5;
    constexpr int kLabelCol = kWindow.left + 2, kFieldCol = kWindow.left + 17;
    ui.windows.open_window("NetBios Session", c[ColorSlot::windo_title], kWindow.top, kWindow.left, kWindow.bottom,
                           kWindow.right, c[ColorSlot::windo_border_for], c[ColorSlot::windo_border_bck],
                           c[ColorSlot::windo_background]);
    int of = c[ColorSlot::windo_oldinfo_for], ob = c[ColorSlot::windo_oldinfo_bck];
    int nf = c[ColorSlot::windo_newinfo_for], nb = c[ColorSlot::windo_newinfo_bck];
    ui.screen.put_text("Session Name", kNameRow, kLabelCol, of, ob);
    ui.screen.put_text("Password", kPasswordRow, kLabelCol, of, ob);
    if (server) ui.screen.put_text("Verification", kVerificationRow, kLabelCol, of, ob);
    Typed typed;
    std::optional<Typed> result;
    // Runs once; the loop exists so that Esc in the name field can break straight to the closing
    // of the window.
    do {
        if (ui.editor.edit_field('A', kNameMax, typed.name, 0, kNameRow, kFieldCol, nf, nb) == keys::Esc) break;
        // Blanks go from the middle too: "MY PC" becomes "MYPC".
        typed.name.erase(std::remove(typed.name.begin(), typed.name.end(), ' '), typed.name.end());
        bool cancelled = false;
        for (;;) {
            typed.password.clear();
            if (ui.editor.edit_field('A', kNameMax, typed.password, toolkit::kFieldHidden, kPasswordRow, kFieldCol, nf,
                                     nb) == keys::Esc) {
                // The break leaves only the inner loop, so the flag carries the Esc past it.
                cancelled = true;
                break;
            }
            typed.password = toolkit::trim_right(typed.password);
            // Starts as a copy, so a client, which sees no second field, passes the comparison
            // below at once.
            std::string verification = typed.password;
            if (server) {
                verification.clear();
                if (ui.editor.edit_field('A', kNameMax, verification, toolkit::kFieldHidden, kVerificationRow,
                                        kFieldCol, nf, nb) ==
                    keys::Esc) {
                    cancelled = true;
                    break;
                }
                verification = toolkit::trim_right(verification);
            }
            if (verification == typed.password) break;
            toolkit::message_box(ui, "Password Error", "The Password and the Verification do not match.\r\rTry again!!!",
                                 0);
        }
        if (!cancelled) result = typed;
    } while (false);
    ui.windows.close_window();
    return result;
}

// Leaving the list without a choice: -1; 0 server, 1 client.
int ask_mode(toolkit::Ui& ui) {
    auto& lists = ui.lists;
    if (lists.list_create(kModeList, layout::kNetBiosModeWindow, 1, true) < 0) return -1;
    // The order of the two entries fixes the returned index, and set_up takes 0 for the server.
    lists.list_add(kModeList, "Server Mode");
    lists.list_add(kModeList, "Client Mode");
    lists.list_show(kModeList, "NetBios Mode");
    lists.list_run(kModeList);
    std::string chosen;
    int index = lists.list_next_checked(kModeList, 0, chosen);
    lists.list_destroy(kModeList);
    return index;
}

void log_off(panes::Session& s, NetMode& mode) {
    if (toolkit::message_box(s.ui, "NetBios Logoff", "Do you wish to Logoff this NetBios Session?", 4) !=
        toolkit::kBoxYes)
        return;
    // The Client object stays in mode.client after the hang-up; the next client set-up replaces
    // it.
    if (mode.client) mode.client->hang_up();
    return_panes_to_local(s);
}

void set_up(panes::Session& s, NetMode& mode) {
    int choice = ask_mode(s.ui);
    if (choice < 0) return;
    bool server = choice == 0;
    // Must be true before run_server, whose loop lasts only as long as this flag.
    s.netbios_server = server;
    std::optional<Typed> typed = ask_session(s.ui, server);
    if (!typed) {
        s.netbios_session = s.netbios_server = false;
        return;
    }
    s.netbios_session = true;
    // Asked for only after both windows were completed, so a cancelled set-up never causes the
    // adapter to be made.
    platform::NbtTransport& net = mode.adapter();
    if (s.flavour.resets_adapter_for_session()) {
        int rc = reset_adapter(net, 2, 2);
        if (rc != kNrcOk) {
            toolkit::message_box(s.ui, "NetBios Error",
                                 std::string("Could not issue ResetAdapter command.\r\r") + net_error_text(rc), 0);
            s.netbios_session = s.netbios_server = false;
            return;
        }
    }
    // Both sides derive the same pair from the typed name, "BOB" giving SRV-BOB and RCV-BOB, so
    // the two users must enter the same session name.
    std::string server_name = "SRV-" + typed->name, client_name = "RCV-" + typed->name;
    if (server) {
        // A copy, so that the typed name and password do not end up in the defaults.
        ServerSettings settings = mode.server_defaults;
        settings.session_name = typed->name;
        settings.server_name = server_name;
        settings.client_name = client_name;
        settings.password = typed->password;
        // Without this the server shows a refusal and returns before it adds its name.
        settings.drives_given = s.drives_mapped;
        s.server_name = typed->name;
        // Returns only when the server is over; the server holds a reference to settings, which
        // therefore has to live through the call.
        run_server(s, net, settings);
        s.netbios_session = s.netbios_server = false;
        return;
    }
    ClientSettings settings = mode.client_defaults;
    settings.session_name = typed->name;
    settings.server_name = server_name;
    settings.client_name = client_name;
    settings.password = typed->password;
    mode.client = std::make_unique<Client>(s, net);
    // Any result but 1 destroys the new client, leaving mode.client empty.
    if (mode.client->logon(settings) != 1) mode.client.reset();
}

}  // namespace

void choose_net_mode(panes::Session& s, NetMode& mode) {
    panes::draw_main_key_bar(s, kShiftF5Number);
    if (s.client_session())
        log_off(s, mode);
    else
        set_up(s, mode);
    panes::draw_main_key_bar(s, 0);
}

}  // namespace kelpo::netbios
