// Text views of the video buffer for tests and debugging.
#include "platform/video_buffer.h"

#include <cstdio>

#include "platform/cp437.h"

namespace kelpo::platform {

std::string VideoBuffer::row_text(int row) const { return text_at(row, 1, kScreenCols); }

// Stops at column 80 because at() runs on linearly, so column 81 would read column 1 of the next
// row. A span over the right edge comes back shorter: text_at(1, 78, 10) gives three characters.
std::string VideoBuffer::text_at(int row, int col, int len) const {
    std::string s;
    for (int i = 0; i < len && col + i <= kScreenCols; ++i) s += static_cast<char>(at(row, col + i).ch);
    return s;
}

std::string dump_text(const VideoBuffer& vb) {
    std::string out;
    for (int r = 1; r <= kScreenRows; ++r) {
        // A row may take more than 80 bytes, as characters outside ASCII need several in UTF-8.
        for (int c = 1; c <= kScreenCols; ++c) append_utf8(out, cp437_to_unicode(vb.at(r, c).ch));
        out += '\n';
    }
    return out;
}

std::string dump_attributes(const VideoBuffer& vb) {
    std::string out;
    // Two digits and the terminator.
    char hex[3];
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenCols; ++c) {
            std::snprintf(hex, sizeof hex, "%02X", vb.at(r, c).attr);
            out += hex;
        }
        out += '\n';
    }
    return out;
}

std::string dump_screen(const VideoBuffer& vb) { return dump_text(vb) + "--\n" + dump_attributes(vb); }

}  // namespace kelpo::platform
