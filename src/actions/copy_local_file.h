// The copy engine: one file's bytes, date and time from an input to an output that is put in
// place whole, with the copy result codes and no screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "actions/byte_streams.h"
#include "platform/dosfs/dosfs.h"

namespace kelpo::actions {

// Copy result codes; show_copy_error turns them into texts.
enum CopyResult : int {
    kCopyOk = 0,
    kCopyOpenInput = 1,
    kCopyOpenOutput = 2,
    kCopyWrite = 3,
    kCopyCloseInput = 4,
    kCopyReadInput = 5,
    kCopyCloseOutput = 6,
    kMoveDeleteInput = 7,  // a move copied the file but its input could not be deleted
    kMoveNotListed = 8,    // a move whose input is no longer the file listed: nothing done
};

struct CopyOptions {
    // An existing output is replaced (it goes only when the copy is complete); otherwise an
    // existing output is refused with kCopyOpenOutput.
    bool replace = false;
    std::optional<uint8_t> attr;  // the output's attributes; archive only when unset
    // A move: the output takes the input's place, with its mode, owner, group and extended
    // attributes; a copy takes the input's permission bits less the umask's.
    bool move = false;
};

// Copies input to output. The copy is written under a work name beside the output and renamed
// into place with the input's date and time and the attributes once complete, so a failure, a
// stop or an exception leaves no partial file and any old file as it was; the input is never
// changed. The input itself is never replaced (kCopyOpenOutput). progress hears of the bytes
// copied between slices of a long file.
int copy_local_file(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output,
                    const CopyOptions& options = {}, const WorkProgress& progress = {});

}  // namespace kelpo::actions
