// The KELPO_NBT_* settings of the socket transport.
#include <cstdlib>
#include <string>

#include "platform/nbt/nbt.h"

namespace kelpo::platform {

// Turns text settings into numbers, with the defaults of NbtSettings standing wherever a variable
// is unset, empty or unreadable. Both address and port readers report through one shared error
// field, and the socket transport refuses to open while that is set.
std::optional<uint32_t> parse_ipv4(const std::string& text) {
    uint32_t value = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        size_t start = pos;
        unsigned n = 0;
        // At most three digits are taken, so in "1234.0.0.1" the 4 stands where a dot must be and
        // the text is refused.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
            n = n * 10 + static_cast<unsigned>(text[pos++] - '0');
        if (pos == start || n > 255) return std::nullopt;
        value = value << 8 | n;
    }
    if (pos != text.size()) return std::nullopt;
    return value;
}

NbtSettings nbt_settings_from(const std::function<const char*(const char*)>& get) {
    NbtSettings s;
    auto fail = [&](const char* name, const std::string& value) {
        // Only the first failure is kept, so the order of the calls below decides which one is
        // reported.
        if (s.error.empty()) s.error = std::string(name) + "=" + value;
    };
    auto address = [&](const char* name, uint32_t& out) {
        const char* v = get(name);
        if (!v || !*v) return;
        if (auto a = parse_ipv4(v)) out = *a;
        else fail(name, v);
    };
    auto port = [&](const char* name, uint16_t& out) {
        const char* v = get(name);
        if (!v || !*v) return;
        std::string t(v);
        // Five digits at most keep stoul from throwing; 70000 passes here and fails the range
        // check.
        if (t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos) return fail(name, t);
        unsigned long n = std::stoul(t);
        if (n == 0 || n > 65535) return fail(name, t);
        out = static_cast<uint16_t>(n);
    };
    address("KELPO_NBT_BIND", s.bind);
    address("KELPO_NBT_BCAST", s.bcast);
    address("KELPO_NBT_WINS", s.wins);
    port("KELPO_NBT_NAME_PORT", s.name_port);
    port("KELPO_NBT_SESSION_PORT", s.session_port);
    return s;
}

NbtSettings nbt_settings_from_environment() {
    return nbt_settings_from([](const char* name) { return std::getenv(name); });
}

}  // namespace kelpo::platform
