// Reading KELPO.INI line by line into the colour scheme, the screen options and the user-menu
// table, and finding the support files along the current directory, INIT and PATH.
#include "config/init_file.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/ascii.h"

namespace kelpo::config {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxLine = 254;

std::string without_blanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (ch != ' ') out += ch;
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (platform::lower_ascii(a[i]) != platform::lower_ascii(b[i])) return false;
    return true;
}

// A decimal number read the way the C library's atoi reads it (sign, digits, stop at the first
// other character; no digits read 0), but held to 16 bits instead of overflowing.
int read_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 32768) value = 32768;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp(value, -32768L, 32767L));
}

// The code of the key that a line starts with, or -1. Blanks anywhere in the key are ignored and
// case matters; the key may be written with or without its three-digit code.
int key_code_of(std::string_view line) {
    std::string key = without_blanks(line);
    size_t eq = key.find('=');
    if (eq == std::string::npos) return -1;
    key.resize(eq + 1);
    for (std::string_view k : kInitKeys)
        if (key == k || key == k.substr(3)) return init_key_code(k);
    return -1;
}

// The menu parser: the item whose 'd' line was read last waits here, collecting its help and
// command lines, until the next 'd' line or an 'e' line stores it.
class MenuParser {
public:
    explicit MenuParser(UserMenu& table) : table_(table) {}

    void line(std::string_view value) {
        size_t comma = value.find(',');
        std::string keyword = without_blanks(value.substr(0, comma));
        char kind = keyword.empty() ? '\0' : keyword[0];
        if (without_blanks(value) == "$(END)") kind = 'e';
        std::string_view rest = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
        switch (kind) {
        case 'd':
            if (comma != std::string_view::npos) define(rest);
            break;
        case 'h':
            if (comma != std::string_view::npos) add_line(help_, rest);
            break;
        case 'c':
            if (comma != std::string_view::npos) add_line(commands_, rest);
            break;
        case 'e':
            store_pending();
            break;
        default:
            break;
        }
    }

private:
    static void add_line(std::vector<std::string>& lines, std::string_view text) {
        if (static_cast<int>(lines.size()) < MenuItem::kMaxLines)
            lines.emplace_back(text.substr(0, MenuItem::kLineLength));
    }

    void define(std::string_view rest) {
        size_t first = rest.find(',');
        if (first == std::string_view::npos) return;
        int m = read_number(without_blanks(rest.substr(0, first)));
        if (m < 0 || m >= UserMenu::kMenus) return;
        store_pending();
        size_t second = rest.find(',', first + 1);
        if (second != std::string_view::npos) {
            submenu_ = read_number(without_blanks(rest.substr(first + 1, second - first - 1)));
            title_ = std::string(rest.substr(second + 1));
            title_.resize(MenuItem::kTitleLength, ' ');
        }
        index_ = (m == menu_) ? index_ + 1 : 0;
        menu_ = m;
        help_.clear();
        commands_.clear();
        pending_ = true;
        table_.last_defined_menu = m;
    }

    // Items past the 20th of a menu are dropped. A menu's last item is the highest one stored,
    // so an item that was never stored never shows as an empty entry.
    void store_pending() {
        if (!pending_) return;
        pending_ = false;
        if (index_ >= UserMenu::kItems) return;
        Menu& menu = table_.menus[static_cast<size_t>(menu_)];
        MenuItem& item = menu.items[static_cast<size_t>(index_)];
        item.submenu = submenu_;
        item.title = title_;
        item.help = help_;
        item.commands = commands_;
        menu.last_item = std::max(menu.last_item, index_);
    }

    UserMenu& table_;
    bool pending_ = false;
    int menu_ = -1;  // menu of the item before
    int index_ = 0;
    int submenu_ = 0;
    std::string title_ = std::string(MenuItem::kTitleLength, ' ');
    std::vector<std::string> help_;
    std::vector<std::string> commands_;
};

void apply_line(std::string_view line, const InitSettings& s, MenuParser* menu) {
    int code = key_code_of(line);
    if (code < 0) return;
    line = line.substr(0, line.find('#'));
    std::string_view value = line.substr(line.find('=') + 1);
    if (code < kColorSlotCount) {
        int color = color_number(without_blanks(value));
        if (color >= 0 && s.colors) (*s.colors)[code] = static_cast<uint8_t>(color);
    } else if (code == kKeyMenu) {
        if (menu) menu->line(value);
    } else if (code == kKeySnow) {
        std::string v = without_blanks(value);
        if (s.snow && equal_ignoring_case(v, "yes")) *s.snow = true;
        if (s.snow && equal_ignoring_case(v, "no")) *s.snow = false;
    } else if (code == kKeyBlankTime) {
        if (s.blank_time) *s.blank_time = read_number(without_blanks(value));
    }
}

}  // namespace

int read_init_file(const std::string& path, const InitSettings& settings) {
    if (path.empty()) return -1;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return -1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;

    if (settings.menu) settings.menu->clear();
    std::optional<MenuParser> parser;
    if (settings.menu) parser.emplace(*settings.menu);

    // A physical line longer than 254 characters is cut there; its remainder is dropped, not
    // read as a line of its own. A CR before the line end (DOS files) and everything from a NUL
    // on are not part of the line.
    std::streambuf* buf = in.rdbuf();
    std::string line;
    auto finish_line = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line.resize(std::min(line.find('\0'), line.size()));
        if (!line.empty() && line[0] != '#') apply_line(line, settings, parser ? &*parser : nullptr);
        line.clear();
    };
    for (int c = buf->sbumpc(); c != std::char_traits<char>::eof(); c = buf->sbumpc()) {
        if (c == '\n') {
            finish_line();
        } else if (line.size() < kMaxLine) {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) finish_line();
    return 0;
}

namespace {

// Entries of a PATH-style list; ':' and ';' both separate, empty entries are dropped.
std::vector<std::string> split_dirs(std::string_view list) {
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(":;", start);
        if (end == std::string_view::npos) end = list.size();
        if (end > start) dirs.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return dirs;
}

bool readable_file(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    std::ifstream probe(p, std::ios::binary);
    return static_cast<bool>(probe);
}

// The file in dir under its own name, or else under a name that differs only in case (DOS names
// know no case); empty when there is none that can be read.
fs::path find_in_dir(const fs::path& dir, std::string_view name) {
    fs::path exact = dir / std::string(name);
    if (readable_file(exact)) return exact;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return {};
    std::vector<fs::path> matches;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (equal_ignoring_case(it->path().filename().string(), name) && readable_file(it->path()))
            matches.push_back(it->path());
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

int locate_support_file(std::string_view file_name, std::string& out_path, std::string_view current_dir,
                        std::string_view init_env, std::string_view path_env, std::string_view xdg_config_home,
                        std::string_view home, std::string_view data_dir) {
    out_path.clear();
    if (file_name.empty()) return -1;
    fs::path base(current_dir.empty() ? std::string(".") : std::string(current_dir));
    std::vector<std::string> dirs{base.string()};
    for (std::string_view list : {init_env, path_env})
        for (std::string& d : split_dirs(list)) dirs.push_back(std::move(d));
    // A relative configuration home is ignored, as the XDG base directory rules ask.
    fs::path xdg(xdg_config_home), user_home(home);
    if (xdg.is_absolute())
        dirs.push_back((xdg / "kelpo").string());
    else if (user_home.is_absolute())
        dirs.push_back((user_home / ".config" / "kelpo").string());
    if (fs::path(data_dir).is_absolute()) dirs.emplace_back(data_dir);
    for (const std::string& d : dirs) {
        fs::path dir(d);
        if (dir.is_relative()) dir = base / dir;
        fs::path hit = find_in_dir(dir, file_name);
        if (hit.empty()) continue;
        std::error_code ec;
        fs::path full = fs::absolute(hit, ec);
        out_path = (ec ? hit : full).lexically_normal().string();
        return 0;
    }
    return -1;
}

}  // namespace kelpo::config
