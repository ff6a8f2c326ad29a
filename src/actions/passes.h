// The passes of an F5 run and the per-file work they share: copy, move and delete with their
// prompts, print, change mode, and the per-file step of the copy, encrypt and squeeze passes.
#pragma once

#include <string>

#include "actions/processing_state.h"

namespace kelpo::actions {

// The work that process_entry does on an entry; a copy is a move when the entry is marked M.
enum class EntryAction { copy, encrypt, decrypt, squeeze, unsqueeze };

// The per-file step: action on the entry at state.entry_index of list. Returns 0, the non-zero
// result code of the routine that did the work, or -1 after I or Q at the Disk Full prompt.
// A copy or a move, by the entry's own mark: a copy from Path 1 keeps the entry's attributes.
int process_entry(MarkProcessor& mp, panes::Pane& source, panes::Pane& destination, panes::EntryList& list,
                  CopyDirection direction);
// An encrypt, decrypt, squeeze or un-squeeze.
int process_entry(MarkProcessor& mp, EntryAction action, panes::Pane& source, panes::Pane& destination,
                  panes::EntryList& list, OutputAttributes attributes);
// process_entry draws the volume figures at most every 50 ms; this draws them when files were
// done since the last drawing. A pass calls it before its window closes.
void redraw_stale_volume_figures(MarkProcessor& mp);
// Before any prompt or box of a run: the figures fresh, and nothing held open on a drive.
void before_prompt(MarkProcessor& mp);

// Done, stopped or quit.
PassResult copy_move_pass(MarkProcessor& mp, panes::Pane& source, panes::Pane& destination,
                          panes::EntryList& files, CopyDirection direction);
// pane_number 1: the pane is Path 1. Done or stopped.
PassResult delete_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& path,
                int pane_number);

// 0 go ahead (state.replace_existing says whether the output may replace a file of the entry's
// host name there, which it does only once it is complete), -1 skip this file. mode: 'N' for
// copies and moves, 'Y' for the encrypt and squeeze outputs.
int confirm_file_exists(MarkProcessor& mp, panes::Pane& source, panes::Pane& destination, panes::FileEntry& entry,
                        char mode);
// 0 continue with a new diskette, -1 after I or Q.
int prompt_disk_full(MarkProcessor& mp, panes::Pane& source, panes::Pane& destination, panes::FileEntry& entry);
// The text of a copy result code, as written at column 43.
std::string copy_error_text(int code);
void show_copy_error(MarkProcessor& mp, int code);
// Deletes the entry's name in directory whatever its attributes, which it leaves as they are
// (other names may show the same file), while the name leads to the file listed, and redraws
// the volume figures of its pane (and of the other pane when both are on the same drive); ok, or
// why the file stays (entry_changed: another file has the name now).
platform::DosResult delete_entry_file(panes::Session& s, const std::string& directory, const panes::FileEntry& entry,
                       bool in_path1);

// Done or stopped.
PassResult print_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& path);
inline constexpr int kPrintCannotOpen = 2;
inline constexpr int kPrinterFault = 3;
// Prints one file as one printer job: 0, kPrintCannotOpen, or kPrinterFault.
int print_file(panes::Session& s, platform::Printer& printer, const platform::EntryName& file);

// Applies the session's attribute changes to every entry marked H. Done or stopped.
PassResult change_mode_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files);
// Applies the attribute changes (+R, -A, ...) to the entry and to directory\name.
platform::DosResult apply_attribute_changes(panes::Session& s, panes::FileEntry& entry, const std::string& directory);
// The attribute byte after the changes, in list order (a later item for the same bit wins).
uint8_t changed_attributes(uint8_t attr, const std::vector<std::string>& changes);

// Clears every mark of the pane and all its counters (Q at a prompt).
void clear_pane_marks(panes::Session& s, panes::Pane& pane);

// The output name of an entry: the path joined with the entry's name.
std::string entry_path(const std::string& directory, const std::string& name);
// The entry in directory by the host name it was listed with; as_listed: only while that name
// leads to the file the listing showed (when it is known).
platform::EntryName entry_name(const std::string& directory, const panes::FileEntry& entry, bool as_listed = false);

}  // namespace kelpo::actions
