// The client of a NetBIOS session: the logon with its boxes, and the requests that make pane 1
// the server's pane (listings, drive changes, volume figures) and copy files both ways. A
// session that breaks is hung up at once and said in one box; the panes go back to local at the
// next settle().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "netbios/file_blocks.h"
#include "netbios/messages.h"
#include "netbios/ncb.h"
#include "panes/session.h"
#include "platform/nbt/nbt.h"

namespace kelpo::netbios {

struct ClientSettings {
    std::string session_name;
    std::string server_name;  // "SRV-" + session name
    std::string client_name;  // "RCV-" + session name
    std::string password;     // never shown
    uint8_t answer_timeout = kStallTimeout;  // a server that does not answer this long is gone
    uint8_t drive_list_timeout = 6;          // 3 s: a server that keeps no drive list says nothing
    // The entries of one listing kept at most; the records past them are read and dropped up to
    // the end record, and a listing that goes on past kListingDropLimit ends the session.
    size_t listing_keep = 16384;
};
inline constexpr size_t kListingDropLimit = 1u << 20;

// The box of a session that broke after the logon.
inline constexpr const char* kBrokenTitle = "NetBios Session Error";
inline constexpr const char* kBrokenText = "The NetBios session has ended.\r\r";

class Client {
public:
    Client(panes::Session& s, platform::NbtTransport& net) : s_(s), net_(net) {}
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    // Hangs up and releases the client name when the session is still open.
    ~Client();

    // run_client_logon: 1 logged on (pane 1 shows the server's directory), 0 otherwise (the
    // boxes said why; NetBIOS mode is cleared).
    int logon(const ClientSettings& settings);
    // Hangs up and releases the name; the panes are left as they are.
    void hang_up();
    bool open() const { return open_; }
    bool broken() const { return broken_; }

    // The server's search, as the panes and the tree read it: the pattern may end with a file
    // mask (the listing is asked for its directory). 0 with an entry, -1 at the end or failure.
    int find_first(const std::string& pattern, platform::FindData& out);
    int find_next(platform::FindData& out);
    // Requests 7 and 3: the server's current directory of a drive and its figures; 0 or -1.
    int change_drive(int drive, std::string& path, platform::VolumeInfo& figures);
    // Request 6: the server's drive letters, or nullopt when it gave none in time.
    std::optional<std::string> drive_list();
    // Direction 0: request 4, the server's file into local, given date and time. Direction 1:
    // request 5, local to the server's file with attr, date and time. The copy result code.
    int copy_file(int direction, const std::string& server_path, const platform::EntryName& local, uint8_t attr,
                  uint16_t date, uint16_t time);

    // After a session that broke: NetBIOS mode ends and pane 1 shows the local current directory
    // again. Nothing while the session is open or was ended otherwise.
    void settle();

private:
    // Reads what is left of a listing that was not read to its end.
    bool finish_listing();
    bool request(uint16_t code);
    // The request word and the message that goes with it: false once the session has broken.
    bool request(uint16_t code, const uint8_t* data, size_t size);
    // The session failed (rc the return code): hung up, one box.
    void fail(int rc);
    void release();
    // What a file's transfer does between its blocks: the break check, now and then.
    std::function<void()> break_check();
    static constexpr int64_t kBreakCheckMs = 20;
    SessionLink link() {
        SessionLink l{net_, data_ncb_, session_, settings_.answer_timeout};
        l.late = &late_drive_lists_;
        l.late_size = kDriveListSize;
        return l;
    }

    panes::Session& s_;
    platform::NbtTransport& net_;
    ClientSettings settings_;
    NCB session_ncb_{}, data_ncb_{};
    uint8_t session_ = 0;
    bool open_ = false, name_added_ = false, broken_ = false;
    bool listing_ = false;  // a listing's records are still coming
    size_t listed_ = 0;     // records of the running listing
    // Drive lists asked for and not yet come: a server may answer after the client stopped
    // waiting, and that answer must not be taken for the next request's.
    size_t late_drive_lists_ = 0;
};

// Back to local: NetBIOS mode and the server flag cleared, pane 1 on the current local drive's
// current directory with its figures, read and drawn with the whole main screen.
void return_panes_to_local(panes::Session& s);

}  // namespace kelpo::netbios
