// libFuzzer target: any bytes as a squeezed file. The decoder must end with a result code and
// never touch memory outside its tables; what it accepts must squeeze back to a file that
// decodes to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "actions/squeezed_file.h"

using namespace kelpo::actions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource in(data, size);
    MemorySink out;
    int r = unsqueeze_stream(in, out);
    if (r != kSqueezeOk) return 0;
    MemorySource again(out.bytes.data(), out.bytes.size());
    MemorySink sq;
    if (squeeze_stream(again, sq) != kSqueezeOk) std::abort();
    MemorySource back(sq.bytes.data(), sq.bytes.size());
    MemorySink plain;
    if (unsqueeze_stream(back, plain) != kSqueezeOk || plain.bytes != out.bytes) std::abort();
    return 0;
}
