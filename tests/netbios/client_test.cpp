// The client side of a session on the in-memory transport: Shift-F5's choice and window, the
// logon against the real server (running in a thread of its own) and its boxes, the server pane's
// listing and drive change, copies both ways with their date and time, a server that vanishes in
// the middle of a file, the local operations the server pane refuses, and the logoff.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "actions/process_marks.h"
#include "app/features.h"
#include "netbios/client.h"
#include "netbios/messages.h"
#include "netbios/ncb.h"
#include "netbios/server.h"
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/edit_fields.h"
#include "panes/pane_display.h"
#include "panes/quit.h"
#include "panes/session.h"
#include "platform/clock.h"
#include "platform/dosfs/dosfs.h"
#include "platform/terminal/headless_console.h"
#include "platform/nbt/nbt_test_transport.h"
#include "support/host_files.h"
#include "support/temp_dir.h"
#include "support/typed_console.h"
#include "toolkit/keys.h"
#include "toolkit/ui.h"

namespace kelpo::netbios {
namespace {

namespace fs = std::filesystem;
namespace k = kelpo::keys;
using kelpo::testing::TempDir;

using kelpo::testing::random_bytes;
using kelpo::testing::read_host;
using kelpo::testing::write_host;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}


// The client's console: the screen at every key read, since the boxes are gone afterwards.
class RecordingConsole : public platform::HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    int read_key() override {
        std::string screen;
        for (int r = 1; r <= platform::kScreenRows; ++r) screen += video().row_text(r) + "\n";
        screens.push_back(screen);
        return HeadlessConsole::read_key();
    }
    std::vector<std::string> screens;
};

class NoChildren : public platform::ChildStarter {
public:
    int run(const std::string&, const std::vector<std::string>&, const std::string&) override { return 2; }
    void say(std::string_view) override {}
    void pause(std::string_view) override {}
};

// A server copy (drives C: and D:) in a thread, and a client copy (drive C:) driven by keys.
class ClientTest : public ::testing::Test {
protected:
    ClientTest()
        : server_ui(server_console, server_clock),
          server_fs({{'C', server_c.str()}, {'D', server_d.str()}}, server_c.str()),
          server(server_ui, server_fs, panes::dos_flavour()),
          server_net(network),
          client_net(network),
          console(&clock),
          client_fs({{'C', client_c.str()}}, client_c.str()),
          ui(console, clock),
          client(ui, client_fs, panes::dos_flavour()) {
        server.pane1.path = server.pane2.path = "C:\\";
        server.pane1.drive = server.pane2.drive = 3;
        client.pane1.path = client.pane2.path = "C:\\";
        client.pane1.drive = client.pane2.drive = 3;
        client.pane2.stats = &client.stats2;
        clock.set(1994, 6, 1, 10, 0, 0);
        app::install_features(client, children, &client_net);
    }
    ~ClientTest() override {
        // The server hears of the client's end only when it hangs up.
        if (client.client_session()) {
            console.push_key('Y');
            client.net_mode_hook();
        }
        stop_server();
    }

    void start_server(const std::string& password = "PW") { start_server(server, password); }
    // The server of another session (another flavour) on the same screen, drives and network.
    void start_server(panes::Session& which, const std::string& password = "PW") {
        settings.session_name = "T";
        settings.server_name = "SRV-T";
        settings.client_name = "RCV-T";
        settings.password = password;
        settings.refused_logon_pause_ms = 0;
        settings.listen_poll_ms = 2;
        which.netbios_session = which.netbios_server = true;
        server_thread = std::thread([this, &which] {
            try {
                run_server(which, server_net, settings);
            } catch (const panes::SessionEnd&) {
            }
        });
        // The server's name is on the network before the client calls.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> lock(network.mu);
                if (network.owners.count(net_name("SRV-T"))) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Until the server listens (again, after a session): a call before that finds nobody.
    void wait_until_listening() {
        for (int i = 0; i < 5000 && !server_net.listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop_server() {
        if (!server_thread.joinable()) return;
        server_console.type({k::Esc, 'Y'});
        server_thread.join();
    }

    // Shift-F5, Client Mode, the session name and the password, then keys for any boxes.
    void log_on(const std::string& password, std::initializer_list<int> after = {}) {
        console.push_keys({k::Down, k::Enter});
        console.push_text("T");
        console.push_key(k::Enter);
        console.push_text(password);
        console.push_key(k::Enter);
        console.push_keys(after);
        client.last_key = k::ShiftF5;
        client.net_mode_hook();
    }

    bool seen(const std::string& text) const {
        for (const auto& sc : console.screens)
            if (sc.find(text) != std::string::npos) return true;
        return false;
    }
    int times_seen(const std::string& text) const {
        int n = 0;
        for (size_t i = 0; i < console.screens.size(); ++i)
            if (console.screens[i].find(text) != std::string::npos &&
                (i == 0 || console.screens[i - 1].find(text) == std::string::npos))
                ++n;
        return n;
    }
    std::set<std::string> pane_names(const panes::Pane& pane) const {
        std::set<std::string> out;
        for (auto* list : {&pane.dir_list, &pane.file_list})
            for (auto& e : *list) out.insert(e->name);
        return out;
    }
    void mark_files(panes::Pane& pane, const std::string& mask) {
        client.active_pane = &pane;
        panes::mark_all_files(client, 'C', mask);
    }
    void run_marks() {
        console.push_wait(100000000);  // nobody presses a key between the files
        client.process_marks_hook();
    }

    TempDir server_c, server_d, client_c;
    kelpo::testing::TypedConsole server_console;  // Esc and Y typed once the client is done
    platform::RealClock server_clock;
    toolkit::Ui server_ui;
    platform::DosFs server_fs;
    panes::Session server;
    ServerSettings settings;
    std::thread server_thread;

    platform::TestNbtNetwork network;
    platform::TestNbtTransport server_net, client_net;

    platform::TestClock clock;
    RecordingConsole console;
    platform::DosFs client_fs;
    toolkit::Ui ui;
    panes::Session client;
    NoChildren children;
};

TEST_F(ClientTest, LogonShowsTheServersDirectoryInPaneOne) {
    write_host(server_c.path() / "README.TXT", "hello");
    fs::create_directories(server_c.path() / "SUB");
    write_host(client_c.path() / "LOCAL.TXT", "mine");
    start_server();
    log_on("PW");
    EXPECT_TRUE(seen("NetBios Mode"));
    EXPECT_TRUE(seen("Session Name"));
    EXPECT_FALSE(seen("Verification"));  // a client types the password once
    EXPECT_FALSE(seen("PW"));            // and it is never shown
    ASSERT_TRUE(client.client_session());
    EXPECT_EQ(client.pane1.path, "C:\\");
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"README.TXT", "SUB"}));
    EXPECT_TRUE(client.pane1_active());
    EXPECT_EQ(client.pane1.drive, 3);
    EXPECT_GT(client.pane1.disk_total, 0u);
    EXPECT_NE(console.video().row_text(5).find("Server ="), std::string::npos);
    EXPECT_NE(console.video().row_text(3).find("XXX"), std::string::npos);

    // Into a directory of the server and back, then the server's drive D:.
    write_host(server_c.path() / "SUB" / "INNER.DAT", "x");
    write_host(server_d.path() / "ON_D.TXT", "d");
    panes::go_down(client, "SUB");
    EXPECT_EQ(client.pane1.path, "C:\\SUB");
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"..", "INNER.DAT"}));
    console.push_text("D");  // the one-letter field ends with its letter
    panes::change_drive(client);
    EXPECT_EQ(client.pane1.path, "D:\\");
    EXPECT_EQ(client.pane1.drive, 4);
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"ON_D.TXT"}));
    EXPECT_TRUE(client.client_session());
    // A typed drive change of the server pane asks the server too (this copy has no D:).
    EXPECT_TRUE(panes::typed_drive_change(client, "C:"));
    EXPECT_EQ(client.pane1.path, "C:\\");
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"README.TXT", "SUB"}));
    EXPECT_TRUE(panes::typed_drive_change(client, "D:"));
    EXPECT_EQ(client.pane1.path, "D:\\");
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"ON_D.TXT"}));

    // Shift-F5 and No keep the session; Shift-F5 and Yes give pane 1 back to the local drive.
    console.push_key('N');
    client.net_mode_hook();
    EXPECT_TRUE(client.client_session());
    console.push_key('Y');
    client.net_mode_hook();
    EXPECT_TRUE(seen("Do you wish to Logoff this NetBios"));
    EXPECT_FALSE(client.netbios_session);
    EXPECT_EQ(client.pane1.path, "C:\\");
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"LOCAL.TXT"}));
    EXPECT_NE(console.video().row_text(5).find("Path 1 ="), std::string::npos);
    // The server listens again: a second logon works.
    wait_until_listening();
    log_on("PW");
    EXPECT_TRUE(client.client_session());
    // Quitting hangs up first, so the server listens again for the next client.
    console.push_key('Y');
    EXPECT_THROW(panes::quit_prompt(client), panes::SessionEnd);
    client.netbios_session = false;
    wait_until_listening();
    log_on("PW");
    EXPECT_TRUE(client.client_session());
}

TEST_F(ClientTest, TheDriveListOfAServerThatKeepsNoneFallsBackAfterAWhile) {
    write_host(server_c.path() / "README.TXT", "hello");
    start_server();  // a DOS-flavoured server does not answer for its drive list
    log_on("PW");
    ASSERT_TRUE(client.client_session());
    ASSERT_TRUE(client.remote_drive_list);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.remote_drive_list().has_value());
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(2500));
    EXPECT_LT(waited, std::chrono::seconds(10));
    // The session is still in step: the next request is answered.
    panes::read_directory(client, "C:\\");
    EXPECT_TRUE(client.client_session());
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"README.TXT"}));
}

TEST_F(ClientTest, AnOs2ServerListsItsDrivesToTheClient) {
    panes::Session os2_server(server_ui, server_fs, panes::os2_flavour());
    os2_server.pane1.path = os2_server.pane2.path = "C:\\";
    os2_server.pane1.drive = os2_server.pane2.drive = 3;
    start_server(os2_server);
    log_on("PW");
    ASSERT_TRUE(client.client_session());
    ASSERT_TRUE(client.remote_drive_list);
    EXPECT_EQ(client.remote_drive_list().value_or("?"), "CD");
    // The server goes before its session does.
    console.push_key('Y');
    client.net_mode_hook();
    stop_server();
}

TEST_F(ClientTest, AListingPastWhatThePaneKeepsLeavesTheSessionInStep) {
    for (int i = 0; i < 3600; ++i) write_host(server_c.path() / ("F" + std::to_string(i) + ".TXT"), "");
    write_host(server_d.path() / "ON_D.TXT", "d");
    start_server();
    log_on("PW");
    ASSERT_TRUE(client.client_session());
    EXPECT_GE(client.pane1.file_list.size(), 3500u);
    EXPECT_LE(client.pane1.file_list.size(), 3600u);
    console.push_text("D");
    panes::change_drive(client);
    EXPECT_EQ(client.pane1.path, "D:\\");
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"ON_D.TXT"}));
}

TEST_F(ClientTest, ServerModeAsksTheVerificationUntilItMatchesAndServes) {
    // Server Mode, the name with a blank, a password whose verification differs, then both alike.
    console.push_keys({k::Enter});
    console.push_text("M Y");
    console.push_key(k::Enter);
    console.push_text("SECRET");
    console.push_key(k::Enter);
    console.push_text("SECRES");
    console.push_key(k::Enter);
    console.push_key(k::Enter);  // the box
    console.push_text("SECRET");
    console.push_key(k::Enter);
    console.push_text("SECRET");
    console.push_key(k::Enter);
    console.push_keys({k::Esc, 'Y'});  // the server's end
    EXPECT_THROW(client.net_mode_hook(), panes::SessionEnd);
    EXPECT_TRUE(seen("Verification"));
    EXPECT_TRUE(seen("The Password and the"));
    EXPECT_TRUE(seen("Server Session Name = MY"));
    EXPECT_FALSE(seen("SECRET"));
    // Esc in the name field leaves everything as it was.
    client.netbios_session = client.netbios_server = false;
    console.push_keys({k::Down, k::Enter, k::Esc});
    client.net_mode_hook();
    EXPECT_FALSE(client.netbios_session);
    EXPECT_FALSE(client.netbios_server);
}

TEST_F(ClientTest, ARefusedLogonLeavesThePanesLocal) {
    write_host(client_c.path() / "LOCAL.TXT", "mine");
    start_server();
    log_on("WRONG", {k::Enter});
    EXPECT_TRUE(seen("Invalid Password, Session terminated!"));
    EXPECT_FALSE(client.netbios_session);
    EXPECT_EQ(client.pane1.path, "C:\\");
    // Nobody answers a session name that no server has.
    stop_server();
    log_on("PW", {k::Enter});
    EXPECT_TRUE(seen("Could not create server session"));
    EXPECT_FALSE(client.netbios_session);
}

TEST_F(ClientTest, OnlyTheOs2FlavourResetsTheAdapterAfterTheSessionWindow) {
    log_on("PW", {k::Enter});  // no server: the box, and nothing reset
    EXPECT_EQ(client_net.resets, 0);
    panes::Session os2(ui, client_fs, panes::os2_flavour());
    os2.pane1.path = os2.pane2.path = "C:\\";
    os2.pane1.drive = os2.pane2.drive = 3;
    os2.pane2.stats = &os2.stats2;
    app::install_features(os2, children, &client_net);
    console.push_keys({k::Down, k::Enter});
    console.push_text("T");
    console.push_key(k::Enter);
    console.push_text("PW");
    console.push_keys({k::Enter, k::Enter});
    os2.last_key = k::ShiftF5;
    os2.net_mode_hook();
    EXPECT_EQ(client_net.resets, 1);
    EXPECT_FALSE(os2.netbios_session);
}

// A stand-in for a server that answers the logon with any word, or breaks off a file.
class FakeServer {
public:
    explicit FakeServer(platform::NbtTransport& net) : net_(net) { add_name(net_, "SRV-T"); }
    ~FakeServer() {
        if (thread_.joinable()) thread_.join();
        delete_name(net_, "SRV-T");
    }
    void run(std::function<void(FakeServer&)> script) {
        listen_session(net_, listen_, "RCV-T", "SRV-T");  // before the client calls
        thread_ = std::thread([this, script] {
            while (!poll_ncb(net_, listen_)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lsn_ = listen_.lsn;
            script(*this);
            hang_up_session(net_, data_, lsn_);
        });
    }
    std::vector<uint8_t> receive(size_t size) {
        std::vector<uint8_t> m(size);
        receive_message(net_, data_, lsn_, m.data(), static_cast<uint16_t>(size));
        m.resize(data_.length);
        return m;
    }
    void wait() {
        if (thread_.joinable()) thread_.join();
    }
    template <size_t N>
    void send(const Message<N>& m) {
        send_message(net_, data_, lsn_, m.data(), N);
    }
    // The logon, current path, a listing of one file and the volume, as a server answers them.
    void serve_logon(uint16_t answer, const FindRecord& file) { serve_logon(answer, std::vector<FindRecord>{file}); }
    void serve_logon(uint16_t answer, const std::vector<FindRecord>& files) {
        receive(kRequestSize);
        receive(kLogonSize);
        send(encode_logon_answer(answer));
        if (answer != 0) return;
        receive(kRequestSize);
        send(*encode_path("C:\\"));
        receive(kRequestSize);
        receive(kPathSize);
        for (const FindRecord& file : files)
            if (file.status == kFindEntry) send(*encode_find(file));
        send(encode_find_end());
        receive(kRequestSize);
        send(encode_volume({3, 4096, 4096u * 1000, 1000}));
    }

private:
    platform::NbtTransport& net_;
    NCB listen_{}, data_{};
    uint8_t lsn_ = 0;
    std::thread thread_;
};

TEST_F(ClientTest, ADriveListThatComesTooLateIsNotTakenForTheNextAnswer) {
    FindRecord file;
    file.status = kFindEntry;
    file.entry.name = "GOOD.TXT";
    FakeServer fake(server_net);
    fake.run([&](FakeServer& f) {
        f.serve_logon(0, file);
        // Request 6 twice, each answered once the client has given up on it: the first answer
        // comes before a listing, the second before a file's blocks.
        f.receive(kRequestSize);
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        f.send(*encode_drive_list("CD"));
        f.receive(kRequestSize);
        f.receive(kPathSize);
        f.send(*encode_find(file));
        f.send(encode_find_end());
        f.receive(kRequestSize);
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        f.send(*encode_drive_list("CD"));
        f.receive(kRequestSize);
        f.receive(kPathSize);
        BlockBuffer block{};
        set_block_count(block, 3);
        std::memcpy(block_data(block), "abc", 3);
        f.send(block);
        set_block_count(block, kBlockEnd);
        f.send(block);
        f.receive(kRequestSize);  // and one answered in time
        f.send(*encode_drive_list("CD"));
        f.receive(kRequestSize);
    });
    log_on("PW");
    ASSERT_TRUE(client.client_session());
    EXPECT_FALSE(client.remote_drive_list().has_value());
    panes::read_directory(client, "C:\\");
    ASSERT_TRUE(client.client_session());
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"GOOD.TXT"}));
    EXPECT_FALSE(client.remote_drive_list().has_value());
    ASSERT_TRUE(client.remote_copy_file);
    console.push_wait(100000000);  // nobody presses a key during the file
    EXPECT_EQ(client.remote_copy_file(0, "C:\\GOOD.TXT", "C:\\GOOD.TXT", 0, 0x2821, 0x5800), 0);
    EXPECT_EQ(read_host(client_c.path() / "GOOD.TXT"), "abc");
    EXPECT_EQ(client.remote_drive_list().value_or("?"), "CD");
    EXPECT_TRUE(client.client_session());
    console.push_key('Y');
    client.net_mode_hook();
}

TEST_F(ClientTest, EveryRefusedLogonAnswerHasItsBox) {
    struct Case {
        uint16_t answer;
        const char* text;
    };
    const Case cases[] = {
        {1, "Invalid Password, Session terminated!"},
        {2, "Incompatible versions,"},
        {9, "Unknown logon error,"},
    };
    for (const Case& c : cases) {
        FakeServer fake(server_net);
        fake.run([&](FakeServer& f) { f.serve_logon(c.answer, std::vector<FindRecord>{}); });
        log_on("PW", {k::Enter});
        EXPECT_TRUE(seen(c.text)) << c.answer;
        EXPECT_FALSE(client.netbios_session) << c.answer;
    }
}

TEST_F(ClientTest, NamesOfAListingThatWouldLeaveTheDirectoryAreDropped) {
    std::vector<FindRecord> files;
    for (const char* name : {"../EVIL", "..\\EVIL", "A/B", "..", "GOOD.TXT", "X:Y", "TOO.LONGEXT"}) {
        FindRecord r;
        r.status = kFindEntry;
        r.entry.name = name;
        files.push_back(r);
    }
    FakeServer fake(server_net);
    fake.run([&](FakeServer& f) {
        f.serve_logon(0, files);
        f.receive(kRequestSize);  // and the session goes on: the next request comes
    });
    log_on("PW");
    ASSERT_TRUE(client.client_session());
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"..", "GOOD.TXT"}));
    console.push_key('Y');
    client.net_mode_hook();
}

TEST_F(ClientTest, FilesGoBothWaysWholeWithTheirDateAndTime) {
    const size_t sizes[] = {0, 1, 8191, 8192, 8193, 300000};
    for (size_t n : sizes) {
        write_host(server_c.path() / ("S" + std::to_string(n) + ".BIN"), random_bytes(n, static_cast<unsigned>(n)));
        write_host(client_c.path() / "OUT" / ("K" + std::to_string(n) + ".BIN"),
                   random_bytes(n, static_cast<unsigned>(n) + 7));
        ASSERT_EQ(server_fs.set_stamp(platform::EntryName("C:\\S" + std::to_string(n) + ".BIN"), 0x1C45, 0x6021),
                  platform::DosResult::ok);
        ASSERT_EQ(client_fs.set_stamp(platform::EntryName("C:\\OUT\\K" + std::to_string(n) + ".BIN"), 0x2A6F, 0x5C21),
                  platform::DosResult::ok);
    }
    start_server();
    log_on("PW");
    ASSERT_TRUE(client.client_session());
    // The client's pane shows a directory of its own; both panes' marks are carried out.
    client.active_pane = &client.pane2;
    panes::move_pane_to(client, "C:\\OUT");
    mark_files(client.pane1, "S*.BIN");
    mark_files(client.pane2, "K*.BIN");
    run_marks();
    EXPECT_TRUE(client.last_run.complete()) << client.last_run.first_error;
    for (size_t n : sizes) {
        std::string s = "S" + std::to_string(n) + ".BIN", kn = "K" + std::to_string(n) + ".BIN";
        EXPECT_EQ(read_host(client_c.path() / "OUT" / s), random_bytes(n, static_cast<unsigned>(n))) << n;
        EXPECT_EQ(read_host(server_c.path() / kn), random_bytes(n, static_cast<unsigned>(n) + 7)) << n;
        uint16_t date = 0, time = 0;
        EXPECT_EQ(client_fs.get_stamp("C:\\OUT\\" + s, date, time), platform::DosResult::ok);
        EXPECT_EQ(date, 0x1C45);
        EXPECT_EQ(time, 0x6021);
        EXPECT_EQ(server_fs.get_stamp("C:\\" + kn, date, time), platform::DosResult::ok);
        EXPECT_EQ(date, 0x2A6F);
        EXPECT_EQ(time, 0x5C21);
    }
    // The panes show the fresh listings on both sides; the session goes on.
    EXPECT_TRUE(client.client_session());
    EXPECT_EQ(pane_names(client.pane1).count("K8193.BIN"), 1u);
    EXPECT_EQ(pane_names(client.pane2).count("S8193.BIN"), 1u);
}

TEST_F(ClientTest, MarkedDirectoriesGoBothWaysAndTheTreeIsTheServers) {
    for (int i = 0; i < 200; ++i) {
        std::string name = "F" + std::to_string(i) + ".TXT";
        write_host(server_c.path() / "TREE" / name, "server " + std::to_string(i));
        write_host(client_c.path() / "OUT" / "CTREE" / name, "client " + std::to_string(i));
    }
    write_host(server_c.path() / "TREE" / "SUB" / "DEEP.TXT", "deep");
    write_host(client_c.path() / "OUT" / "CTREE" / "CSUB" / "CDEEP.TXT", "cdeep");
    ASSERT_EQ(server_fs.set_stamp(platform::EntryName("C:\\TREE\\SUB\\DEEP.TXT"), 0x1C45, 0x6021),
              platform::DosResult::ok);
    // A local directory of the server's name: the tree must not be read from it.
    fs::create_directories(client_c.path() / "TREE" / "LOCALONLY");
    start_server();
    log_on("PW");
    ASSERT_TRUE(client.client_session());

    // F9 on the server pane: the server's tree (SUB, never the local LOCALONLY); Down and Enter
    // choose its first directory.
    console.push_keys({k::Down, k::Enter});
    panes::tree_select(client, "");
    EXPECT_TRUE(seen("SUB"));
    EXPECT_FALSE(seen("LOCALONLY"));
    EXPECT_EQ(client.pane1.path, "C:\\TREE");
    EXPECT_EQ(pane_names(client.pane1).count("SUB"), 1u);
    EXPECT_EQ(client.pane1.file_list.size(), 200u);
    panes::go_up(client);
    ASSERT_EQ(client.pane1.path, "C:\\");

    client.active_pane = &client.pane2;
    panes::move_pane_to(client, "C:\\OUT");
    for (auto* pane : {&client.pane1, &client.pane2})
        for (auto& e : pane->dir_list)
            if (e->name == "TREE" || e->name == "CTREE") e->mark = 'C';
    client.unattended_mode = true;  // no tree to confirm
    run_marks();
    EXPECT_TRUE(client.last_run.complete()) << client.last_run.first_error;
    for (int i = 0; i < 200; ++i) {
        std::string name = "F" + std::to_string(i) + ".TXT";
        EXPECT_EQ(read_host(client_c.path() / "OUT" / "TREE" / name), "server " + std::to_string(i));
        EXPECT_EQ(read_host(server_c.path() / "CTREE" / name), "client " + std::to_string(i));
    }
    EXPECT_EQ(read_host(client_c.path() / "OUT" / "TREE" / "SUB" / "DEEP.TXT"), "deep");
    EXPECT_EQ(read_host(server_c.path() / "CTREE" / "CSUB" / "CDEEP.TXT"), "cdeep");
    uint16_t date = 0, time = 0;
    EXPECT_EQ(client_fs.get_stamp("C:\\OUT\\TREE\\SUB\\DEEP.TXT", date, time), platform::DosResult::ok);
    EXPECT_EQ(date, 0x1C45);
    EXPECT_EQ(time, 0x6021);
    EXPECT_FALSE(fs::exists(client_c.path() / "OUT" / "TREE" / "LOCALONLY"));
    EXPECT_FALSE(fs::exists(server_c.path() / "CTREE" / "LOCALONLY"));
}

TEST_F(ClientTest, AFileToTheServerThatIsThereAlreadyIsAskedAbout) {
    write_host(server_c.path() / "SAME.TXT", "server's");
    fs::create_directories(client_c.path() / "OUT");
    write_host(client_c.path() / "OUT" / "SAME.TXT", "client's");
    // A local file at the server pane's path is no answer to the question.
    start_server();
    log_on("PW");
    client.active_pane = &client.pane2;
    panes::move_pane_to(client, "C:\\OUT");
    mark_files(client.pane2, "SAME.TXT");
    console.push_wait(5);
    console.push_key('I');  // leave it
    run_marks();
    EXPECT_TRUE(seen("File Exists"));
    EXPECT_EQ(read_host(server_c.path() / "SAME.TXT"), "server's");
}

TEST_F(ClientTest, AFileFromTheServerThatBreaksOffLeavesTheOldFileAndThePanesLocal) {
    write_host(client_c.path() / "BIG.BIN", "the old file");
    FindRecord big;
    big.status = kFindEntry;
    big.entry.name = "BIG.BIN";
    big.entry.size = 100000;
    big.entry.date = 0x1C45;
    // After one block of data: the server gone, a count out of range, a message of another size.
    struct Case {
        const char* what;
        std::function<void(FakeServer&)> then;
    };
    auto block = [](int32_t count) {
        auto b = std::make_unique<BlockBuffer>();
        b->fill(0);
        std::memcpy(b->data(), &count, 4);
        return b;
    };
    const Case cases[] = {
        {"gone", [](FakeServer&) {}},
        {"count 8193", [&](FakeServer& f) { f.send(*block(8193)); }},
        {"count 0", [&](FakeServer& f) { f.send(*block(0)); }},
        {"count -3", [&](FakeServer& f) { f.send(*block(-3)); }},
        {"short block", [](FakeServer& f) { f.send(Message<100>{}); }},
    };
    for (const Case& c : cases) {
        console.screens.clear();
        FakeServer fake(server_net);
        fake.run([&](FakeServer& f) {
            f.serve_logon(0, big);
            f.receive(kRequestSize);
            f.receive(kPathSize);
            f.send(*block(8192));
            c.then(f);
        });
        log_on("PW");
        ASSERT_TRUE(client.client_session()) << c.what;
        // The copy replaces the old file once it is whole: File Exists says so.
        mark_files(client.pane1, "BIG.BIN");
        console.push_wait(5);
        console.push_key('O');
        console.push_key(k::Enter);  // the one box of the broken session
        console.push_key(k::Enter);  // the end of a pass that failed
        run_marks();
        EXPECT_EQ(read_host(client_c.path() / "BIG.BIN"), "the old file") << c.what;
        EXPECT_EQ(names_in(client_c.path()), (std::set<std::string>{"BIG.BIN"})) << c.what;
        EXPECT_EQ(client.last_run.left_marked, 1) << c.what;
        EXPECT_EQ(times_seen(kBrokenTitle), 1) << c.what;
        EXPECT_FALSE(client.netbios_session) << c.what;
        EXPECT_EQ(client.pane1.path, "C:\\") << c.what;
        ASSERT_EQ(pane_names(client.pane1), (std::set<std::string>{"BIG.BIN"})) << c.what;
        EXPECT_EQ(client.pane1.file_list.front()->size, 12u) << c.what;  // the local file
    }
}

// A file to the server has no answer: a server that went away shows in the sends that fail.
TEST_F(ClientTest, AServerGoneWhenAFileIsSentLeavesThePanesLocal) {
    write_host(client_c.path() / "OUT" / "SEND.BIN", random_bytes(100000, 3));
    FakeServer fake(server_net);
    fake.run([&](FakeServer& f) { f.serve_logon(0, std::vector<FindRecord>{}); });
    log_on("PW");
    ASSERT_TRUE(client.client_session());
    fake.wait();  // and gone
    client.active_pane = &client.pane2;
    panes::move_pane_to(client, "C:\\OUT");
    mark_files(client.pane2, "SEND.BIN");
    console.push_wait(5);        // no key between the files
    console.push_key(k::Enter);  // the one box
    console.push_wait(5);
    console.push_key(k::Enter);  // the end of a pass that failed
    run_marks();
    EXPECT_EQ(client.last_run.left_marked, 1);
    EXPECT_EQ(times_seen(kBrokenTitle), 1);
    EXPECT_FALSE(client.netbios_session);
    EXPECT_EQ(client.pane1.path, "C:\\");
    EXPECT_EQ(pane_names(client.pane1), (std::set<std::string>{"OUT"}));
    EXPECT_EQ(read_host(client_c.path() / "OUT" / "SEND.BIN"), random_bytes(100000, 3));
}

TEST_F(ClientTest, TheServerPaneRefusesLocalOperations) {
    write_host(server_c.path() / "KEEP.TXT", "server");
    write_host(client_c.path() / "KEEP.TXT", "client");
    start_server();
    log_on("PW");
    ASSERT_TRUE(client.client_session());
    panes::FileEntry& entry = *client.pane1.file_list.front();
    // Shift-F8 (D on every file), a D, an R placed by hand, a touch: each refused with the box.
    console.push_keys({k::Enter, k::Enter, k::Enter, k::Enter});
    panes::mark_all_files(client, 'D', "*.*");
    EXPECT_EQ(panes::apply_mark(client, entry, 'D'), -1);
    EXPECT_EQ(panes::apply_mark(client, entry, 'R'), -1);
    EXPECT_EQ(panes::apply_mark(client, entry, 'T'), -1);
    EXPECT_EQ(entry.mark, ' ');
    EXPECT_EQ(client.pane1.stats->deletes, 0);
    EXPECT_TRUE(seen("The only action allowed during a"));
    // In-place edits of the name, the date and an attribute: the box each time, and neither
    // side's file changed.
    console.push_keys({'N', 'E', 'W', k::Enter, k::Enter});
    panes::name_field(client, &entry);
    console.push_keys({'0', '1', k::Enter, k::Enter});
    panes::date_field(client, &entry);
    console.push_keys({'+', k::Enter});
    panes::attr_field(client, &entry, 6);
    EXPECT_EQ(entry.name, "KEEP.TXT");
    EXPECT_EQ(names_in(server_c.path()), (std::set<std::string>{"KEEP.TXT"}));
    EXPECT_EQ(names_in(client_c.path()), (std::set<std::string>{"KEEP.TXT"}));
    uint8_t attr = 0;
    EXPECT_EQ(client_fs.get_attributes("C:\\KEEP.TXT", attr), platform::DosResult::ok);
    EXPECT_EQ(attr & platform::kAttrReadOnly, 0);
    EXPECT_EQ(server_fs.get_attributes("C:\\KEEP.TXT", attr), platform::DosResult::ok);
    EXPECT_EQ(attr & platform::kAttrReadOnly, 0);
    uint16_t date = 0, time = 0, server_date = 0;
    EXPECT_EQ(client_fs.get_stamp("C:\\KEEP.TXT", date, time), platform::DosResult::ok);
    EXPECT_EQ(server_fs.get_stamp("C:\\KEEP.TXT", server_date, time), platform::DosResult::ok);
    EXPECT_EQ(entry.date, server_date);
    run_marks();  // nothing to do
    EXPECT_EQ(read_host(server_c.path() / "KEEP.TXT"), "server");
    EXPECT_EQ(read_host(client_c.path() / "KEEP.TXT"), "client");
    // The client's own pane takes C, D, P and T, not M.
    client.active_pane = &client.pane2;
    console.push_keys({k::Enter});
    EXPECT_EQ(panes::apply_mark(client, *client.pane2.file_list.front(), 'M'), -1);
    EXPECT_TRUE(seen("The only actions allowed during a"));
}

}  // namespace
}  // namespace kelpo::netbios
