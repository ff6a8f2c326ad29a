// The server session: the "NetBios Server Session" window, the wait for a call with Esc read
// meanwhile, and one request at a time of the logged-on client. A peer that breaks the protocol
// (a message of another size, a block count out of range, a time-out) ends its session with the
// reason on the state row, never with a box that would stall an unattended server.
#include "netbios/server.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "netbios/file_blocks.h"
#include "netbios/messages.h"
#include "netbios/ncb.h"
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "panes/quit.h"
#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::netbios {

namespace {

using config::ColorSlot;
using panes::Session;

// The state texts of the requests, indexed by request code (28 characters each); none for 6.
constexpr const char* kStateTexts[kRequestCodes] = {
    "Client Logging On           ", "Getting Current Path        ", "Read Directory Information  ",
    "Get Volume Information      ", "Copying File                ", "Receiving File              ",
    nullptr,                        "Net Query Path Information  ",
};
constexpr const char* kWaitingText = "Waiting for Client Logon    ";

// Why a session ended before its client hung up, shown beside the state text.
constexpr const char* kReasonWrongSize = "Wrong message size";
constexpr const char* kReasonMalformed = "Malformed message";
constexpr const char* kReasonNoLogon = "No logon in time";
constexpr const char* kReasonBeforeLogon = "Request before logon";
constexpr const char* kReasonRefused = "Logon refused";
constexpr const char* kReasonStalled = "Client stalled";
constexpr const char* kReasonBrokenTransfer = "Transfer broken off";
constexpr const char* kReasonFailed = "Receive failed";

// The receive time-out of one slice of the wait for a request (units of 500 ms).
constexpr uint8_t kRequestSlice = 1;
// Inside the window: the session name, the key that ends, the drives served, and the state
// of the session with the reason of its last end.
constexpr layout::Box kWindow = layout::kServerWindow;
constexpr int kNameRow = kWindow.top + 1, kKeyRow = kWindow.top + 2, kDrivesRow = kWindow.top + 3;
constexpr int kTextCol = kWindow.left + 2, kNameCol = kTextCol + 22, kKeyCol = kTextCol + 4;
constexpr int kStateRow = kWindow.top + 4, kStateCol = kTextCol;
constexpr int kReasonCol = 41, kReasonWidth = 28;
// The attribute bits a file sent to the server may be given.
constexpr uint8_t kCatchAttrMask = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem |
                                   platform::kAttrArchive | platform::kAttrShareable;

// The NCB's receive time-out (units of 500 ms, 1 to 255) that covers ms.
uint8_t timeout_units(int64_t ms) {
    int64_t units = (ms + 499) / 500;
    return static_cast<uint8_t>(units < 1 ? 1 : units > 255 ? 255 : units);
}

bool silent_end(int rc) { return rc == kNrcSessionAborted || rc == kNrcSessionClosed || rc == kNrcTimeOut; }

std::string trim_blanks(std::string_view text) {
    size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

class Server {
public:
    // A wait of the transport ends at a key, a break or a signal, so that they are seen at once.
    Server(Session& s, platform::NbtTransport& net, const ServerSettings& cfg) : s_(s), net_(net), cfg_(cfg) {
        net_.set_wake(platform::console_wake(s_.ui.console));
        s_.server_device_note = [this](const std::string& text) {
            if (reason_.empty()) reason_ = text;  // still shown once the session is over
            show_reason(text);
            s_.ui.console.update();
        };
    }
    // A server that goes away in any way (an end of the program included) leaves no session, no
    // pending listen and no name behind.
    ~Server() {
        if (in_session_) hang_up_session(net_, data_ncb_, session_);
        if (listening_) cancel_ncb(net_, listen_ncb_);
        if (name_added_) delete_name(net_, cfg_.server_name);
        if (window_open_) s_.ui.windows.close_window();
        net_.set_wake({});
        s_.server_device_note = nullptr;
    }

    int run();

private:
    void open_window();
    void show_state(const char* text);
    void show_reason(const std::string& reason);
    void ask_end();
    // Takes what woke a receive: a break or a signal (the quit question or the end), and the keys,
    // of which Esc asks to end the server while a request is awaited.
    void take_wake();
    void serve_session(uint8_t session);
    // The next request word: 0, the return code, kWrongSize, or 05h once the logon time is over.
    int wait_for_request(SessionLink& link, Message<kRequestSize>& word);
    // One request; false when the session is to end (reason_ then says why, when it is not the
    // client's own hang-up).
    bool serve_request(SessionLink& link);
    // Receives the message a request carries; false (with reason_ set) when the session ends.
    bool receive_part(SessionLink& link, void* buffer, size_t size, const char* what);
    void send_listing(SessionLink& link, const std::string& path_text);
    void send_volume(SessionLink& link);
    void send_file(SessionLink& link, const std::string& path_text);
    bool catch_file(SessionLink& link, const CatchHeader& header);
    bool answer_logon(SessionLink& link, const LogonRecord& record);
    bool served(const std::string& path) const { return s_.fs.drive_valid(path[0] - 'A' + 1); }
    std::string served_drives() const;

    Session& s_;
    platform::NbtTransport& net_;
    const ServerSettings& cfg_;
    NCB listen_ncb_{}, data_ncb_{};
    uint8_t session_ = 0;
    bool in_session_ = false, listening_ = false, name_added_ = false, window_open_ = false;
    bool awaiting_request_ = false;
    bool logged_on_ = false;
    int64_t logon_deadline_ = 0;
    std::string reason_;
    std::string listed_;  // the directory this session last listed or asked for
};

std::string Server::served_drives() const {
    std::string out;
    for (char letter : s_.fs.drive_letters()) {
        if (!out.empty()) out += ' ';
        out += letter;
        out += ':';
    }
    return out;
}

void Server::open_window() {
    toolkit::Ui& ui = s_.ui;
    const auto& c = ui.colors;
    ui.windows.open_window("NetBios Server Session", c[ColorSlot::windo_title], kWindow.top, kWindow.left,
                           kWindow.bottom, kWindow.right, c[ColorSlot::windo_border_for],
                           c[ColorSlot::windo_border_bck], c[ColorSlot::windo_background]);
    window_open_ = true;
    int of = c[ColorSlot::windo_oldinfo_for], ob = c[ColorSlot::windo_oldinfo_bck];
    ui.screen.put_text("Server Session Name = ", kNameRow, kTextCol, of, ob);
    ui.screen.put_text("Hit       to quit Server session.", kKeyRow, kTextCol, of, ob);
    ui.screen.put_text(cfg_.session_name, kNameRow, kNameCol, c[ColorSlot::windo_newinfo_for],
                       c[ColorSlot::windo_newinfo_bck]);
    ui.screen.put_text("<Esc>", kKeyRow, kKeyCol, c[ColorSlot::windo_heading_for], c[ColorSlot::windo_heading_bck]);
    // What the network is given, and that anyone may log on without a password.
    std::string drives = "Drives served = " + served_drives();
    if (cfg_.password.empty()) drives += "   (no password)";
    ui.screen.put_text(drives.substr(0, 57), kDrivesRow, kTextCol, of, ob);
}

void Server::show_state(const char* text) {
    const auto& c = s_.ui.colors;
    s_.ui.screen.put_text(text, kStateRow, kStateCol, c[ColorSlot::error_for], c[ColorSlot::error_bck]);
    s_.ui.console.update();
}

void Server::show_reason(const std::string& reason) {
    const auto& c = s_.ui.colors;
    std::string shown = reason.substr(0, kReasonWidth);
    shown.resize(kReasonWidth, ' ');
    s_.ui.screen.put_text(shown, kStateRow, kReasonCol, c[ColorSlot::windo_oldinfo_for],
                          c[ColorSlot::windo_oldinfo_bck]);
}

void Server::ask_end() {
    int answer = toolkit::message_box(s_.ui, "NetBios End Server", "Do you wish to end this NetBios Session?", 4);
    if (answer != toolkit::kBoxYes) return;
    if (listening_) {
        cancel_ncb(net_, listen_ncb_);
        listening_ = false;
    }
    delete_name(net_, cfg_.server_name);
    name_added_ = false;
    panes::end_program(s_, 0);
}

void Server::take_wake() {
    s_.ui.check_break();
    while (s_.ui.poll_input(0)) {
        int key = s_.ui.read_key();
        if (key == keys::Esc && awaiting_request_) ask_end();
    }
}

int Server::run() {
    toolkit::Ui& ui = s_.ui;
    if (!cfg_.drives_given) {
        toolkit::message_box(ui, "Session Error", kWholeHostRefusal, 0);
        return 0;
    }
    int rc = add_name(net_, cfg_.server_name);
    if (rc != kNrcOk) {
        std::string text = "Could not add session name [" + cfg_.session_name + "].\r\r" + net_error_text(rc);
        toolkit::message_box(ui, "Session Error", text, 0);
        return 0;
    }
    name_added_ = true;
    open_window();
    while (s_.netbios_server) {
        show_state(kWaitingText);
        listen_session(net_, listen_ncb_, cfg_.client_name, cfg_.server_name);
        listening_ = listen_ncb_.cmd_cplt == kNrcPending;
        while (!poll_ncb(net_, listen_ncb_)) {
            if (!ui.poll_input(cfg_.listen_poll_ms)) continue;
            if (ui.read_key() == keys::Esc) ask_end();
        }
        listening_ = false;
        if (listen_ncb_.retcode != kNrcOk) {
            std::string text = "Could not create server session [" + cfg_.server_name + "] [" + cfg_.client_name +
                               "].\r\r" + net_error_text(listen_ncb_.retcode);
            toolkit::message_box(ui, "Session Error", text, 0);
            return 0;
        }
        serve_session(listen_ncb_.lsn);
    }
    return 1;
}

void Server::serve_session(uint8_t session) {
    session_ = session;
    in_session_ = true;
    logged_on_ = false;
    reason_.clear();
    listed_ = s_.pane1.path;
    logon_deadline_ = s_.ui.system_clock.monotonic_ms() + cfg_.logon_time_ms;
    SessionLink link{net_, data_ncb_, session_, 0};
    link.woken = [this] { take_wake(); };
    while (serve_request(link)) {
    }
    hang_up_session(net_, data_ncb_, session_);
    in_session_ = false;
    show_reason(reason_);
    if (reason_ == kReasonRefused) std::this_thread::sleep_for(std::chrono::milliseconds(cfg_.refused_logon_pause_ms));
}

bool Server::receive_part(SessionLink& link, void* buffer, size_t size, const char* what) {
    link.receive_timeout = kStallTimeout;
    if (!logged_on_) {
        // The logon itself has only what is left of the logon time.
        int64_t left = logon_deadline_ - s_.ui.system_clock.monotonic_ms();
        link.receive_timeout = std::min(kStallTimeout, timeout_units(left));
    }
    int rc = receive_exact(link, buffer, size);
    if (rc == kNrcOk) return true;
    s_.ui.check_break();  // a request to end that broke the wait off
    if (rc == kWrongSize) {
        reason_ = kReasonWrongSize;
    } else if (rc == kNrcTimeOut) {
        reason_ = logged_on_ ? kReasonStalled : kReasonNoLogon;
    } else if (!silent_end(rc)) {
        reason_ = kReasonFailed;
        std::string text = std::string("Could not Receive NetBios ") + what + " - Code [" + std::to_string(rc) +
                           "].\r\r" + net_error_text(rc);
        toolkit::message_box(s_.ui, "NetBios Receive Message Error", text, 0);
    }
    return false;
}

int Server::wait_for_request(SessionLink& link, Message<kRequestSize>& word) {
    // In short slices, with a look at the keyboard (Esc, Ctrl-C) and at a request to end between
    // them; a receive that times out leaves the session as it was. Before the logon the wait
    // has the rest of the logon time; after it the client may think as long as it likes.
    link.receive_timeout = kRequestSlice;
    for (;;) {
        if (!logged_on_ && logon_deadline_ - s_.ui.system_clock.monotonic_ms() <= 0) return kNrcTimeOut;
        awaiting_request_ = true;
        int rc = receive_exact(link, word.data(), word.size());
        awaiting_request_ = false;
        if (rc != kNrcTimeOut) return rc;
        if (s_.ui.poll_input(0) && s_.ui.read_key() == keys::Esc) ask_end();
    }
}

bool Server::serve_request(SessionLink& link) {
    Message<kRequestSize> word{};
    int rc = wait_for_request(link, word);
    if (rc != kNrcOk) {
        s_.ui.check_break();
        if (rc == kWrongSize) {
            reason_ = kReasonWrongSize;
        } else if (rc == kNrcTimeOut) {
            reason_ = kReasonNoLogon;
        } else if (!silent_end(rc)) {
            reason_ = kReasonFailed;
            toolkit::message_box(s_.ui, "NetBios Receive Message Error",
                                 std::string("Could not Receive NetBios Message.\r\r") + net_error_text(rc), 0);
        }
        return false;
    }
    uint16_t code = *decode_request(word);
    if (!logged_on_ && code != kRequestLogon) {
        reason_ = kReasonBeforeLogon;
        return false;
    }
    if (code < kRequestCodes && kStateTexts[code]) show_state(kStateTexts[code]);
    bool go_on = true;
    switch (code) {
    case kRequestLogon: {
        Message<kLogonSize> m;
        if (!receive_part(link, m.data(), m.size(), "Logon")) return false;
        auto record = decode_logon(m);
        if (!record) {
            reason_ = kReasonMalformed;
            return false;
        }
        go_on = answer_logon(link, *record);
        break;
    }
    case kRequestCurrentPath:
        if (auto m = encode_path(listed_)) send_exact(link, m->data(), m->size());
        break;
    case kRequestReadDirectory: {
        Message<kPathSize> m;
        if (!receive_part(link, m.data(), m.size(), "Directory")) return false;
        send_listing(link, decode_path(m).value_or(std::string()));
        break;
    }
    case kRequestVolume:
        send_volume(link);
        break;
    case kRequestCopyFile: {
        Message<kPathSize> m;
        if (!receive_part(link, m.data(), m.size(), "CopyFile")) return false;
        send_file(link, decode_path(m).value_or(std::string()));
        break;
    }
    case kRequestCatchFile: {
        Message<kCatchSize> m;
        if (!receive_part(link, m.data(), m.size(), "CatchFile")) return false;
        // A header whose path has no terminator is still a header: its blocks are read and dropped.
        CatchHeader header = decode_catch(m).value_or(CatchHeader{});
        go_on = catch_file(link, header);
        break;
    }
    case kRequestDriveList:
        if (s_.flavour.serves_drive_list()) {
            if (auto list = encode_drive_list(s_.fs.drive_letters())) send_exact(link, list->data(), list->size());
        }
        break;
    case kRequestDrivePath: {
        Message<kDriveSize> m;
        if (!receive_part(link, m.data(), m.size(), "Drive")) return false;
        auto drive = decode_drive(m);
        if (!drive) {
            reason_ = kReasonMalformed;
            return false;
        }
        // A drive that is not served answers as its root would, and shows nothing of the host.
        std::string path = s_.fs.drive_valid(*drive) ? s_.fs.drive_path(*drive)
                                                     : std::string{static_cast<char>('A' + *drive - 1), ':', '\\'};
        listed_ = path;
        if (auto out = encode_path(path)) send_exact(link, out->data(), out->size());
        break;
    }
    default:
        break;
    }
    if (go_on && logged_on_) show_state(kWaitingText);
    return go_on;
}

bool Server::answer_logon(SessionLink& link, const LogonRecord& record) {
    uint16_t answer = kLogonAccepted;
    if (trim_blanks(record.password) != trim_blanks(cfg_.password)) answer = kLogonBadPassword;
    if (record.version1 != kVersion1 || record.version2 != kVersion2) answer = kLogonBadVersion;
    auto m = encode_logon_answer(answer);
    send_exact(link, m.data(), m.size());
    if (answer != kLogonAccepted) {
        reason_ = kReasonRefused;
        return false;
    }
    logged_on_ = true;
    show_reason("");
    return true;
}

void Server::send_listing(SessionLink& link, const std::string& path_text) {
    auto path = check_peer_path(path_text);
    if (!path || !served(*path)) {
        auto end = encode_find_end();
        send_exact(link, end.data(), end.size());
        return;
    }
    bool ended = false, found_any = false;
    s_.serve_search_step = [&](int status, const platform::FindData& d) {
        if (ended) return;
        if (status >= 0) {
            found_any = true;
            FindRecord r;
            r.status = kFindEntry;
            r.entry = d;
            if (auto m = encode_find(r)) send_exact(link, m->data(), m->size());
            return;
        }
        ended = true;
        auto end = encode_find_end();
        send_exact(link, end.data(), end.size());
    };
    try {
        panes::read_directory(s_, *path);
    } catch (...) {
        s_.serve_search_step = nullptr;
        throw;
    }
    s_.serve_search_step = nullptr;
    // The pane stops taking entries at its limit: the listing still ends with its end record.
    if (!ended) {
        auto end = encode_find_end();
        send_exact(link, end.data(), end.size());
    }
    if (found_any || path->size() == 3) listed_ = *path;
}

void Server::send_volume(SessionLink& link) {
    VolumeRecord r;
    platform::VolumeInfo v;
    if (served(listed_) && s_.fs.volume_info(listed_, v) == platform::DosResult::ok) {
        auto cap = [](uint64_t x) { return x > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(x); };
        r.drive = static_cast<uint16_t>(listed_[0] - 'A' + 1);
        r.bytes_per_cluster = cap(v.bytes_per_cluster);
        r.total_bytes = cap(v.total_bytes());
        r.total_clusters = cap(v.total_clusters);
    }
    auto m = encode_volume(r);
    send_exact(link, m.data(), m.size());
}

void Server::send_file(SessionLink& link, const std::string& path_text) {
    auto path = check_peer_file(path_text);
    if (!path || !served(*path)) {
        auto block = std::make_unique<BlockBuffer>();
        set_block_count(*block, kBlockOpenFailed);
        send_exact(link, block->data(), kBlockSize);
        return;
    }
    const auto& c = s_.ui.colors;
    s_.ui.screen.put_text(*path + std::string(12, ' '), kStateRow, kStateCol, c[ColorSlot::error_for],
                          c[ColorSlot::error_bck]);
    s_.ui.console.update();
    send_file_blocks(link, s_.fs, *path);
    show_reason("");
}

bool Server::catch_file(SessionLink& link, const CatchHeader& header) {
    link.receive_timeout = kStallTimeout;
    auto path = check_peer_file(header.path);
    int result;
    if (!path || !served(*path)) {
        result = discard_file_blocks(link);
    } else {
        std::string directory = panes::cut_last_component(*path);
        const auto& c = s_.ui.colors;
        s_.ui.screen.put_text(*path + std::string(12, ' '), kStateRow, kStateCol, c[ColorSlot::error_for],
                              c[ColorSlot::error_bck]);
        s_.ui.console.update();
        if (panes::ensure_output_directory(s_, directory, false) != 0) {
            result = discard_file_blocks(link);
        } else {
            ReceiveStamp stamp;
            stamp.date = header.date;
            stamp.time = header.time;
            stamp.attr = static_cast<uint8_t>(header.attr & kCatchAttrMask);
            result = receive_file_blocks(link, s_.fs, *path, stamp);
        }
        show_reason("");
    }
    if (result == kReceiveBroken) {
        s_.ui.check_break();
        reason_ = kReasonBrokenTransfer;
        return false;
    }
    return true;
}

// Back to the file manager: pane 1 shows its own directory again (the listings read others into
// it) under the labels of a local session.
void leave_server_mode(Session& s) {
    s.netbios_session = false;
    s.netbios_server = false;
    s.serve_search_step = nullptr;
    s.active_pane = &s.pane1;
    panes::draw_main_screen(s);
    panes::draw_header(s);
    panes::read_directory(s, s.pane1.path);
    if (s.pane2.path == s.pane1.path) panes::copy_pane1_to_pane2(s);
    panes::draw_list(s);
}

}  // namespace

int run_server(Session& s, platform::NbtTransport& net, const ServerSettings& settings) {
    int result;
    {
        Server server(s, net, settings);
        result = server.run();
    }
    leave_server_mode(s);
    return result;
}

}  // namespace kelpo::netbios
