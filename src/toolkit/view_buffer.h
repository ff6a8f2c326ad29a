// The file viewer's window on its file: 45000 bytes of it at a time, moved along the file as the
// view moves, and the rules that cut the bytes into lines. No screen here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelpo::toolkit {

inline constexpr size_t kViewBufferSize = 45000;
// A line without a line end for this many bytes goes on as the next line, so that one step of
// the view never reads more than this (a 2 GB file without line ends still moves at once).
inline constexpr uint64_t kLongestViewLine = kViewBufferSize;
// How far back a step up looks for the start of a long line; beyond it the pieces of a giant
// line may be cut at other places going up than going down.
inline constexpr uint64_t kLongestBackScan = 1u << 20;

// Where the bytes come from: up to len bytes at offset, fewer only at the end of the file.
class ViewSource {
public:
    virtual ~ViewSource() = default;
    // False on a read error (the bytes got so far still count).
    virtual bool read_at(uint64_t offset, uint8_t* buf, size_t len, size_t& got) = 0;
};

struct ViewLine {
    uint64_t start = 0;
    uint64_t content_end = 0;  // the first byte of its line end, or where it was cut
    uint64_t next = 0;         // the start of the line after it
};

class ViewBuffer {
public:
    // size: the file's size when it was opened; a file that shrinks later ends where a read
    // finds its end.
    ViewBuffer(ViewSource& source, uint64_t size);
    // False when the buffer could not be had.
    bool allocated() const { return data_ != nullptr; }

    // The byte at offset, or -1 at and past the end of the file. Reloads the buffer when the
    // offset lies outside it: forward from the offset, backward so that it ends at the offset.
    int byte_at(uint64_t offset);
    uint64_t end() const { return end_; }
    // How many times the buffer was filled (for tests).
    int loads() const { return loads_; }

    // The line that starts at start. A carriage return, a carriage return with a line feed and a
    // line feed alone each end a line. With text, the up to width bytes from column first_col
    // (1-based) of the line go there, a zero byte as a blank.
    ViewLine line_at(uint64_t start, int first_col = 1, int width = 0, std::string* text = nullptr);
    // The start of the line before the one at start (0 at the start of the file).
    uint64_t line_before(uint64_t start);

private:
    void load(uint64_t from);

    ViewSource& source_;
    std::unique_ptr<uint8_t[]> data_;
    uint64_t start_ = 0;   // file offset of data_[0]
    size_t valid_ = 0;     // bytes of data_ that hold the file
    uint64_t end_;
    int loads_ = 0;
};

}  // namespace kelpo::toolkit
