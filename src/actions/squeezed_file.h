// The SqueezedFile format and its coder: a run-length stream of the file's bytes (repeat marker
// 0x90) coded with a static Huffman code over 257 symbols (the 256 byte values and end of
// file), whose tree of at most 256 internal nodes is stored in front of the data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/byte_streams.h"
#include "platform/dosfs/dosfs.h"

namespace kelpo::actions {

inline constexpr uint16_t kSqueezeMagic = 0xFF76;
inline constexpr uint8_t kRepeatMarker = 0x90;
inline constexpr int kSqueezeSymbols = 257;  // 256 byte values and end of file
inline constexpr int kSqueezeEof = 256;
// The block the engines read and write at a time: large, so that the calls to the source and
// the sink cost little beside the coding.
inline constexpr size_t kSqueezeBuffer = 256 * 1024;
inline constexpr const char* kRescalingNote = "*** rescaling ***, ";

enum SqueezeResult : int {
    kSqueezeOk = 0,
    kSqueezeWrite = 1,
    kSqueezeOpenInput = 3,
    kSqueezeOpenOutput = 4,
    kSqueezeOpenPass2 = 5,
    kUnsqueezeOpenInput = 6,
    kUnsqueezeNotSqueezed = 7,
    kUnsqueezeDecodeSize = 8,
    kUnsqueezeCreateWork = 9,
    kUnsqueezeWrite = 10,
    kUnsqueezeChecksum = 11,
    kUnsqueezeRename = 12,
    kUnsqueezeDamaged = 13,  // a header or node table cut short, or one that leads outside itself or round in a circle
    kSqueezeReadInput = 14,  // a read failed after the opening
    kSqueezeNotListed = 15,  // in place: the name leads to another file than the one listed
    kSqueezeLinked = 16,     // in place: a link, or a file with other names
    kSqueezeCodesEnd,        // one past the last code: a new code comes before it, with its text
    kSqueezeNoMemory = -1,
};
// The text the squeeze pass writes for a result code.
std::string squeeze_error_text(int code);

// The run-length stream of bytes, as the squeezer codes it (for tests and tools), given to the
// coder in pieces of at most piece bytes as the squeezer's blocks would.
std::vector<uint8_t> run_length_stream(std::string_view bytes, size_t piece = SIZE_MAX);

struct SqueezeReport {
    int rescalings = 0;      // extra attempts at a code of at most 16 bits
    uint64_t input_bytes = 0;
    uint64_t output_bytes = 0;
};
// Called once per extra attempt with kRescalingNote.
using SqueezeNote = std::function<void(std::string_view)>;

// The coder over streams. The input is read twice (restart between the passes).
int squeeze_stream(ByteSource& in, ByteSink& out, SqueezeReport* report = nullptr, const SqueezeNote& note = {});
// The decoder over streams. A damaged input never leads outside the coder's tables; it ends
// with kUnsqueezeDamaged (or the checksum's result). The data ends at the end code or at the end
// of the input, whichever comes first; the checksum then decides.
int unsqueeze_stream(ByteSource& in, ByteSink& out, uint64_t* written = nullptr);

// The engines over files. The output is put in place (replacing an old file, or the input itself
// when both name one file) in one rename once complete, with attr when given; on any failure, or
// when progress ends the work, no file changes. A squeezed form larger than the input is never
// put in place (report says so): in place the input stays, elsewhere the caller copies it.
// progress hears of the input's bytes done (the squeezer's two passes count half each).
struct SqueezeFileReport : SqueezeReport {
    bool in_place = false;
    bool larger = false;  // the squeezed form was larger than the input and was dropped
};
int squeeze_file(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output,
                 std::optional<uint8_t> attr = std::nullopt, SqueezeFileReport* report = nullptr,
                 const SqueezeNote& note = {}, const WorkProgress& progress = {});
int unsqueeze_file(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output,
                   std::optional<uint8_t> attr = std::nullopt, const WorkProgress& progress = {});

}  // namespace kelpo::actions
