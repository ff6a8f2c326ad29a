#include "platform/terminal/terminal_sgr.h"

namespace kelpo::platform {
namespace {

// The length of the SGR sequence at the start of s with plain numeric parameters, or 0.
size_t sgr_length(std::string_view s) {
    if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[') return 0;
    for (size_t i = 2; i < s.size(); ++i) {
        char c = s[i];
        if (c == 'm') return i + 1;
        if ((c < '0' || c > '9') && c != ';') return 0;
    }
    return 0;
}

}  // namespace

std::string join_sgr(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::string params;     // of the series being joined
    std::string_view first;  // its first sequence, sent as it is when no other follows
    int in_series = 0;       // sequences in it
    auto end_series = [&] {
        if (in_series == 1) {
            out += first;
        } else if (in_series > 1) {
            out += "\x1b[";
            out += params;
            out += 'm';
        }
        params.clear();
        in_series = 0;
    };
    while (!s.empty()) {
        size_t n = sgr_length(s);
        if (n == 0) {
            end_series();
            out += s[0];
            s.remove_prefix(1);
            continue;
        }
        std::string_view p = s.substr(2, n - 3);
        if (in_series == 0) first = s.substr(0, n);
        if (in_series > 0) params += ';';
        if (p.empty() || p.front() == ';') params += '0';  // an empty first parameter is 0
        params += p;
        ++in_series;
        s.remove_prefix(n);
    }
    end_series();
    return out;
}

}  // namespace kelpo::platform
