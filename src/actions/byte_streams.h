// The byte streams that the encrypt and squeeze engines read and write: a file of the DOS view, or
// memory (tests, benchmarks, fuzzing). The engines see only these, so they hold no file system
// and no screen.
#pragma once

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/dosfs.h"

namespace kelpo::actions {

// Called between blocks of a long piece of work with how many bytes it has done; it is the work's
// safe point, which may end the work by an exception (the outputs then go unfinished).
using WorkProgress = std::function<void(uint64_t done)>;

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to len bytes; fewer only at the end of the input. false: a read error.
    virtual bool read(void* buf, size_t len, size_t& got) = 0;
    // Back to the first byte (the squeezer's second pass); false when that is not possible.
    virtual bool restart() = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Called once the input has proved worth writing out (a file is created only then).
    virtual platform::DosResult open() { return platform::DosResult::ok; }
    // All of buf, or the reason it did not go.
    virtual platform::DosResult write(const void* buf, size_t len) = 0;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit MemorySource(const std::string& s) : MemorySource(s.data(), s.size()) {}
    explicit MemorySource(std::string&&) = delete;  // the bytes are not copied: they must stay
    bool read(void* buf, size_t len, size_t& got) override {
        got = std::min(len, size_ - pos_);
        if (got) std::memcpy(buf, data_ + pos_, got);
        pos_ += got;
        return true;
    }
    bool restart() override {
        pos_ = 0;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class MemorySink : public ByteSink {
public:
    platform::DosResult write(const void* buf, size_t len) override {
        const auto* p = static_cast<const uint8_t*>(buf);
        bytes.insert(bytes.end(), p, p + len);
        return platform::DosResult::ok;
    }
    std::string str() const { return std::string(bytes.begin(), bytes.end()); }
    std::vector<uint8_t> bytes;
};

// Memory that takes at most limit bytes, as a disk that fills does; the rest is refused.
class LimitedSink : public MemorySink {
public:
    explicit LimitedSink(size_t limit) : limit_(limit) {}
    platform::DosResult write(const void* buf, size_t len) override {
        if (bytes.size() + len > limit_) return platform::DosResult::disk_full;
        return MemorySink::write(buf, len);
    }

private:
    size_t limit_;
};

// A file of the DOS view, read from its start; restart opens it again. After each read, progress
// hears of the bytes read so far, over all passes.
class FileSource : public ByteSource {
public:
    FileSource(platform::DosFs& fs, platform::EntryName name, WorkProgress progress = {})
        : fs_(fs), name_(std::move(name)), progress_(std::move(progress)) {}
    // A device error in the opening is asked about (retry, ignore) as the copy's is.
    bool open() {
        return fs_.guarded(name_, platform::DiskArea::directory, platform::IoSide::read, [&] {
            return fs_.open_file(name_, platform::OpenMode::read, file_);
        }) == platform::DosResult::ok;
    }
    bool read(void* buf, size_t len, size_t& got) override {
        got = 0;
        if (!file_ || fs_.read_file(*file_, buf, len, got) != platform::DosResult::ok) return false;
        read_ += got;
        if (progress_) progress_(read_);
        return true;
    }
    bool restart() override {
        file_.reset();
        return open();
    }
    void close() { file_.reset(); }
    platform::FileHandle* handle() { return file_.get(); }

private:
    platform::DosFs& fs_;
    platform::EntryName name_;
    WorkProgress progress_;
    uint64_t read_ = 0;
    std::unique_ptr<platform::FileHandle> file_;
};

// An output of the DOS view that is put in place only when complete (DosFs::create_output and
// commit_output): dropped unfinished, it leaves no file and any old file as it was. Made from
// a source that is open, it takes the source's permissions (all that it has, in place).
class OutputSink : public ByteSink {
public:
    OutputSink(platform::DosFs& fs, platform::EntryName target, FileSource* from = nullptr)
        : fs_(fs), target_(std::move(target)), from_(from) {}
    platform::DosResult open() override {
        if (file_) return platform::DosResult::ok;
        return fs_.guarded(target_, platform::DiskArea::directory, platform::IoSide::write, [&] {
            return fs_.create_output(target_, file_, {from_ ? from_->handle() : nullptr});
        });
    }
    platform::DosResult write(const void* buf, size_t len) override {
        if (!file_) return platform::DosResult::invalid_handle;
        size_t put = 0;
        platform::DosResult r = fs_.write_file(*file_, buf, len, put);
        if (r == platform::DosResult::ok && put < len) r = platform::DosResult::disk_full;
        return r;
    }
    uint64_t size() {
        uint64_t n = 0;
        if (file_) fs_.file_size(*file_, n);
        return n;
    }
    // Replaces an existing file of the name in one rename.
    platform::DosResult commit(std::optional<uint8_t> attr) { return fs_.commit_output(file_, {true, attr}); }
    void discard() { file_.reset(); }

private:
    platform::DosFs& fs_;
    platform::EntryName target_;
    FileSource* from_;
    std::unique_ptr<platform::FileHandle> file_;
};

}  // namespace kelpo::actions
