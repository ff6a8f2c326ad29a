// The copy engine. Where the DOS view offers its copy primitives (copy_data with
// copy_file_range, create_file_like that keeps the source's host name, copy_file_times), they
// move the data; otherwise the bytes go through one buffer of up to 512 KB (smaller when memory
// is short) in reads and writes of at most 65,535 bytes. Both give the same result codes.
#include "actions/copy_local_file.h"

#include <algorithm>
#include <concepts>
#include <memory>
#include <new>

namespace kelpo::actions {

using platform::DosResult;
using platform::FileHandle;

namespace {

// The primitives of the DOS view that this engine prefers. Detected rather than assumed, so the
// engine builds against a DOS view without them; once every build has them the fallback can go.
template <typename Fs>
concept HasCopyPrimitives = requires(Fs& fs, FileHandle& h, std::unique_ptr<FileHandle>& out, uint64_t n,
                                     uint64_t& got) {
    { fs.copy_data(h, h, n, got) } -> std::same_as<DosResult>;
    { fs.create_file_like(std::string_view{}, h, out, platform::CreateMode::new_only) } -> std::same_as<DosResult>;
    { fs.copy_file_times(h, h) } -> std::same_as<DosResult>;
    { fs.file_size(h, got) } -> std::same_as<DosResult>;
};

constexpr uint64_t kCopySlice = 8u << 20;  // bytes between two progress calls on the fast path

// Removes the output on every way out unless the copy was kept, exceptions included.
class OutputGuard {
public:
    OutputGuard(platform::DosFs& fs, const std::string& name) : fs_(fs), name_(name) {}
    ~OutputGuard() {
        if (file) fs_.close_file(file);
        if (!kept_) fs_.remove_file(name_);
    }
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;
    void keep() { kept_ = true; }
    std::unique_ptr<FileHandle> file;

private:
    platform::DosFs& fs_;
    const std::string& name_;
    bool kept_ = false;
};

class InputGuard {
public:
    explicit InputGuard(platform::DosFs& fs) : fs_(fs) {}
    ~InputGuard() {
        if (file) fs_.close_file(file);
    }
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;
    std::unique_ptr<FileHandle> file;

private:
    platform::DosFs& fs_;
};

// The helpers of the buffered path are templates like it, so a build with the primitives does
// not carry them.
template <typename Fs = void>
std::unique_ptr<char[]> take_buffer(size_t& size) {
    for (size = kCopyBufferSize;; size -= kCopyBufferStep) {
        std::unique_ptr<char[]> buf(new (std::nothrow) char[size + 16]);
        if (buf || size <= kCopyBufferStep) return buf;
    }
}

// Fills buf from the input in chunks; got is what arrived. False on a read error.
template <typename Fs>
bool fill_buffer(Fs& fs, FileHandle& in, char* buf, size_t size, size_t& got) {
    got = 0;
    while (got < size) {
        size_t want = std::min(kCopyChunk, size - got);
        size_t n = 0;
        if (fs.read_file(in, buf + got, want, n) != DosResult::ok) return false;
        got += n;
        if (n < want) break;
    }
    return true;
}

template <typename Fs>
bool empty_buffer(Fs& fs, FileHandle& out, const char* buf, size_t len) {
    for (size_t done = 0; done < len;) {
        size_t want = std::min(kCopyChunk, len - done);
        size_t n = 0;
        if (fs.write_file(out, buf + done, want, n) != DosResult::ok || n != want) return false;
        done += n;
    }
    return true;
}

template <typename Fs>
DosResult create_output(Fs& fs, const std::string& output, FileHandle& input, std::unique_ptr<FileHandle>& out) {
    // The output must be new: an existing file is never emptied here, and so a file is never
    // copied onto itself (which would destroy it once the output is written).
    if constexpr (HasCopyPrimitives<Fs>)
        return fs.create_file_like(output, input, out, platform::CreateMode::new_only);  // notes.markdown stays
    else
        return fs.create_file(output, out, platform::CreateMode::new_only);
}

// The bytes of the input to the output: kCopyOk, kCopyReadInput, kCopyWrite or kCopyCloseInput
// (no buffer).
template <typename Fs>
int copy_bytes(Fs& fs, FileHandle& in, FileHandle& out, const CopyProgress& progress) {
    uint64_t total = 0;
    if constexpr (HasCopyPrimitives<Fs>) {
        // Up to the size the input has now (asking for no more spares copy_data a probe past the
        // end); then again while the input grew meanwhile, so a file being written is copied to
        // its end as a read loop would, never cut short at the size it had when it opened.
        for (;;) {
            uint64_t size = 0;
            if (fs.file_size(in, size) != DosResult::ok) return kCopyReadInput;
            if (total >= size) return kCopyOk;
            while (total < size) {
                uint64_t want = std::min(kCopySlice, size - total), got = 0;
                DosResult r = fs.copy_data(in, out, want, got);
                total += got;
                if (r == DosResult::read_fault) return kCopyReadInput;
                if (r != DosResult::ok) return kCopyWrite;
                if (got < want) return kCopyOk;  // the input became shorter
                if (progress) progress(total);
            }
        }
    } else {
        size_t size = 0;
        std::unique_ptr<char[]> buf = take_buffer<Fs>(size);
        if (!buf) return kCopyCloseInput;
        for (;;) {
            size_t got = 0;
            if (!fill_buffer(fs, in, buf.get(), size, got)) return kCopyReadInput;
            if (!empty_buffer(fs, out, buf.get(), got)) return kCopyWrite;
            total += got;
            if (got < size) return kCopyOk;
            if (progress) progress(total);
        }
    }
}

// The input's date and time on the output: to the nanosecond with the primitives, else the
// packed DOS stamp once the output is closed.
template <typename Fs>
bool copy_times_open(Fs& fs, FileHandle& in, FileHandle& out) {
    if constexpr (HasCopyPrimitives<Fs>)
        return fs.copy_file_times(in, out) == DosResult::ok;
    else
        return true;
}
template <typename Fs>
bool copy_times_closed(Fs& fs, const std::string& output, uint16_t date, uint16_t time) {
    if constexpr (HasCopyPrimitives<Fs>)
        return true;
    else
        return fs.set_stamp(output, date, time) == DosResult::ok;
}

template <typename Fs>
int copy_file(Fs& fs, const std::string& input, const std::string& output, const CopyProgress& progress) {
    InputGuard in(fs);
    if (fs.open_file(input, platform::OpenMode::read, in.file) != DosResult::ok) return kCopyOpenInput;
    uint16_t date = 0, time = 0;
    if (!HasCopyPrimitives<Fs> && fs.get_stamp(input, date, time) != DosResult::ok) return kCopyOpenInput;

    std::unique_ptr<FileHandle> created;
    if (create_output(fs, output, *in.file, created) != DosResult::ok) return kCopyOpenOutput;
    OutputGuard out(fs, output);
    out.file = std::move(created);

    int result = copy_bytes(fs, *in.file, *out.file, progress);
    if (result != kCopyOk) return result;
    if (!copy_times_open(fs, *in.file, *out.file)) return kCopyCloseOutput;
    if (fs.close_file(in.file) != DosResult::ok) return kCopyCloseInput;
    if (fs.close_file(out.file) != DosResult::ok) return kCopyCloseOutput;
    if (!copy_times_closed(fs, output, date, time)) return kCopyCloseOutput;
    out.keep();
    return kCopyOk;
}

}  // namespace

int copy_local_file(platform::DosFs& fs, const std::string& input, const std::string& output,
                    const CopyProgress& progress) {
    return copy_file(fs, input, output, progress);
}

}  // namespace kelpo::actions
