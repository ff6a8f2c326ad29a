#include "command/shell_words.h"

namespace kelpo::command {

namespace {

bool literal_in_shell(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '_': case '-': case '.': case '/': case ':': case ',': case '+': case '@': case '%': return true;
        default: return false;
    }
}

}  // namespace

std::string quote_for_shell(std::string_view value) {
    bool plain = true;
    for (char c : value) plain = plain && literal_in_shell(c);
    if (plain) return std::string(value);
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::vector<std::string> split_shell_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == '\'') {
            size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) end = text.size();
            word.append(text.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                char d = text[i];
                if (d == '\\' && i + 1 < text.size()) {
                    char n = text[i + 1];
                    if (n == '"' || n == '\\' || n == '$' || n == '`') {
                        word += n;
                        ++i;
                        continue;
                    }
                }
                word += d;
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

}  // namespace kelpo::command
