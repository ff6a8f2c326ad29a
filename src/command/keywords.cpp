/*
 * Recognises the keyword that starts a typed line, and separates and cleans the argument behind
 * it.
 */
#include "command/keywords.h"

#include "platform/ascii.h"

namespace kelpo::command {

int look_up_command(std::string_view line) {
    std::string copy(line);
    // The added blank lets a bare "cd" match "CD ", while "cdx" still matches nothing.
    copy += ' ';
    for (std::string_view entry : kCommandKeywordTable) {
        std::string_view word = entry.substr(3);
        if (copy.size() < word.size()) continue;
        bool same = true;
        for (size_t i = 0; i < word.size() && same; ++i) same = platform::upper_ascii(copy[i]) == word[i];
        // "012MD " gives 0 * 100 + 1 * 10 + 2 = 12, which is kMd.
        if (same) return (entry[0] - '0') * 100 + (entry[1] - '0') * 10 + (entry[2] - '0');
    }
    return -1;
}

std::string command_argument(std::string_view line) {
    size_t blank = line.find(' ');
    return blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1));
}

std::string one_name(std::string_view argument) {
    std::string out;
    for (char c : argument)
        if (c != '"') out += c;
    // Trimmed after the quotes are gone, so blanks just inside them at either end are dropped too.
    size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace kelpo::command
