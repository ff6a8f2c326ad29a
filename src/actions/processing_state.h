// The state one F5 run shares between its passes, and the run itself: the session it works on,
// the printer of its print jobs and the password of its encrypt passes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "actions/encrypted_file.h"
#include "actions/squeezed_file.h"
#include "panes/session.h"
#include "platform/printer.h"
#include "tree/dir_tree.h"

namespace kelpo::actions {

// How a pass ended.
enum class PassResult {
    done,
    stopped,  // the user stopped the run at the keyboard interrupt
    quit,     // a prompt's Q answer ended the pass
};

// Which way the files of a copy pass go: from Path 1 to Path 2, or from Path 2 to Path 1.
enum class CopyDirection { path1_to_path2, path2_to_path1 };

// Whether the outputs of an encrypt or squeeze pass take the entry's attributes as they are put
// in place, or come out as new files (archive only).
enum class OutputAttributes { from_entry, fresh };

// The mark an entry is left with when its work was not done.
inline constexpr char kMarkNotDone = 'B';

struct ProcessingState {
    bool stop_requested = false;  // every later pass is skipped
    int entry_index = 0;          // the entry of the file list that the running pass works on
    int progress_row = 7;         // row of the last progress line (7: none yet)
    int error_row = 0;            // row of the last error text in a progress window; 0: none
    char exists_answer = ' ';     // letter typed at the last File Exists or Disk Full prompt
    bool add_only_mode = false;   // sticky answers of the File Exists prompt
    bool refresh_mode = false;
    bool overwrite_all_mode = false;
    bool replace_existing = false;  // the File Exists question let the next copy replace the file
    bool encrypt_again = false;
    int copy_ordinal = 0, move_ordinal = 0, copy_total = 0, move_total = 0;
    int64_t figures_drawn_ms = -1000;  // when process_entry last drew the volume figures
    bool figures_stale = false;        // files were done since
    // The host names (upper case) that the destination pane listed before the pass: a name not
    // among them needs no look before its copy, whose output never takes an existing name
    // unless File Exists allowed it. Empty and unused outside a copy pass.
    bool destination_listed = false;
    std::unordered_set<std::string> destination_names;
    // The free room of a destination as process_entry counts it down (see free_room).
    bool room_known = false;
    std::string room_path;
    uint64_t room_free = 0;
};

// One run of the mark processor. Tests build one over a session and a test printer.
struct MarkProcessor {
    MarkProcessor(panes::Session& session, platform::Printer& printer_) : s(session), printer(printer_) {}
    panes::Session& s;
    platform::Printer& printer;
    ProcessingState state;
    std::string password;  // asked by each encrypt pass for its own files; never shown or stored
    CryptKey crypt_key = kBuiltInCryptKey;  // KELPO_CRYPT_KEY, taken by each encrypt pass
    // The session's directory tree, which the pass of marked directories builds and releases;
    // nullptr: the pass uses a tree of its own.
    tree::DirTree* dir_tree = nullptr;
    SqueezeFileReport last_squeeze;  // of the last file squeezed
    std::string squeeze_notes;      // "*** rescaling ***, " once per extra attempt at a code
};

}  // namespace kelpo::actions
