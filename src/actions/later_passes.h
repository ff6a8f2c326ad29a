// The encrypt and squeeze passes (their engines are encrypted_file.h and squeezed_file.h), the
// pass of marked directories, and the NetBIOS transfers of the copy step.
#pragma once

#include <string>

#include "actions/processing_state.h"

namespace kelpo::actions {

// Each pass is done, stopped or quit like the others.
PassResult encrypt_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& input_path,
                        const std::string& output_path, bool ask_password, OutputAttributes attributes);
PassResult squeeze_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& input_path,
                        const std::string& output_path, OutputAttributes attributes);
// direction: path2_to_path1 when the marked pane is Path 2. Quit when the tree view was left
// without F5 (the marked directories are then left B), or when a Q at a prompt of the walk's
// file passes ended the walk.
PassResult directory_pass(MarkProcessor& mp, panes::Pane& marked, panes::Pane& other, panes::EntryList& dirs,
                          CopyDirection direction);

// The password dialog: 0 with mp.password set, -1 after three validations that differ.
int get_encryption_password(MarkProcessor& mp);
// A copy over the NetBIOS session: path1_to_path2 from the server pane to the client pane (the
// output takes the entry's date and time), path2_to_path1 the other way (the server's file takes
// the entry's attributes, date and time). The copy result code.
int netbios_copy_file(MarkProcessor& mp, const panes::FileEntry& entry, const panes::Pane& source,
                      const panes::Pane& destination, CopyDirection direction);

}  // namespace kelpo::actions
