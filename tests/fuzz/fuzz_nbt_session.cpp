// libFuzzer target: any bytes as what a peer sends on a session, read in pieces of the sizes the
// first bytes pick into receive buffers of the sizes they pick, with every so many reads woken or
// timed out instead. The reader must deliver exactly the messages a plain walk of the stream
// finds, in order, whatever the wakes cut, and never write past a buffer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/nbt/nbt_wire.h"

using namespace kelpo::platform;
using namespace kelpo::platform::nbt;

namespace {

struct ChunkSource : ByteSource {
    const uint8_t* data;
    size_t size, pos = 0;
    size_t chunk;
    unsigned interrupt_every = 0, reads = 0;
    long read(uint8_t* out, size_t max, bool) override {
        if (interrupt_every && ++reads % interrupt_every == 0)
            return reads / interrupt_every % 2 ? ByteSource::kReadWoken : ByteSource::kReadTimedOut;
        size_t n = std::min({max, size - pos, chunk});
        std::copy(data + pos, data + pos + n, out);
        pos += n;
        return static_cast<long>(n);
    }
    long read2(uint8_t* a, size_t na, uint8_t* b, size_t nb, bool mid) override {
        long n = read(a, na, mid);
        if (n == static_cast<long>(na) && nb > 0 && pos < size) {
            unsigned every = interrupt_every;
            interrupt_every = 0;  // one read of the source, one chance of a wake
            n += read(b, nb, mid);
            interrupt_every = every;
        }
        return n;
    }
};

// The messages of the stream up to its end or its first packet that is neither message nor
// keep-alive, and whether the stream ends cleanly between two packets.
std::vector<std::vector<uint8_t>> walk(const uint8_t* d, size_t n, bool& clean) {
    std::vector<std::vector<uint8_t>> out;
    size_t p = 0;
    clean = false;
    while (true) {
        if (p == n) { clean = true; return out; }
        if (n - p < 4 || (d[p + 1] & 0xFE)) return out;
        uint32_t len = static_cast<uint32_t>(d[p + 1] & 1) << 16 | d[p + 2] << 8 | d[p + 3];
        if (d[p] != 0x00 && d[p] != 0x85) return out;
        if (n - p - 4 < len) return out;
        if (d[p] == 0x00) out.emplace_back(d + p + 4, d + p + 4 + len);
        p += 4 + len;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    ChunkSource src;
    src.chunk = 1 + data[0] * 97u % 70000;
    size_t capacity = 1 + (static_cast<size_t>(data[1]) << 8 | data[2]) % 9000;
    src.interrupt_every = data[3] % 4 ? data[3] % 4 + 1 : 0;  // never every read: no progress
    src.data = data + 4;
    src.size = size - 4;
    bool clean;
    auto expected = walk(src.data, src.size, clean);
    SessionReader reader;
    std::vector<uint8_t> message;
    size_t index = 0;
    while (true) {
        std::vector<uint8_t> buf(capacity);  // exact size, so any overrun shows
        size_t got = 99999999;
        NbtStatus st = reader.receive(src, buf.data(), buf.size(), got);
        if (got > capacity) std::abort();
        if (st == NbtStatus::cancelled || st == NbtStatus::timed_out) {
            if (got != 0) std::abort();  // nothing is delivered by an interrupted receive
            continue;
        }
        if (st == NbtStatus::ok || st == NbtStatus::incomplete) {
            message.insert(message.end(), buf.begin(), buf.begin() + got);
            if (st == NbtStatus::ok) {
                if (index >= expected.size() || message != expected[index]) std::abort();
                ++index;
                message.clear();
            }
            continue;
        }
        if (index != expected.size()) std::abort();
        if ((st == NbtStatus::session_closed) != clean) std::abort();
        if (st != NbtStatus::session_closed && st != NbtStatus::session_broken) std::abort();
        break;
    }
    return 0;
}
