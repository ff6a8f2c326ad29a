// F10 as a list of the drives that exist: nothing is asked of a drive before it is chosen, since
// only drives that are there are listed. The server pane of a client lists the server's drives,
// or asks for a letter when the server gives no list.
#include "panes/drives.h"
#include "toolkit/keys.h"

namespace kelpo::panes {

namespace {

constexpr int kListId = 9;
constexpr int kTop = 5, kLeft = 30, kWidth = 22, kMaxHeight = 17;

std::string list_title(const Session& s) {
    if (!s.netbios_session) return "Drives";
    return s.pane1_active() ? "Server Drives" : "Client Drives";
}

// The letters to offer, A to Z in order.
std::string drive_letters(Session& s) {
    if (s.client_session() && s.pane1_active()) {
        std::optional<std::string> remote = s.remote_drive_list ? s.remote_drive_list() : std::nullopt;
        std::string letters;
        for (char c : remote.value_or(std::string()))
            if (c >= 'A' && c <= 'Z' && letters.find(c) == std::string::npos) letters += c;
        return letters;
    }
    return s.fs.drive_letters();
}

}  // namespace

int choose_listed_drive(Session& s) {
    std::string letters = drive_letters(s);
    // Only a server can list no drives: one that does not keep the list (a DOS-flavoured copy
    // does not answer for it) or answered nothing. Its drive is asked for by letter instead.
    if (letters.empty()) return ask_drive_letter(s);
    toolkit::ListWindows& lists = s.ui.lists;
    int height = std::min(static_cast<int>(letters.size()) + 1, kMaxHeight);
    if (lists.list_create(kListId, kTop, kLeft, height, kWidth, 1, true) < 0) return 0;
    for (char c : letters) lists.list_add(kListId, std::string(1, c) + ": - Drive");
    lists.list_show(kListId, list_title(s));
    lists.list_run(kListId);
    std::string chosen;
    int index = lists.list_next_checked(kListId, 0, chosen);
    lists.list_destroy(kListId);
    return index >= 0 && !chosen.empty() ? chosen[0] - 'A' + 1 : 0;
}

}  // namespace kelpo::panes
