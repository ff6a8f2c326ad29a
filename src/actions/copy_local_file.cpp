// The copy engine. Bytes move through one buffer of up to 512 KB (smaller when memory is short)
// in reads and writes of at most 65,535 bytes.
#include "actions/copy_local_file.h"

#include <memory>
#include <new>

namespace kelpo::actions {

using platform::DosResult;

namespace {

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
    std::unique_ptr<platform::FileHandle> file;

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
    std::unique_ptr<platform::FileHandle> file;

private:
    platform::DosFs& fs_;
};

std::unique_ptr<char[]> take_buffer(size_t& size) {
    for (size = kCopyBufferSize;; size -= kCopyBufferStep) {
        std::unique_ptr<char[]> buf(new (std::nothrow) char[size + 16]);
        if (buf || size <= kCopyBufferStep) return buf;
    }
}

// Fills buf from the input in chunks; got is what arrived. False on a read error.
bool fill_buffer(platform::DosFs& fs, platform::FileHandle& in, char* buf, size_t size, size_t& got) {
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

bool empty_buffer(platform::DosFs& fs, platform::FileHandle& out, const char* buf, size_t len) {
    for (size_t done = 0; done < len;) {
        size_t want = std::min(kCopyChunk, len - done);
        size_t n = 0;
        if (fs.write_file(out, buf + done, want, n) != DosResult::ok || n != want) return false;
        done += n;
    }
    return true;
}

}  // namespace

int copy_local_file(platform::DosFs& fs, const std::string& input, const std::string& output,
                    const CopyProgress& progress) {
    size_t size = 0;
    std::unique_ptr<char[]> buf = take_buffer(size);
    if (!buf) return kCopyCloseInput;

    InputGuard in(fs);
    if (fs.open_file(input, platform::OpenMode::read, in.file) != DosResult::ok) return kCopyOpenInput;
    uint16_t date = 0, time = 0;
    if (fs.get_stamp(input, date, time) != DosResult::ok) return kCopyOpenInput;

    // Copying a file onto itself would destroy it once the output is written.
    if (fs.same_file(input, output)) return kCopyOpenOutput;
    // The output must be new: an existing file is never truncated here.
    uint8_t existing = 0;
    if (fs.get_attributes(output, existing) == DosResult::ok) return kCopyOpenOutput;
    std::unique_ptr<platform::FileHandle> created;
    if (fs.create_file(output, created) != DosResult::ok) return kCopyOpenOutput;
    OutputGuard out(fs, output);
    out.file = std::move(created);

    // The place for a faster platform copy (copy_file_range) once DosFs offers one: it must give
    // the same result codes, and the date and time below still follow.
    uint64_t copied = 0;
    for (;;) {
        size_t got = 0;
        if (!fill_buffer(fs, *in.file, buf.get(), size, got)) return kCopyReadInput;
        if (!empty_buffer(fs, *out.file, buf.get(), got)) return kCopyWrite;
        copied += got;
        if (got < size) break;
        if (progress) progress(copied);
    }
    buf.reset();

    if (fs.close_file(in.file) != DosResult::ok) return kCopyCloseInput;
    if (fs.close_file(out.file) != DosResult::ok) return kCopyCloseOutput;
    if (fs.set_stamp(output, date, time) != DosResult::ok) return kCopyCloseOutput;
    out.keep();
    return kCopyOk;
}

}  // namespace kelpo::actions
