// The copy step over a NetBIOS client session: the server's side of a path stays its DOS path,
// the local side is the entry's host name in the local pane's directory.
#include "actions/later_passes.h"
#include "actions/passes.h"

namespace kelpo::actions {

int netbios_copy_file(MarkProcessor& mp, const panes::FileEntry& entry, const panes::Pane& source,
                      const panes::Pane& destination, CopyDirection direction) {
    panes::Session& s = mp.s;
    constexpr int kNoSession = 5;  // nothing could be read from the server
    if (!s.remote_copy_file) return kNoSession;
    bool from_server = direction == CopyDirection::path1_to_path2;
    const panes::Pane& server = from_server ? source : destination;
    const panes::Pane& local = from_server ? destination : source;
    std::string server_path = entry_path(server.path, entry.name);
    uint8_t attr = static_cast<uint8_t>(entry.attr & ~platform::kAttrDirectory);
    // Keeps the screen up to date before a transfer that may take a while.
    s.ui.check_break();
    // The session's hook counts the direction as 0 from the server, 1 to it.
    return s.remote_copy_file(from_server ? 0 : 1, server_path, entry_name(local.path, entry), attr, entry.date,
                              entry.time);
}

}  // namespace kelpo::actions
