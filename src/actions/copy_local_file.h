// The copy engine: one file's bytes, date and time from an input to a new output file, with the
// copy result codes and no screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dosfs.h"

namespace kelpo::actions {

// Copy result codes; show_copy_error turns them into texts.
enum CopyResult : int {
    kCopyOk = 0,
    kCopyOpenInput = 1,
    kCopyOpenOutput = 2,
    kCopyWrite = 3,
    kCopyCloseInput = 4,  // also: no copy buffer could be had
    kCopyReadInput = 5,
    kCopyCloseOutput = 6,
    kMoveDeleteInput = 7,  // a move copied the file but its input could not be deleted
};

inline constexpr size_t kCopyBufferSize = 524288;
inline constexpr size_t kCopyBufferStep = 10240;
inline constexpr size_t kCopyChunk = 65535;  // largest single read or write

// Called between buffer fills with the bytes copied so far, so that the caller can keep the
// terminal up to date and answer Ctrl-C during a long file.
using CopyProgress = std::function<void(uint64_t copied)>;

// Copies input to output, which must not exist yet. The output gets the input's date and time
// and normal attributes. On any failure the output, if this call created it, is removed again,
// so no truncated file is left under its name; the input is never changed. An output that
// exists already (the input itself, too) is refused with kCopyOpenOutput.
int copy_local_file(platform::DosFs& fs, const std::string& input, const std::string& output,
                    const CopyProgress& progress = {});

}  // namespace kelpo::actions
