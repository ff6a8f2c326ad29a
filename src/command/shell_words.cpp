/*
 * Keeps track of the quoting at a place in a shell line and writes values to fit there; also
 * splits typed text into words. ShellPlace holds a stack of open quotes and substitutions plus two
 * flags about the last character. pass feeds it the line one character at a time, from the start
 * and in order, and literal then chooses the quoting from the innermost frame, falling back on
 * quote_for_shell outside quotes. split_shell_words shares none of this state.
 */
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

void ShellPlace::pass(char c) {
    // The flag is copied and cleared at once, so a '$' counts just for the character right after
    // it: "$(" opens a substitution, "$ (" does not. An escaped '$' returns below without setting
    // it.
    bool after_dollar = dollar_;
    dollar_ = false;
    if (escape_) {
        escape_ = false;
        return;
    }
    Kind kind = frames_.empty() ? Kind::plain : frames_.back().kind;
    // Must come before the backslash, '$' and backquote tests, because inside single quotes those
    // characters are ordinary and nothing but the next quote ends the frame.
    if (kind == Kind::single_quoted) {
        if (c == '\'') frames_.pop_back();
        return;
    }
    if (c == '\\') {
        escape_ = true;
        return;
    }
    if (c == '$') {
        dollar_ = true;
        return;
    }
    // Tested before the double-quote case, since substitutions and backquotes open inside double
    // quotes too; the new frame then starts with quoting rules of its own.
    if (c == '(' && after_dollar) {
        frames_.push_back({Kind::substitution});
        return;
    }
    if (c == '`') {
        if (kind == Kind::backquoted)
            frames_.pop_back();
        else
            frames_.push_back({Kind::backquoted});
        return;
    }
    if (kind == Kind::double_quoted) {
        if (c == '"') frames_.pop_back();
        return;
    }
    // Outside quotes: the line's level, a substitution or a backquoted command.
    if (c == '\'') {
        frames_.push_back({Kind::single_quoted});
    } else if (c == '"') {
        frames_.push_back({Kind::double_quoted});
    } else if (kind == Kind::substitution && c == '(') {
        ++frames_.back().parens;
    } else if (kind == Kind::substitution && c == ')') {
        // Tells a nested ')' from the closing one. In "$((1+2))" the first '(' pushes the frame,
        // the second makes parens 1, the first ')' brings it back to 0 and the second pops the
        // frame.
        if (frames_.back().parens > 0)
            --frames_.back().parens;
        else
            frames_.pop_back();
    }
}

// A backquoted command, like a substitution, is a command of its own: its text starts outside
// quotes.
ShellPlace::Kind ShellPlace::innermost() const {
    if (frames_.empty() || frames_.back().kind == Kind::backquoted) return Kind::plain;
    return frames_.back().kind;
}

std::string ShellPlace::literal(std::string_view value) {
    std::string out;
    Kind kind = innermost();
    if (kind == Kind::single_quoted) {
        // A single quote cannot be escaped inside single quotes, so the quotes are closed, an
        // escaped quote is written and they are opened again: it's becomes it'\''s.
        for (char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    } else if (kind == Kind::double_quoted) {
        // After a '$' the text would read as a name to expand: an empty pair of quotes parts them.
        if (dollar_) out = "\"\"";
        for (char c : value) {
            if (c == '$' || c == '`' || c == '"' || c == '\\') out += '\\';
            out += c;
        }
    } else {
        if (dollar_) out = "''";
        out += quote_for_shell(value);
    }
    // Each backquoted command around the place takes one level of backslashes off first.
    for (const Frame& f : frames_) {
        // Runs once per enclosing backquoted frame, whatever lies between. The value a$b outside
        // quotes is first 'a$b'; one backquote level makes it 'a\$b', two make it 'a\\\$b'.
        if (f.kind != Kind::backquoted) continue;
        std::string escaped;
        for (char c : out) {
            if (c == '$' || c == '`' || c == '\\') escaped += '\\';
            escaped += c;
        }
        out = std::move(escaped);
    }
    escape_ = false;
    dollar_ = false;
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
        // Set before the quotes are looked at, so an empty pair such as '' still yields an empty
        // word.
        in_word = true;
        if (c == '\'') {
            size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) end = text.size();
            word.append(text.substr(i + 1, end - i - 1));
            // Leaves i on the closing quote, which the loop's own step skips; the word goes on, so
            // a'b c'd is the single word ab cd.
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
