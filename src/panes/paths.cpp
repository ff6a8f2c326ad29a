// Typed paths made absolute against the active pane (or, in a batch run, the current directory of
// the drive) and taken apart against the names of the directories on the way, and the removal
// of a path's last component.
#include <cctype>
#include <vector>

#include "panes/drives.h"
#include "platform/ascii.h"
#include "toolkit/text.h"

namespace kelpo::panes {

namespace {

bool has_drive(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> split_components(std::string_view p) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = start;
        while (end < p.size() && !is_separator(p[end])) ++end;
        if (end > start) out.emplace_back(p.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The drive a typed path names and the absolute DOS path it is relative to; rest keeps what
// follows the drive and the root's separator.
int base_of(Session& s, std::string_view& rest, std::string& base) {
    int drive;
    if (has_drive(rest)) {
        drive = platform::upper_ascii(int{static_cast<unsigned char>(rest[0])}) - 'A' + 1;
        rest.remove_prefix(2);
    } else if (s.batch_mode) {
        drive = s.fs.current_drive();
    } else {
        drive = s.active_pane->drive;
    }
    std::string letter(1, static_cast<char>('A' + drive - 1));
    // The drive's root for "\...", else the directory the path is relative to. A drive other
    // than the active pane's is relative to that drive's own current directory.
    if (!rest.empty() && is_separator(rest[0])) {
        base = letter + ":\\";
        while (!rest.empty() && is_separator(rest[0])) rest.remove_prefix(1);
    } else if (s.batch_mode || drive != s.active_pane->drive) {
        base = s.fs.drive_path(drive);
    } else {
        base = toolkit::trim_right(s.active_pane->path);
    }
    return drive;
}

}  // namespace

std::string cut_last_component(const std::string& path) {
    size_t at = path.find_last_of("\\:");
    if (at == std::string::npos) return path;
    // A root's backslash after the colon stays, and so does a drive's colon.
    if (path[at] == ':' || (at > 0 && path[at - 1] == ':')) return path.substr(0, at + 1);
    return path.substr(0, at);
}

std::string make_absolute(Session& s, const std::string& typed) {
    std::string text = platform::upper_ascii(toolkit::trim_right(toolkit::trim_left(typed)));
    std::string_view rest = text;
    std::string base;
    int drive = base_of(s, rest, base);
    std::string letter(1, static_cast<char>('A' + drive - 1));

    // Components one at a time: "." stays, ".." goes up (never above the root).
    std::vector<std::string> parts = split_components(base.size() > 3 ? std::string_view(base).substr(3) : "");
    for (std::string& c : split_components(rest)) {
        if (c == ".") continue;
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(c));
    }
    std::string out = letter + ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    return out;
}

platform::DosResult resolve_typed_path(Session& s, const std::string& typed, platform::TypedPath& out) {
    std::string text = toolkit::trim_right(toolkit::trim_left(typed));
    std::string_view rest = text;
    std::string base;
    base_of(s, rest, base);
    return s.fs.resolve_typed(base, rest, out);
}

}  // namespace kelpo::panes
