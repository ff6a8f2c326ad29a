// The client of a session; see client.h.
#include "netbios/client.h"

#include <memory>

#include "netbios/messages.h"
#include "panes/directory.h"
#include "panes/drives.h"
#include "panes/main_screen.h"
#include "panes/pane_display.h"
#include "platform/ascii.h"
#include "toolkit/text.h"

namespace kelpo::netbios {

namespace {

// The copy result codes of a transfer (the copy pass shows their texts).
constexpr int kCopyInput = 1;    // the sender could not open its file
constexpr int kCopyOutput = 2;   // the target could not be made or written
constexpr int kCopyWrite = 3;    // the session broke while the file went out
constexpr int kCopyRead = 5;     // the file could not be read, or the session broke while it came
// Shares its value with the block receiver's result, so a change there also changes this copy
// result code.
constexpr int kCopySenderFailed = kReceiveSenderFailed;

// The directory of a search pattern: a last component with a wildcard is the file mask.
std::string listing_directory(const std::string& pattern) {
    // The search starts at the last backslash, so only a wildcard in the last component is cut:
    // "C:\DOS\*.TXT" gives "C:\DOS", while "C:\DOS" stays whole.
    std::string p = toolkit::trim_right(pattern);
    size_t slash = p.find_last_of('\\');
    if (slash != std::string::npos && p.find_first_of("*?", slash) != std::string::npos) {
        p.erase(slash);
        // "C:\*.*" is cut to "C:", which in DOS means the drive's current directory, so the
        // backslash is put back to name the root.
        if (!p.empty() && p.back() == ':') p += '\\';
    }
    return p;
}

// A path the server may give for a pane: a drive, a colon, a backslash and valid DOS names.
bool pane_path(const std::string& p) { return p.size() <= platform::kMaxDosPath && check_peer_path(p); }

// A name of a listing that may become a local file's or directory's name: a valid DOS name (or
// the "." and ".." of a directory), never one that would reach out of the directory.
bool usable_name(const std::string& name) {
    // The name is checked as part of a full path because check_peer_path takes whole paths. An
    // empty name is refused first, since it would leave just the root "C:\".
    return name == "." || name == ".." || (!name.empty() && check_peer_path("C:\\" + name));
}

}  // namespace

Client::~Client() { release(); }

// Undoes only what the flags say was done, so it can be called again or after a logon that got
// halfway. The session is hung up before its name is deleted. broken_ is left alone for fail() and
// hang_up() to decide.
void Client::release() {
    if (open_) hang_up_session(net_, session_ncb_, session_);
    if (name_added_) delete_name(net_, settings_.client_name);
    open_ = name_added_ = listing_ = false;
}

void Client::hang_up() {
    release();
    broken_ = false;
}

void Client::fail(int rc) {
    // Remembered before release() clears open_. A failure on a session already closed then shows
    // no second box and does not set broken_ again.
    bool was_open = open_;
    release();
    if (!was_open) return;
    broken_ = true;
    toolkit::message_box(s_.ui, kBrokenTitle, std::string(kBrokenText) + net_error_text(rc), 0);
}

bool Client::request(uint16_t code) {
    // The rest of a running listing must be read first, or its records would be taken for the
    // answer to this request.
    if (!open_ || !finish_listing()) return false;
    auto word = encode_request(code);
    SessionLink l = link();
    int rc = send_exact(l, word.data(), word.size());
    if (rc != kNrcOk) fail(rc);
    // fail() closes the session, so open_ also tells whether the send worked.
    return open_;
}

bool Client::request(uint16_t code, const uint8_t* data, size_t size) {
    // The request word and its data go out as two separate messages, in this order.
    if (!request(code)) return false;
    SessionLink l = link();
    int rc = send_exact(l, data, size);
    if (rc != kNrcOk) fail(rc);
    return open_;
}

// The steps depend on each other: add the name, call the server, send the logon word and the
// password record, read the answer, then ask for the path and the volume. Pane 1 is not touched
// until a valid path has come. Failures before the volume step need no pane reset.
int Client::logon(const ClientSettings& settings) {
    settings_ = settings;
    broken_ = false;
    // Answers owed by an earlier session cannot arrive on a new one.
    late_drive_lists_ = 0;
    toolkit::Ui& ui = s_.ui;
    auto box = [&](const char* title, const std::string& text) { toolkit::message_box(ui, title, text, 0); };
    // Returns 0 so that each failing step can end the logon with one return statement.
    auto give_up = [&] {
        release();
        s_.netbios_session = false;
        return 0;
    };
    int rc = add_name(net_, settings_.client_name);
    if (rc != kNrcOk) {
        box("Session Error", "Could not add session name [" + settings_.session_name + "].\r\r" + net_error_text(rc));
        s_.netbios_session = false;
        return 0;
    }
    name_added_ = true;
    rc = call_session(net_, session_ncb_, settings_.server_name, settings_.client_name, session_);
    if (rc != kNrcOk) {
        box("Session Error", "Could not create server session [" + settings_.server_name + "] [" +
                                 settings_.client_name + "].\r\r" + net_error_text(rc));
        return give_up();
    }
    // From here on release() has a session to hang up as well as a name to delete.
    open_ = true;
    SessionLink l = link();
    auto word = encode_request(kRequestLogon);
    if ((rc = send_exact(l, word.data(), word.size())) != kNrcOk) {
        box("Logon Error", std::string("Could not send Logon.\r\r") + net_error_text(rc));
        return give_up();
    }
    LogonRecord record;
    record.password = settings_.password.substr(0, kPasswordField - 1);
    auto m = encode_logon(record);
    // When the record cannot be encoded, nothing is sent and rc still holds the success of the
    // send before. The box therefore takes kNrcBufferLength instead of rc.
    if (!m || (rc = send_exact(l, m->data(), m->size())) != kNrcOk) {
        box("Logon Error", std::string("Could not send Password.\r\r") + net_error_text(m ? rc : kNrcBufferLength));
        return give_up();
    }
    Message<kLogonAnswerSize> answer{};
    if ((rc = receive_exact(l, answer.data(), answer.size())) != kNrcOk) {
        // kWrongSize is receive_exact's own result and not a NetBIOS return code, so it is turned
        // into kNrcIncomplete before the text is looked up.
        box("Logon Error", std::string("Could not send Logon.\r\r") + net_error_text(rc == kWrongSize ? kNrcIncomplete : rc));
        return give_up();
    }
    uint16_t a = decode_logon_answer(answer).value_or(0xFFFF);
    if (a != kLogonAccepted) {
        const char* why = a == kLogonBadPassword  ? "Invalid Password"
                          : a == kLogonBadVersion ? "Incompatible versions"
                                                  : "Unknown logon error";
        box("Client Logon", std::string("Client Not Logged on.\r\r") + why + ", Session terminated!");
        return give_up();
    }

    // The server's directory becomes pane 1's, with a statistics record of its own.
    Message<kPathSize> path_message{};
    std::optional<std::string> path;
    // Sent without request(), whose fail() would show the broken-session box on top of the one
    // below.
    if (send_exact(l, encode_request(kRequestCurrentPath).data(), kRequestSize) == kNrcOk &&
        receive_exact(l, path_message.data(), path_message.size()) == kNrcOk)
        path = decode_path(path_message);
    if (!path || !pane_path(*path)) {
        box("Client Logon", "Could not get Server Pathing information.\r\r Session terminated!");
        return give_up();
    }
    // When both panes share one record, pane 2 gets its own copy first. Otherwise clearing stats1
    // below could wipe the figures pane 2 shows.
    if (s_.pane1.stats == s_.pane2.stats) {
        s_.stats2 = *s_.pane2.stats;
        s_.pane2.stats = &s_.stats2;
    }
    s_.pane1.stats = &s_.stats1;
    s_.stats1.clear();
    s_.active_pane = &s_.pane1;
    s_.pane1.path = *path;
    // Drives count from 1 for A, so "C:\DOS" gives 'C' - 'A' + 1 = 3. The volume answer replaces
    // this number later.
    s_.pane1.drive = (*path)[0] - 'A' + 1;
    panes::read_directory(s_, *path);
    panes::reset_cursor(s_);

    Message<kVolumeSize> volume_message{};
    std::optional<VolumeRecord> volume;
    // The session may have broken while the directory was read, and then there is nobody left to
    // ask.
    if (open_ && request(kRequestVolume)) {

        if (receive_exact(l, volume_message.data(), volume_message.size()) == kNrcOk)
            volume = decode_volume(volume_message);
    }
    if (!volume || volume->drive == 0) {
        box("Client Logon", "Could not get Server Volume information.\r\r Session terminated!");
        // The panes go back to local right here, so settle() must not do it a second time.
        broken_ = false;
        return_panes_to_local(s_);
        return give_up();
    }
    s_.pane1.drive = volume->drive;
    s_.disk_figures = {volume->bytes_per_cluster, volume->total_clusters, 0};
    s_.pane1.disk_total = volume->total_bytes;
    panes::draw_main_screen(s_);
    panes::draw_both_panes(s_, &s_.pane1);
    return 1;
}

// Returns at once when no listing is running. Otherwise it reads and drops records until one has a
// status other than kFindEntry, which is the end record and is consumed too.
bool Client::finish_listing() {
    Message<kFindSize> record{};
    while (listing_ && open_) {
        SessionLink l = link();
        int rc = receive_exact(l, record.data(), record.size());
        auto r = rc == kNrcOk ? decode_find(record) : std::nullopt;
        // listed_ goes on from what find_next() already read. With a limit of 1048576, record
        // 1048577 ends the session even if it is the end record.
        if (!r || ++listed_ > kListingDropLimit) {
            // An rc of kNrcOk here means the record could not be decoded or the limit was passed;
            // both are reported as incomplete.
            fail(rc == kNrcOk ? kNrcIncomplete : rc == kWrongSize ? kNrcIncomplete : rc);
            return false;
        }
        if (r->status != kFindEntry) listing_ = false;
    }
    return open_;
}

int Client::find_first(const std::string& pattern, platform::FindData& out) {
    auto m = encode_path(listing_directory(pattern));
    if (!m || !request(kRequestReadDirectory, m->data(), m->size())) return -1;
    // Set only after request(), which first drains any earlier listing with these same two
    // members. Set sooner, it would make that drain wait for records not yet asked for.
    listing_ = true;
    listed_ = 0;
    return find_next(out);
}

int Client::find_next(platform::FindData& out) {
    Message<kFindSize> record{};
    for (;;) {
        if (!listing_ || !open_) return -1;
        // Dropped names count as well, since listed_ counts records read and not entries returned.
        // The caller sees an ordinary end of the listing, and the session is free for the next
        // request.
        if (listed_ >= settings_.listing_keep) {
            finish_listing();
            return -1;
        }
        SessionLink l = link();
        int rc = receive_exact(l, record.data(), record.size());
        auto r = rc == kNrcOk ? decode_find(record) : std::nullopt;
        if (!r) {
            fail(rc == kNrcOk || rc == kWrongSize ? kNrcIncomplete : rc);
            return -1;
        }
        ++listed_;
        if (r->status != kFindEntry) {
            listing_ = false;
            return -1;
        }
        if (!usable_name(r->entry.name)) continue;  // dropped, the listing goes on
        r->entry.name = platform::upper_ascii(r->entry.name);
        // out is written only when 0 is returned; at the end or on a failure it keeps its old
        // content.
        out = std::move(r->entry);
        return 0;
    }
}

// Asks for the path first and the figures second. path and figures are written only after both
// answers have come, so a failure leaves the caller's values as they were.
int Client::change_drive(int drive, std::string& path, platform::VolumeInfo& figures) {
    auto d = encode_drive(drive);
    if (!d || !request(kRequestDrivePath, d->data(), d->size())) return -1;
    SessionLink l = link();
    Message<kPathSize> m{};
    int rc = receive_exact(l, m.data(), m.size());
    if (rc != kNrcOk) {
        fail(rc == kWrongSize ? kNrcIncomplete : rc);
        return -1;
    }
    auto answer = decode_path(m);
    // A refused path does not end the session: its message was read whole, so the next request
    // starts in step.
    if (!answer || !pane_path(*answer)) return -1;
    if (!request(kRequestVolume)) return -1;

    Message<kVolumeSize> v{};
    rc = receive_exact(l, v.data(), v.size());
    if (rc != kNrcOk) {
        fail(rc == kWrongSize ? kNrcIncomplete : rc);
        return -1;
    }
    // A message of the right size that cannot be decoded gives the figures of a default record,
    // and the drive change still succeeds.
    auto volume = decode_volume(v).value_or(VolumeRecord{});
    path = *answer;
    figures = {volume.bytes_per_cluster, volume.total_clusters, 0};
    return 0;
}

std::optional<std::string> Client::drive_list() {
    if (!request(kRequestDriveList)) return std::nullopt;
    // Counted before the wait, so a timeout leaves the answer owed. If one request times out and a
    // second is answered, the count goes 1, 2, 1, and receive_exact() drops the list still owed
    // when it comes while a message of another size is awaited.
    ++late_drive_lists_;
    SessionLink l = link();
    l.receive_timeout = settings_.drive_list_timeout;
    Message<kDriveListSize> m{};
    int rc = receive_exact(l, m.data(), m.size());
    // A server that keeps no list says nothing: the session goes on, and an answer that comes
    // after all is dropped where another is awaited.
    if (rc == kNrcTimeOut) return std::nullopt;
    if (rc != kNrcOk) {
        fail(rc == kWrongSize ? kNrcIncomplete : rc);
        return std::nullopt;
    }
    --late_drive_lists_;  // this one or an earlier one: the same list
    return decode_drive_list(m);
}

int Client::copy_file(int direction, const std::string& server_path, const platform::EntryName& local, uint8_t attr,
                      uint16_t date, uint16_t time) {
    if (direction == 0) {
        auto m = encode_path(server_path);
        // Nothing has been sent yet, so the session stays open.
        if (!m) return kCopyInput;
        if (!request(kRequestCopyFile, m->data(), m->size())) return kCopyRead;
        SessionLink l = link();
        l.between_blocks = break_check();
        ReceiveStamp stamp;
        stamp.date = date;
        stamp.time = time;
        switch (receive_file_blocks(l, s_.fs, local, stamp)) {
            case kReceiveOk: return 0;
            // The receiver reads the blocks up to the sender's last one even when it cannot write,
            // so no stray block is left for the next request and the session goes on.
            case kReceiveCannotWrite: return kCopyOutput;
            case kReceiveSenderFailed: return kCopySenderFailed;
            // The block functions return results of their own, not NetBIOS codes, so the box is
            // given kNrcSessionAborted.
            default: fail(kNrcSessionAborted); return kCopyRead;
        }
    }
    CatchHeader header;
    header.attr = attr;
    header.date = date;
    header.time = time;
    header.path = server_path;
    auto m = encode_catch(header);
    // A header that cannot be encoded means the server cannot be told the target, hence the output
    // code.
    if (!m) return kCopyOutput;
    if (!request(kRequestCatchFile, m->data(), m->size())) return kCopyWrite;
    SessionLink l = link();
    l.between_blocks = break_check();
    switch (send_file_blocks(l, s_.fs, local)) {
        case kSendOk: return 0;
        // The server has been sent a kBlockOpenFailed block in place of data, so it is not left
        // waiting for a file.
        case kSendCannotOpen: return kCopyInput;
        case kSendReadFailed: return kCopyRead;
        default: fail(kNrcSessionAborted); return kCopyWrite;
    }
}

std::function<void()> Client::break_check() {
    // A look at the keyboard costs a system call: a few dozen a second keep Ctrl-C and the
    // screen alive without slowing the stream.
    return [this, next = int64_t{0}]() mutable {
        int64_t now = s_.ui.system_clock.monotonic_ms();
        if (now < next) return;
        next = now + kBreakCheckMs;
        s_.ui.check_break();
    };
}

void Client::settle() {
    if (!broken_) return;
    // Cleared first, so one broken session resets the panes once however often settle() is called.
    broken_ = false;
    return_panes_to_local(s_);
}

void return_panes_to_local(panes::Session& s) {
    // The flags go first so that every pane step below runs with NetBIOS mode off.
    s.netbios_session = false;
    s.netbios_server = false;
    int drive = s.fs.current_drive();
    s.active_pane = &s.pane1;
    s.pane1.drive = drive;
    s.pane1.path = s.fs.drive_path(drive);
    // disk_total is changed only when the query succeeds and has filled disk_figures.
    if (panes::query_disk(s, drive) == 0) s.pane1.disk_total = s.disk_figures.total_bytes();
    panes::draw_main_screen(s);
    panes::move_pane_to(s, s.pane1.path, true);
    // With both panes on one directory, pane 2 takes over pane 1's content and shares its
    // statistics record again, which is the sharing that logon() splits.
    if (s.pane2.path == s.pane1.path) {
        panes::copy_pane1_to_pane2(s);
        s.pane2.stats = s.pane1.stats;
    }
    panes::reset_cursor(s);
    panes::draw_both_panes(s, &s.pane1);
}

}  // namespace kelpo::netbios
