// The SqueezedFile coder. Squeezing: a first pass counts the run-length stream, the code is
// built from the counts (scaled down until no code is longer than 16 bits), a second pass codes
// the stream. Un-squeezing: the node table is checked whole before any output (every reference
// inside the table, no circle), then decoded 12 bits at a time through a lookup table.
#include "actions/squeezed_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "actions/result_texts.h"

namespace kelpo::actions {

using platform::DosResult;

namespace {

constexpr std::array<ResultText, 17> kSqueezeTexts = {{
    {kSqueezeWrite, "error writing output."},
    {2, kNumberedUnknown},  // set by nothing
    {kSqueezeOpenInput, "can't open input file."},
    {kSqueezeOpenOutput, "can't open output file."},
    {kSqueezeOpenPass2, "can't open input pass2."},
    {kUnsqueezeOpenInput, "can't open input."},
    {kUnsqueezeNotSqueezed, "not squeezed, copying."},
    {kUnsqueezeDecodeSize, "invalid decode size."},
    {kUnsqueezeCreateWork, "can't create work file."},
    {kUnsqueezeWrite, "write error on output."},
    {kUnsqueezeChecksum, "checksum error."},
    {kUnsqueezeRename, "error during rename."},
    {kUnsqueezeDamaged, "damaged squeezed file."},
    {kSqueezeReadInput, "error reading input."},
    {kSqueezeNotListed, "not the file listed."},
    {kSqueezeLinked, "a link: not in place."},
    {kSqueezeNoMemory, "not enough memory."},
}};
static_assert(covers(kSqueezeTexts, kSqueezeWrite, kSqueezeCodesEnd - 1, {kSqueezeNoMemory}),
              "every squeeze result code has its entry in kSqueezeTexts");

constexpr int kMaxNodes = 2 * kSqueezeSymbols - 1;  // 257 leaves, up to 256 internal nodes
constexpr int kMaxCodeLength = 16;

// Eight bytes as one little-endian word, and back.
inline uint64_t load_le64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
inline void store_le64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}
// The top bit of every byte of v that is 0, and nothing else (no carry crosses a byte).
inline uint64_t zero_bytes(uint64_t v) {
    constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Full;
    return ~(((v & k7F) + k7F) | v | k7F);
}

// The run-length coder. Its state runs on across blocks. Where the bytes hold no repeat marker
// and no byte belongs to a run of three or more, the stream is the bytes themselves (a pair is
// coded as itself): such stretches go eight bytes at a time to literals(p), everything else a
// stream byte at a time to emit(b), with the length of a run found a word at a time.
class RunLengthCoder {
public:
    template <typename Literals, typename Emit>
    void feed(const uint8_t* p, size_t n, Literals&& literals, Emit&& emit) {
        constexpr uint64_t kMarkers = 0x9090909090909090ull;
        static_assert(kRepeatMarker == 0x90);
        size_t i = 0;
        while (i + 10 <= n) {
            // A run reaching into the word from before it goes on with its first byte; runs that
            // start in the word's last two bytes reach into the two bytes after it.
            if (prev_ < 0 || p[i] != prev_) {
                uint64_t a = load_le64(p + i), b = load_le64(p + i + 1), c = load_le64(p + i + 2);
                uint64_t triples = zero_bytes((a ^ b) | (b ^ c));  // byte j: a run of three starts at i + j
                uint64_t markers = zero_bytes(a ^ kMarkers);
                if ((triples | markers) == 0) {
                    // A byte pending before the word can only be the first of a pair: it goes as
                    // it is.
                    flush(prev_, run_, emit);
                    prev_ = -1;
                    run_ = 0;
                    literals(p + i);
                    i += 8;
                    continue;
                }
            }
            i = bytes(p, i, i + 8, n, emit);
        }
        bytes(p, i, n, n, emit);
    }
    // Every stream byte through emit.
    template <typename Emit>
    void feed(const uint8_t* p, size_t n, Emit&& emit) {
        feed(p, n, [&emit](const uint8_t* q) {
            for (int k = 0; k < 8; ++k) emit(q[k]);
        }, emit);
    }
    template <typename Emit>
    void finish(Emit&& emit) {
        flush(prev_, run_, emit);
        prev_ = -1;
        run_ = 0;
    }

private:
    // A byte at a time from i to at least stop, and on to the end of a run going on there (so
    // that no run reaches past the position returned), within n.
    template <typename Emit>
    size_t bytes(const uint8_t* p, size_t i, size_t stop, size_t n, Emit& emit) {
        int prev = prev_;
        unsigned run = run_;
        while (i < n) {
            int c = p[i];
            if (c == prev) {
                size_t m = equal_bytes(p, i, n, static_cast<uint8_t>(c));
                i += m;
                while (m > 0) {
                    if (run == 255) {
                        flush(prev, run, emit);  // a run of 255: the next one starts with this byte
                        run = 0;
                    }
                    unsigned take = static_cast<unsigned>(std::min<size_t>(m, 255 - run));
                    run += take;
                    m -= take;
                }
                continue;
            }
            if (i >= stop) break;
            flush(prev, run, emit);
            if (c == kRepeatMarker) {
                // The marker is never run-coded; it starts no run either.
                emit(kRepeatMarker);
                emit(0);
                prev = -1;
                run = 0;
            } else {
                prev = c;
                run = 1;
            }
            ++i;
        }
        prev_ = prev;
        run_ = run;
        return i;
    }
    // How many bytes from i on are c (at least one), a word at a time.
    static size_t equal_bytes(const uint8_t* p, size_t i, size_t n, uint8_t c) {
        const uint64_t all = 0x0101010101010101ull * c;
        size_t m = 0;
        for (; i + m + 8 <= n; m += 8)
            if (uint64_t x = load_le64(p + i + m) ^ all) return m + (static_cast<size_t>(std::countr_zero(x)) >> 3);
        while (i + m < n && p[i + m] == c) ++m;
        return m;
    }
    template <typename Emit>
    static void flush(int prev, unsigned run, Emit& emit) {
        if (run == 0) return;
        uint8_t b = static_cast<uint8_t>(prev);
        emit(b);
        if (run == 2) {
            emit(b);
        } else if (run >= 3) {
            emit(kRepeatMarker);
            emit(static_cast<uint8_t>(run));
        }
    }
    int prev_ = -1;
    unsigned run_ = 0;
};

// The node table of the code: leaves 0-256, internal nodes from 257 on.
struct CodeTree {
    uint16_t weight[kMaxNodes];
    uint8_t depth[kMaxNodes];
    int16_t child[kMaxNodes][2];
    uint32_t code[kSqueezeSymbols];
    uint8_t length[kSqueezeSymbols];
    int root = kSqueezeEof;
    int16_t heap[kSqueezeSymbols];
    int heap_len = 0;

    // Heap order: by weight, then by depth.
    bool greater(int a, int b) const {
        return weight[a] > weight[b] || (weight[a] == weight[b] && depth[a] > depth[b]);
    }
    void sift_down(int top, int bottom) {
        for (;;) {
            int k = 2 * top + 1;
            if (k > bottom) return;
            if (k < bottom && greater(heap[k], heap[k + 1])) ++k;
            if (!greater(heap[top], heap[k])) return;
            std::swap(heap[top], heap[k]);
            top = k;
        }
    }
    // Scales the leaf weights so that they add up to no more than about the ceiling, keeping
    // every non-zero weight non-zero.
    void scale(uint16_t ceiling) {
        uint16_t divisor = 1;
        bool raised;
        do {
            uint16_t sum = 0;
            unsigned over = 0;
            for (int i = 0; i < kSqueezeSymbols; ++i) {
                if (weight[i] > static_cast<uint16_t>(ceiling - sum)) ++over;
                sum = static_cast<uint16_t>(sum + weight[i]);
            }
            divisor = static_cast<uint16_t>(over + 1);
            raised = false;
            for (int i = 0; i < kSqueezeSymbols; ++i) {
                if (weight[i] != 0 && weight[i] < divisor) {
                    weight[i] = divisor;
                    raised = true;
                }
            }
        } while (raised);
        if (divisor > 1)
            for (int i = 0; i < kSqueezeSymbols; ++i) weight[i] = static_cast<uint16_t>(weight[i] / divisor);
    }
    void build_tree() {
        heap_len = 0;
        for (int s = 0; s < kSqueezeSymbols; ++s) {
            depth[s] = 0;
            child[s][0] = child[s][1] = -1;
            if (weight[s] != 0) heap[heap_len++] = static_cast<int16_t>(s);
        }
        for (int i = heap_len / 2 - 1; i >= 0; --i) sift_down(i, heap_len - 1);
        int next = kSqueezeSymbols;
        int len = heap_len;
        while (len > 1) {
            int zero = heap[0];
            heap[0] = heap[--len];
            sift_down(0, len - 1);
            int one = heap[0];
            weight[next] = static_cast<uint16_t>(weight[zero] + weight[one]);
            depth[next] = static_cast<uint8_t>(1 + std::max(depth[zero], depth[one]));
            child[next][0] = static_cast<int16_t>(zero);
            child[next][1] = static_cast<int16_t>(one);
            heap[0] = static_cast<int16_t>(next++);
            sift_down(0, len - 1);
        }
        root = heap[0];
    }
    // The code of every leaf; false when one lies deeper than 16.
    bool assign_codes() {
        struct Step {
            int node, level;
            uint32_t bits;
        };
        Step stack[kMaxNodes + 1];
        int top = 0;
        stack[top++] = {root, 0, 0};
        while (top > 0) {
            Step st = stack[--top];
            if (st.node < kSqueezeSymbols) {
                if (st.level > kMaxCodeLength) return false;
                length[st.node] = static_cast<uint8_t>(st.level);
                code[st.node] = st.bits;
                continue;
            }
            // The bit-1 side goes on the stack first, so the bit-0 side is walked first.
            stack[top++] = {child[st.node][1], st.level + 1, st.bits | (1u << std::min(st.level, 31))};
            stack[top++] = {child[st.node][0], st.level + 1, st.bits};
        }
        return true;
    }
};

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Bytes gathered for the sink, written out in blocks of kSqueezeBuffer.
class OutBuffer {
public:
    // The slack past kSqueezeBuffer takes what one slice of the coder or decoder may add.
    static constexpr size_t kSlack = 32 * 1024;
    explicit OutBuffer(ByteSink& sink) : sink_(sink), buf_(new (std::nothrow) uint8_t[kSqueezeBuffer + kSlack]) {}
    bool ok() const { return buf_ != nullptr; }
    uint8_t* at() { return buf_.get() + pos_; }
    void advance(size_t n) { pos_ += n; }
    bool full() const { return pos_ >= kSqueezeBuffer; }
    DosResult flush() {
        if (pos_ == 0) return DosResult::ok;
        sum_ = static_cast<uint16_t>(sum_ + byte_sum(buf_.get(), pos_));
        written_ += pos_;
        DosResult r = sink_.write(buf_.get(), pos_);
        pos_ = 0;
        return r;
    }
    uint16_t sum() const { return sum_; }
    uint64_t written() const { return written_; }
    // The sum of the bytes, eight at a time: the two halves of each word added in four 16-bit
    // lanes (at most 510 each), the lanes then added by one multiplication into the top lane.
    static uint32_t byte_sum(const uint8_t* p, size_t n) {
        constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
        uint32_t s = 0;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t v;
            std::memcpy(&v, p + i, 8);
            uint64_t lanes = (v & kLow) + ((v >> 8) & kLow);
            s += static_cast<uint32_t>((lanes * 0x0001000100010001ull) >> 48);
        }
        for (; i < n; ++i) s += p[i];
        return s;
    }

private:
    ByteSink& sink_;
    std::unique_ptr<uint8_t[]> buf_;
    size_t pos_ = 0;
    uint16_t sum_ = 0;
    uint64_t written_ = 0;
};

}  // namespace

std::string squeeze_error_text(int code) { return result_text(kSqueezeTexts, code); }

std::vector<uint8_t> run_length_stream(std::string_view bytes, size_t piece) {
    std::vector<uint8_t> out;
    RunLengthCoder rl;
    auto emit = [&](uint8_t b) { out.push_back(b); };
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size(); at += piece) rl.feed(p + at, std::min(piece, bytes.size() - at), emit);
    rl.finish(emit);
    return out;
}

namespace {

// The first pass: the counts of the stream's bytes (the end of file counted once), the checksum
// of the file's bytes and their number. Literal stretches are counted in four tables, so that
// equal bytes close together do not wait on one another's count.
int count_pass(ByteSource& in, uint8_t* buf, uint64_t (&counts)[kSqueezeSymbols], uint16_t& checksum,
               uint64_t& bytes) {
    // Emptied into counts after every block: no count of a file of any size wraps round.
    uint32_t lanes[4][256] = {};
    auto gather = [&] {
        for (int s = 0; s < 256; ++s) counts[s] += lanes[0][s] + lanes[1][s] + lanes[2][s] + lanes[3][s];
        std::memset(lanes, 0, sizeof lanes);
    };
    std::fill(std::begin(counts), std::end(counts), 0);
    RunLengthCoder rl;
    auto one = [&lanes](uint8_t b) { ++lanes[0][b]; };
    auto eight = [&lanes](const uint8_t* p) {
        for (int k = 0; k < 8; ++k) ++lanes[k & 3][p[k]];
    };
    checksum = 0;
    bytes = 0;
    for (;;) {
        size_t got = 0;
        if (!in.read(buf, kSqueezeBuffer, got)) return kSqueezeReadInput;
        checksum = static_cast<uint16_t>(checksum + OutBuffer::byte_sum(buf, got));
        bytes += got;
        rl.feed(buf, got, eight, one);
        gather();
        if (got < kSqueezeBuffer) break;
    }
    rl.finish(one);
    gather();
    counts[kSqueezeEof] = 1;
    return kSqueezeOk;
}

// A code of at most 16 bits from the counts, scaled down while any code comes out longer.
void build_code(CodeTree& t, const uint64_t (&counts)[kSqueezeSymbols], SqueezeReport& rep, const SqueezeNote& note) {
    for (int s = 0; s < kSqueezeSymbols; ++s) t.weight[s] = static_cast<uint16_t>(std::min<uint64_t>(counts[s], 0xFFFF));
    uint16_t ceiling = 0xFFFF;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            ++rep.rescalings;
            if (note) note(kRescalingNote);
        }
        t.scale(ceiling);
        ceiling = static_cast<uint16_t>(ceiling / 2);
        t.build_tree();
        if (t.assign_codes()) return;
    }
}

// The header and the node table from the root down.
int write_table(OutBuffer& ob, const CodeTree& t, uint16_t checksum) {
    int n = t.root >= kSqueezeSymbols ? t.root - (kSqueezeSymbols - 1) : 0;
    uint8_t* h = ob.at();
    put16(h, kSqueezeMagic);
    put16(h + 2, checksum);
    put16(h + 4, static_cast<uint16_t>(n));
    ob.advance(6);
    for (int k = 0; k < n; ++k) {
        int node = t.root - k;
        for (int side = 0; side < 2; ++side) {
            int c = t.child[node][side];
            int v = c >= kSqueezeSymbols ? t.root - c : -(c + 1);
            put16(ob.at(), static_cast<uint16_t>(static_cast<int16_t>(v)));
            ob.advance(2);
        }
        if (ob.full() && ob.flush() != DosResult::ok) return kSqueezeWrite;
    }
    return kSqueezeOk;
}

// The codes packed from the lowest bit of each byte up, into a 64-bit word that goes out a whole
// number of bytes at a time. Between calls at most 7 bits wait.
class BitPacker {
public:
    explicit BitPacker(const CodeTree& t) {
        for (int s = 0; s < kSqueezeSymbols; ++s) entry_[s] = t.code[s] | static_cast<uint32_t>(t.length[s]) << 16;
    }
    // One symbol, and out with the whole bytes.
    void put_one(int symbol) {
        add(symbol);
        drain();
    }
    // Eight bytes of the file that are their own stream: three codes of at most 16 bits fit
    // beside the 7 bits that may wait.
    void put_eight(const uint8_t* p) {
        add(p[0]), add(p[1]), add(p[2]);
        drain();
        add(p[3]), add(p[4]), add(p[5]);
        drain();
        add(p[6]), add(p[7]);
        drain();
    }
    // The last bits, padded with zeros to a byte.
    void finish() {
        store_le64(out, acc_);
        out += (nbits_ + 7) / 8;
        acc_ = 0;
        nbits_ = 0;
    }
    uint8_t* out = nullptr;  // 8 bytes of room are needed past it

private:
    void add(int symbol) {
        uint32_t e = entry_[symbol];
        acc_ |= static_cast<uint64_t>(e & 0xFFFF) << nbits_;
        nbits_ += e >> 16;
    }
    void drain() {
        store_le64(out, acc_);
        unsigned whole = nbits_ >> 3;
        out += whole;
        acc_ >>= whole * 8;  // at most 55 bits wait, so whole < 8
        nbits_ &= 7;
    }
    uint32_t entry_[kSqueezeSymbols];
    uint64_t acc_ = 0;
    unsigned nbits_ = 0;
};

// The second pass: the code of every stream byte and of the end of file.
int code_pass(ByteSource& in, uint8_t* buf, OutBuffer& ob, const CodeTree& t) {
    // A slice gives at most 2 symbols a byte of at most 16 bits each: within the buffer's slack.
    constexpr size_t kSlice = 4096;
    static_assert(kSlice * 4 + 16 <= OutBuffer::kSlack);
    BitPacker bits(t);
    RunLengthCoder rl;
    auto one = [&bits](uint8_t b) { bits.put_one(b); };
    auto eight = [&bits](const uint8_t* p) { bits.put_eight(p); };
    for (;;) {
        size_t got = 0;
        if (!in.read(buf, kSqueezeBuffer, got)) return kSqueezeReadInput;
        for (size_t at = 0; at < got; at += kSlice) {
            bits.out = ob.at();
            rl.feed(buf + at, std::min(kSlice, got - at), eight, one);
            ob.advance(static_cast<size_t>(bits.out - ob.at()));
            if (ob.full() && ob.flush() != DosResult::ok) return kSqueezeWrite;
        }
        if (got < kSqueezeBuffer) break;
    }
    bits.out = ob.at();
    rl.finish(one);
    bits.put_one(kSqueezeEof);
    bits.finish();
    ob.advance(static_cast<size_t>(bits.out - ob.at()));
    return ob.flush() == DosResult::ok ? kSqueezeOk : kSqueezeWrite;
}

}  // namespace

int squeeze_stream(ByteSource& in, ByteSink& out, SqueezeReport* report, const SqueezeNote& note) {
    std::unique_ptr<uint8_t[]> inbuf(new (std::nothrow) uint8_t[kSqueezeBuffer]);
    auto tree = std::unique_ptr<CodeTree>(new (std::nothrow) CodeTree());
    OutBuffer ob(out);
    if (!inbuf || !tree || !ob.ok()) return kSqueezeNoMemory;
    SqueezeReport rep;
    uint64_t counts[kSqueezeSymbols];
    uint16_t checksum = 0;
    int r = count_pass(in, inbuf.get(), counts, checksum, rep.input_bytes);
    if (r != kSqueezeOk) return r;
    build_code(*tree, counts, rep, note);
    if ((r = write_table(ob, *tree, checksum)) != kSqueezeOk) return r;
    if (!in.restart()) return kSqueezeOpenPass2;
    if ((r = code_pass(in, inbuf.get(), ob, *tree)) != kSqueezeOk) return r;
    rep.output_bytes = ob.written();
    if (report) *report = rep;
    return kSqueezeOk;
}


namespace {

// The squeezed input, a byte or a word at a time, or the unread part of the block for the
// decoder's word-wide refill.
class InBuffer {
public:
    InBuffer(ByteSource& src, uint8_t* buf) : src_(src), buf_(buf) {}
    // false at the end or after a read error (error() tells).
    bool fill() {
        if (error_ || end_) return false;
        size_t got = 0;
        if (!src_.read(buf_, kSqueezeBuffer, got)) {
            error_ = true;
            return false;
        }
        if (got < kSqueezeBuffer) end_ = true;
        pos_ = 0;
        len_ = got;
        return got > 0;
    }
    bool byte(uint8_t& b) {
        if (pos_ == len_ && !fill()) return false;
        b = buf_[pos_++];
        return true;
    }
    bool word(uint16_t& w) {
        uint8_t lo, hi;
        if (!byte(lo) || !byte(hi)) return false;
        w = static_cast<uint16_t>(lo | hi << 8);
        return true;
    }
    size_t available() const { return len_ - pos_; }
    const uint8_t* at() const { return buf_ + pos_; }
    void skip(size_t n) { pos_ += n; }
    bool error() const { return error_; }

private:
    ByteSource& src_;
    uint8_t* buf_;
    size_t pos_ = 0, len_ = 0;
    bool end_ = false, error_ = false;
};

constexpr int kLookupBits = 12;
constexpr uint32_t kLookupMask = (1u << kLookupBits) - 1;
constexpr uint32_t kLeafFlag = 0x8000;
// A leaf that is a byte other than the repeat marker: the common case, written out at once.
constexpr uint32_t kPlainFlag = 0x4000;

// The decode table as read, checked, and its 12-bit lookup table: an entry is a leaf (flag,
// symbol, code length) or the node reached after 12 bits.
struct DecodeTables {
    int16_t child[256][2];
    int size = 1;
    uint32_t lookup[1 << kLookupBits];

    // Every reference inside the table, and no circle on any path from the root.
    bool sound() const {
        for (int i = 0; i < size; ++i)
            for (int side = 0; side < 2; ++side) {
                int v = child[i][side];
                if (v >= size || v < -(kSqueezeSymbols)) return false;
            }
        // Depth-first from the root; a node met again while it is on the path closes a circle.
        uint8_t state[256] = {};  // 0 new, 1 on the path, 2 done
        struct Frame {
            int node, side;
        };
        Frame stack[257];
        int top = 0;
        stack[top++] = {0, 0};
        state[0] = 1;
        while (top > 0) {
            Frame& f = stack[top - 1];
            if (f.side == 2) {
                state[f.node] = 2;
                --top;
                continue;
            }
            int v = child[f.node][f.side++];
            if (v < 0 || state[v] == 2) continue;
            if (state[v] == 1) return false;
            state[v] = 1;
            stack[top++] = {v, 0};
        }
        return true;
    }
    // Filled by walking the tree once: each leaf within 12 bits fills every entry whose low bits
    // are its code; the entries below a node at depth 12 name that node.
    void build_lookup() {
        struct Step {
            int node, level;
            uint32_t bits;
        };
        Step stack[2 * kLookupBits + 2];
        int top = 0;
        stack[top++] = {0, 0, 0};
        while (top > 0) {
            Step st = stack[--top];
            if (st.level == kLookupBits) {
                lookup[st.bits] = static_cast<uint32_t>(st.node);
                continue;
            }
            for (int side = 1; side >= 0; --side) {
                int v = child[st.node][side];
                uint32_t bits = st.bits | static_cast<uint32_t>(side) << st.level;
                if (v >= 0) {
                    stack[top++] = {v, st.level + 1, bits};
                    continue;
                }
                uint32_t sym = static_cast<uint32_t>(~v);
                uint32_t len = static_cast<uint32_t>(st.level + 1);
                uint32_t entry = kLeafFlag | sym | len << 16;
                if (sym < 256 && sym != kRepeatMarker) entry |= kPlainFlag;
                for (uint32_t hi = 0; hi < (1u << (kLookupBits - len)); ++hi) lookup[bits | hi << len] = entry;
            }
        }
    }
};

}  // namespace

namespace {

// The header and the node table, the table checked whole before any output: kSqueezeOk with the
// checksum and the number of nodes, or the result.
int read_table(InBuffer& in, DecodeTables& t, uint16_t& checksum, int& n) {
    uint16_t magic = 0, count = 0;
    if (!in.word(magic) || magic != kSqueezeMagic) return in.error() ? kSqueezeReadInput : kUnsqueezeNotSqueezed;
    if (!in.word(checksum) || !in.word(count)) return in.error() ? kSqueezeReadInput : kUnsqueezeDamaged;
    n = static_cast<int16_t>(count);
    if (n < 0 || n > 256) return kUnsqueezeDecodeSize;
    t.child[0][0] = t.child[0][1] = -(kSqueezeEof + 1);
    t.size = std::max(n, 1);
    for (int i = 0; i < n; ++i)
        for (int side = 0; side < 2; ++side) {
            uint16_t w = 0;
            if (!in.word(w)) return in.error() ? kSqueezeReadInput : kUnsqueezeDamaged;
            t.child[i][side] = static_cast<int16_t>(w);
        }
    if (!t.sound()) return kUnsqueezeDamaged;
    t.build_lookup();
    return kSqueezeOk;
}

// The decoding between symbols: the bits at hand (the next at bit 0), the run-length state and
// whether the end has come. Each symbol writes at most 254 bytes at o.
class Decoder {
public:
    Decoder(InBuffer& in, const DecodeTables& t, bool empty) : in_(in), t_(t), ended_(empty) {}
    bool ended() const { return ended_; }

    // With 8 input bytes at hand: at least 56 bits, so four codes of up to 12 bits decode with
    // no check of the input. True when the next code is such a code again; otherwise the bits
    // at hand are topped up for the slow path (unless the end has come).
    bool fast_path(uint8_t*& o) {
        refill_fast();
        for (int k = 0; k < 4; ++k) {
            uint32_t e = t_.lookup[acc_ & kLookupMask];
            if (!(e & kLeafFlag)) break;  // a longer code: the slow path
            unsigned len = e >> 16;
            acc_ >>= len;
            nbits_ -= len;
            if ((e & kPlainFlag) && !repeat_next_) {
                last_ = static_cast<uint8_t>(e);
                *o++ = last_;
            } else {
                special(static_cast<int>(e & 0x1FF), o);
                if (ended_) return false;
            }
        }
        if (t_.lookup[acc_ & kLookupMask] & kLeafFlag) return true;
        // Enough bits for any code of the squeezer's (16 at most); a deeper tree is walked one
        // bit at a time.
        if (in_.available() >= 8) refill_fast();
        return false;
    }

    // One symbol with every check: near the end of the input, or a code longer than 12 bits.
    // False when the input ends inside a code.
    bool slow_path(uint8_t*& o) {
        if (nbits_ < 56) refill_slow();
        uint32_t e = t_.lookup[acc_ & kLookupMask];
        int sym;
        if (e & kLeafFlag) {
            unsigned len = e >> 16;
            if (len > nbits_) return false;
            acc_ >>= len;
            nbits_ -= len;
            sym = static_cast<int>(e & 0x1FF);
        } else {
            if (nbits_ < kLookupBits) return false;
            acc_ >>= kLookupBits;
            nbits_ -= kLookupBits;
            int node = static_cast<int>(e);
            while (node >= 0) {
                if (nbits_ == 0) {
                    refill_slow();
                    if (nbits_ == 0) return false;
                }
                node = t_.child[node][acc_ & 1];
                acc_ >>= 1;
                --nbits_;
            }
            sym = ~node;
        }
        special(sym, o);
        return true;
    }

private:
    void refill_fast() {
        acc_ |= load_le64(in_.at()) << nbits_;
        in_.skip((63 - nbits_) >> 3);
        nbits_ |= 56;
    }
    // Up to 63 bits, a byte at a time (the end of a block and of the input).
    void refill_slow() {
        while (nbits_ <= 55) {
            uint8_t b;
            if (!in_.byte(b)) return;
            acc_ |= static_cast<uint64_t>(b) << nbits_;
            nbits_ += 8;
        }
    }
    // A symbol that is not a plain byte: the end, the marker, or what follows the marker.
    void special(int sym, uint8_t*& o) {
        if (sym == kSqueezeEof) {
            ended_ = true;
        } else if (repeat_next_) {
            repeat_next_ = false;
            if (sym == 0) {
                *o++ = kRepeatMarker;
            } else {
                std::memset(o, last_, static_cast<size_t>(sym - 1));
                o += sym - 1;
            }
        } else if (sym == kRepeatMarker) {
            repeat_next_ = true;
        } else {
            last_ = static_cast<uint8_t>(sym);
            *o++ = last_;
        }
    }

    InBuffer& in_;
    const DecodeTables& t_;
    uint64_t acc_ = 0;
    unsigned nbits_ = 0;
    bool repeat_next_ = false;  // the last symbol was the repeat marker
    uint8_t last_ = 0;          // the byte that a repeat repeats
    bool ended_;                // the end code came (at once when there is no tree: an empty file)
};

}  // namespace

int unsqueeze_stream(ByteSource& src, ByteSink& out, uint64_t* written) {
    std::unique_ptr<uint8_t[]> inbuf(new (std::nothrow) uint8_t[kSqueezeBuffer + 8]);
    auto tables = std::unique_ptr<DecodeTables>(new (std::nothrow) DecodeTables());
    OutBuffer ob(out);
    if (!inbuf || !tables || !ob.ok()) return kSqueezeNoMemory;
    InBuffer in(src, inbuf.get());
    uint16_t checksum = 0;
    int n = 0;
    if (int r = read_table(in, *tables, checksum, n); r != kSqueezeOk) return r;
    if (out.open() != DosResult::ok) return kUnsqueezeCreateWork;

    Decoder d(in, *tables, n == 0);
    while (!d.ended()) {
        uint8_t* o = ob.at();
        bool again = in.available() >= 8 && d.fast_path(o);
        // Data that stops at the end of the input without the end code (bits of a code cut off
        // at the end are dropped) ends there as well: the checksum tells whether it all came.
        bool cut = !again && !d.ended() && !d.slow_path(o);
        ob.advance(static_cast<size_t>(o - ob.at()));
        if (ob.full() && ob.flush() != DosResult::ok) return kUnsqueezeWrite;
        if (cut) break;
    }
    if (in.error()) return kSqueezeReadInput;
    if (ob.flush() != DosResult::ok) return kUnsqueezeWrite;
    if (written) *written = ob.written();
    return ob.sum() == checksum ? kSqueezeOk : kUnsqueezeChecksum;
}

int squeeze_file(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output,
                 std::optional<uint8_t> attr, SqueezeFileReport* report, const SqueezeNote& note,
                 const WorkProgress& progress) {
    WorkProgress halves;  // the input is read twice
    if (progress) halves = [&progress](uint64_t read) { progress(read / 2); };
    FileSource in(fs, input, halves);
    if (!in.open()) return kSqueezeOpenInput;
    OutputSink out(fs, output, &in);  // dropped unfinished, it takes its work file with it
    if (out.open() != DosResult::ok) return kSqueezeOpenOutput;
    SqueezeFileReport rep;
    rep.in_place = fs.same_file(*in.handle(), output);
    int result = squeeze_stream(in, out, &rep, note);
    if (result != kSqueezeOk) return result;
    in.close();
    if (rep.output_bytes > rep.input_bytes) {
        rep.larger = true;  // never put in place, not even for a moment
        out.discard();
    } else if (out.commit(attr) != DosResult::ok) {
        return kSqueezeWrite;
    }
    if (report) *report = rep;
    return kSqueezeOk;
}

int unsqueeze_file(platform::DosFs& fs, const platform::EntryName& input, const platform::EntryName& output,
                   std::optional<uint8_t> attr, const WorkProgress& progress) {
    FileSource in(fs, input, progress);
    if (!in.open()) return kUnsqueezeOpenInput;
    bool in_place = fs.same_file(*in.handle(), output);
    OutputSink out(fs, output, &in);  // created once the header is sound; dropped unless complete
    int result = unsqueeze_stream(in, out);
    if (result != kSqueezeOk) return result;
    in.close();
    if (out.commit(attr) != DosResult::ok) return in_place ? kUnsqueezeRename : kUnsqueezeCreateWork;
    return kSqueezeOk;
}

}  // namespace kelpo::actions
