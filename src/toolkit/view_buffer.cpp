#include "toolkit/view_buffer.h"

#include <new>

namespace kelpo::toolkit {

namespace {
constexpr int kCr = 13, kLf = 10;
}

ViewBuffer::ViewBuffer(ViewSource& source, uint64_t size)
    : source_(source), data_(new (std::nothrow) uint8_t[kViewBufferSize]), end_(size) {}

void ViewBuffer::load(uint64_t from) {
    ++loads_;
    start_ = from;
    valid_ = 0;
    size_t want = static_cast<size_t>(std::min<uint64_t>(kViewBufferSize, end_ - from));
    bool ok = source_.read_at(from, data_.get(), want, valid_);
    // A short read means the file shrank (or cannot be read on): it ends there for the view.
    if (!ok || valid_ < want) end_ = from + valid_;
}

int ViewBuffer::byte_at(uint64_t offset) {
    if (offset >= end_ || !data_) return -1;
    if (offset < start_ || offset >= start_ + valid_) {
        load(offset < start_ ? (offset + 1 >= kViewBufferSize ? offset + 1 - kViewBufferSize : 0) : offset);
        if (offset < start_ || offset >= start_ + valid_) return -1;
    }
    return data_[offset - start_];
}

ViewLine ViewBuffer::line_at(uint64_t start, int first_col, int width, std::string* text) {
    if (text) text->clear();
    uint64_t shown_from = start + static_cast<uint64_t>(first_col > 1 ? first_col - 1 : 0);
    uint64_t limit = start + kLongestViewLine;
    uint64_t p = start;
    for (; p < limit; ++p) {
        int c = byte_at(p);
        if (c < 0) return {start, p, p};
        if (c == kCr || c == kLf) break;
        if (text && p >= shown_from && text->size() < static_cast<size_t>(width))
            text->push_back(c == 0 ? ' ' : static_cast<char>(c));
    }
    // A line end found, or one that comes right where a long line is cut, belongs to this line.
    int c = byte_at(p);
    uint64_t next = p;
    if (c == kCr) {
        next = p + 1;
        if (byte_at(next) == kLf) ++next;
    } else if (c == kLf) {
        next = p + 1;
    }
    return {start, p, next};
}

uint64_t ViewBuffer::line_before(uint64_t start) {
    if (start > end_) start = end_;
    if (start == 0) return 0;
    // Where the line before ends: at its line end, or at start when it was cut there.
    uint64_t e = start;
    int last = byte_at(start - 1);
    if (last == kLf) {
        e = start - 1;
        if (e > 0 && byte_at(e - 1) == kCr) --e;
    } else if (last == kCr) {
        e = start - 1;
    }
    // The real start of that line: just after the line end before it.
    uint64_t floor = e > kLongestBackScan ? e - kLongestBackScan : 0;
    uint64_t s = e;
    while (s > floor) {
        int c = byte_at(s - 1);
        if (c == kCr || c == kLf || c < 0) break;
        --s;
    }
    // The piece of it that ends at e, cut as line_at cuts going down.
    uint64_t n = e - s;
    if (n == 0) return s;
    return s + ((n - 1) / kLongestViewLine) * kLongestViewLine;
}

}  // namespace kelpo::toolkit
