#include "app/features.h"

#include <cerrno>

#include "actions/process_marks.h"
#include "command/command_line.h"
#include "command/run_command.h"
#include "netbios/net_mode.h"
#include "netbios/server.h"
#include "netbios/switches.h"
#include "panes/quit.h"
#include "platform/nbt/nbt.h"
#include "toolkit/file_viewer.h"
#include "toolkit/screen_layout.h"
#include "tree/tree_select.h"

namespace kelpo::app {

namespace {

// For sessions that start no children (tests of other features): every start fails as a
// program that is not there.
class NoChildren : public platform::ChildStarter {
public:
    int run(const std::string&, const std::vector<std::string>&, const std::string&) override { return ENOENT; }
    void say(std::string_view) override {}
    void pause(std::string_view) override {}
};

// The session's NetBIOS adapter, made at the first switch that needs it (its sockets open only
// when it is first used), and what the switches set.
struct NetbiosState {
    std::unique_ptr<platform::NbtTransport> net;
    platform::NbtTransport* given = nullptr;  // an adapter the caller owns, used instead
    netbios::NetSwitches switches;
    bool password_given = false;  // by /P, even an empty one
    netbios::NetMode mode;        // Shift-F5 and the client session it opens (gone before net)
};

platform::NbtTransport& adapter(NetbiosState& state) {
    if (state.given) return *state.given;
    if (!state.net) state.net = platform::make_socket_transport(platform::nbt_settings_from_environment());
    return *state.net;
}

// The client's requests behind the session's hooks; each fails while no client session is open.
void install_client_hooks(panes::Session& s, const std::shared_ptr<NetbiosState>& state) {
    auto client = [state]() -> netbios::Client* {
        netbios::Client* c = state->mode.client.get();
        return c && c->open() ? c : nullptr;
    };
    s.net_mode_hook = [&s, state] { netbios::choose_net_mode(s, state->mode); };
    s.net_end_hook = [state] {
        if (state->mode.client) state->mode.client->hang_up();
    };
    s.net_settle_hook = [state] {
        if (netbios::Client* c = state->mode.client.get(); c && c->broken()) {
            c->settle();
            state->mode.client.reset();
        }
    };
    s.remote_find_first = [client](const std::string& pattern, platform::FindData& out) {
        netbios::Client* c = client();
        return c ? c->find_first(pattern, out) : -1;
    };
    s.remote_find_next = [client](platform::FindData& out) {
        netbios::Client* c = client();
        return c ? c->find_next(out) : -1;
    };
    s.remote_change_drive = [client](int drive, std::string& path, platform::VolumeInfo& figures) {
        netbios::Client* c = client();
        return c ? c->change_drive(drive, path, figures) : -1;
    };
    s.remote_drive_list = [client]() -> std::optional<std::string> {
        netbios::Client* c = client();
        return c ? c->drive_list() : std::nullopt;
    };
    s.remote_copy_file = [client](int direction, const std::string& server_path, const platform::EntryName& local,
                                  uint8_t attr, uint16_t date, uint16_t time) {
        netbios::Client* c = client();
        constexpr int kNoSession = 5;  // the copy result "Error Reading Input."
        return c ? c->copy_file(direction, server_path, local, attr, date, time) : kNoSession;
    };
}

void netbios_switch(panes::Session& s, NetbiosState& state, const std::string& argument) {
    netbios::NetSwitches& sw = state.switches;
    char letter = argument.size() > 1 ? argument[1] : '\0';
    if (letter == 'P' || letter == 'p') {
        netbios::password_switch(argument, sw);
        s.net_password = sw.net_password;
        state.password_given = true;
        return;
    }
    // C: of the default map is the whole file system: that is not handed to a network.
    if (!s.drives_mapped) {
        s.exit_message = netbios::kWholeHostRefusal;
        s.ui.screen.show_error_line(layout::kMessageRow, netbios::kWholeHostRefusal);
        panes::end_program(s, 1);
    }
    netbios::server_switch(adapter(state), s.ui, argument, sw);
    if (!sw.server) return;  // the reset failed and the box said why
    s.server_name = sw.session_name;
    s.netbios_session = sw.netbios;
    s.netbios_server = sw.server;
}

// The server of a start with /S, before the main loop.
void run_start_up_server(panes::Session& s, NetbiosState& state) {
    const netbios::NetSwitches& sw = state.switches;
    if (!state.net && !state.given) return;
    netbios::ServerSettings settings;
    settings.session_name = sw.session_name;
    settings.server_name = sw.server_name;
    settings.client_name = sw.client_name;
    settings.password = state.password_given ? sw.net_password : s.password_from_environment.substr(0, netbios::kPasswordMax);
    settings.drives_given = s.drives_mapped;
    netbios::run_server(s, adapter(state), settings);
}

}  // namespace

void install_features(panes::Session& s) {
    static NoChildren none;  // holds no state
    install_features(s, none);
}

void install_flavour(panes::Session& s) {
    const panes::Flavour& flavour = s.flavour;
    if (flavour.answers_device_errors())
        s.fs.set_device_error_handler([&s](const platform::DeviceError& e) { return s.flavour.device_error(s, e); });
    else
        s.fs.set_device_error_handler(nullptr);
    flavour.start(s);
}

void install_features(panes::Session& s, platform::ChildStarter& children) { install_features(s, children, nullptr); }

void install_features(panes::Session& s, platform::ChildStarter& children, platform::NbtTransport* net) {
    install_flavour(s);
    // The one directory tree of the session, shared by browsing and the directory marks.
    auto dir_tree = std::make_shared<tree::DirTree>();
    dir_tree->print_form_feed = s.flavour.tree_print_form_feed();
    dir_tree->retry_print = [&s] {
        return s.fs.report_device_error(platform::kPrinterDeviceError) == platform::DeviceAnswer::retry;
    };
    auto netbios = std::make_shared<NetbiosState>();
    netbios->given = net;
    netbios->mode.adapter = [state = netbios.get()]() -> platform::NbtTransport& { return adapter(*state); };
    install_client_hooks(s, netbios);
    // A client session that broke during the run gives the panes back to local at its end.
    s.process_marks_hook = [&s, dir_tree] {
        actions::process_marks(s, *dir_tree);
        if (s.net_settle_hook) s.net_settle_hook();
    };
    s.netbios_switch_hook = [&s, netbios](const std::string& argument) { netbios_switch(s, *netbios, argument); };
    s.run_server_hook = [&s, netbios] { run_start_up_server(s, *netbios); };
    s.tree_view_hook = [&s, dir_tree](const std::string& path) { return tree::browse_dir_tree(s, *dir_tree, path); };
    s.command_line_hook = [&s, &children](const std::string& line) { command::run_command_line(s, children, line); };
    s.command_help_hook = [&s](const std::string& doc_path) { command::show_command_line_help(s, doc_path); };
    s.view_file_hook = [&s](const platform::EntryName& file, const std::string& shown_path) {
        return toolkit::view_file(s.ui, s.fs, file, shown_path);
    };
    s.execute_file_hook = [&s, &children](const std::string& path) {
        command::run_command(s, children, command::RunMode::execute_file, path);
    };
    s.user_menu_hook = [&s, &children] { command::user_menu(s, children); };
}

}  // namespace kelpo::app
