// DOS names of host names: the 8.3 validity rule, aliases made from the host name and a hash of
// it, and the name table of a directory with clashes settled by re-hashing in byte order.
#include <algorithm>
#include <unordered_set>

#include "platform/dosfs/dosfs_internal.h"

#include "platform/ascii.h"

namespace kelpo::platform {
namespace {

// Characters DOS accepts in a name besides letters and digits.
constexpr std::string_view kDosNameExtras = "!#$%&'()-@^_`{}~";
// The characters an alias is made of besides A-Z and 0-9: none that a shell treats specially.
constexpr std::string_view kAliasExtras = "_-!#%@^{}~";
constexpr std::string_view kHashDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// An alias is up to 4 base characters, '~' and 3 hash characters. After this many clashes in a
// row it trades one base character for one more hash character, so that even tens of thousands
// of names with one stem in one directory find free aliases quickly.
constexpr unsigned kTriesPerLevel = 64;
constexpr unsigned kLastLevel = 4;

bool is_dos_name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && kDosNameExtras.find(static_cast<char>(c)) != std::string_view::npos);
}

// The upper-cased characters of s that may stand in an alias, at most n of them.
std::string alias_chars(std::string_view s, size_t n) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= n) break;
        c = static_cast<unsigned char>(upper_ascii(c));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != 0 && kAliasExtras.find(static_cast<char>(c)) != std::string_view::npos))
            out += static_cast<char>(c);
    }
    return out;
}

uint64_t name_hash(std::string_view s, unsigned round) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    h ^= static_cast<uint64_t>(round) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 33;  // final mix, so that neighbouring rounds give unrelated digits
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

bool is_valid_83(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    for (unsigned char c : base)
        if (!is_dos_name_char(c)) return false;
    for (unsigned char c : ext)
        if (!is_dos_name_char(c)) return false;
    return true;
}

namespace detail {

std::string make_alias(std::string_view host, unsigned round) {
    // Leading dots only hide a name; the extension is what follows the last dot after them.
    std::string_view body = host.substr(std::min(host.find_first_not_of('.'), host.size()));
    size_t dot = body.rfind('.');
    std::string_view base = dot == std::string_view::npos ? body : body.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);

    unsigned level = std::min(round / kTriesPerLevel, kLastLevel);
    size_t hash_len = 3 + level;
    std::string out = alias_chars(base, 4 - level);
    out += '~';
    uint64_t h = name_hash(host, round);
    for (size_t i = 0; i < hash_len; ++i) {
        out += kHashDigits[h % kHashDigits.size()];
        h /= kHashDigits.size();
    }
    std::string e = alias_chars(ext, 3);
    if (!e.empty()) out += '.' + e;
    return out;
}

void assign_dos_names(NameTable& table) {
    table.unsettled = 0;  // every entry is named here
    table.by_dos.clear();
    table.upper_hosts.clear();
    size_t n = table.entries.size();
    table.by_dos.reserve(n);
    table.upper_hosts.reserve(n);
    std::vector<std::string> upper(n);
    std::vector<const int*> same_case(n);  // the counts stay where they are while the map grows
    for (size_t i = 0; i < n; ++i) {
        upper[i] = upper_ascii(table.entries[i].host);
        int& count = table.upper_hosts[upper[i]];
        ++count;
        same_case[i] = &count;
    }

    std::vector<size_t> aliased;
    for (size_t i = 0; i < n; ++i) {
        NameEntry& e = table.entries[i];
        if (*same_case[i] == 1 && is_valid_83(e.host)) {
            e.dos = upper[i];
            table.by_dos.emplace(std::move(upper[i]), i);
        } else {
            aliased.push_back(i);
        }
    }
    std::sort(aliased.begin(), aliased.end(),
              [&](size_t a, size_t b) { return table.entries[a].host < table.entries[b].host; });
    for (size_t i : aliased) {
        NameEntry& e = table.entries[i];
        for (unsigned round = 0;; ++round) {
            std::string alias = make_alias(e.host, round);
            if (table.by_dos.find(alias) == table.by_dos.end()) {
                e.dos = alias;
                table.by_dos.emplace(std::move(alias), i);
                break;
            }
        }
    }
}

void table_insert(NameTable& table, NameEntry entry) {
    settle_names(table);  // the names added before come first
    // The names there keep theirs: a valid name takes its upper case unless that is taken (by a
    // name that differs only in case, or by an alias), else the first free alias.
    // Each name is looked for and taken in one step.
    size_t index = table.entries.size();
    std::string up = upper_ascii(entry.host);
    int& same_case = table.upper_hosts[up];
    ++same_case;
    bool named = false;
    if (same_case == 1 && is_valid_83(entry.host)) {
        named = table.by_dos.try_emplace(up, index).second;
        if (named) entry.dos = std::move(up);
    }
    for (unsigned round = 0; !named; ++round) {
        std::string alias = make_alias(entry.host, round);
        named = table.by_dos.try_emplace(alias, index).second;
        if (named) entry.dos = std::move(alias);
    }
    table.entries.push_back(std::move(entry));
}

void table_append(NameTable& table, NameEntry entry) {
    table.entries.push_back(std::move(entry));
    ++table.unsettled;
}

void settle_names(NameTable& table) {
    if (table.unsettled == 0) return;
    auto first = table.entries.end() - static_cast<std::ptrdiff_t>(table.unsettled);
    std::vector<NameEntry> added(std::make_move_iterator(first), std::make_move_iterator(table.entries.end()));
    table.entries.erase(first, table.entries.end());
    table.unsettled = 0;
    for (NameEntry& e : added) table_insert(table, std::move(e));
}

bool table_remove(NameTable& table, const std::string& host) {
    settle_names(table);
    size_t index = 0;
    while (index < table.entries.size() && table.entries[index].host != host) ++index;
    if (index == table.entries.size()) return false;
    table.by_dos.erase(table.entries[index].dos);
    auto it = table.upper_hosts.find(upper_ascii(host));
    if (it != table.upper_hosts.end() && --it->second <= 0) table.upper_hosts.erase(it);
    size_t last = table.entries.size() - 1;
    if (index != last) {
        table.entries[index] = std::move(table.entries[last]);
        table.by_dos[table.entries[index].dos] = index;
    }
    table.entries.pop_back();
    return true;
}

std::vector<std::string> host_name_candidates(const std::string& given) {
    std::string upper = upper_ascii(given);
    std::string lower = lower_ascii(upper);
    std::vector<std::string> out;
    for (const std::string& c : {given, upper, lower})
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
}

const NameEntry* find_host(const NameTable& table, std::string_view host) {
    for (const NameEntry& e : table.entries)
        if (e.host == host) return &e;
    return nullptr;
}

}  // namespace detail

std::string dos_alias(std::string_view host_name) {
    if (is_valid_83(host_name)) return upper_ascii(host_name);
    return detail::make_alias(host_name, 0);
}

}  // namespace kelpo::platform
