// Text for the shell and from the user: a value quoted so that the shell takes it as one literal
// word, also at a place inside quotes or substitutions of a line, and a typed parameter text
// split into words as a shell splits them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpo::command {

// The value unchanged when every character is one the shell takes literally anywhere in a word
// (letters, digits and _ - . / : , + @ %); otherwise the whole value in single quotes, a single
// quote inside written as '\''. An empty value stays empty.
std::string quote_for_shell(std::string_view value);

// Where a place in a POSIX shell line stands, as far as quoting goes: the quotes, backquotes
// and command substitutions open there, read from the line's text before it.
class ShellPlace {
public:
    // Moves past one character of the line.
    void pass(char c);
    // Whether the last character passed is a backslash that escapes the next one.
    bool escaping() const { return escape_; }
    // value written so that the shell, reading it at this place, takes it as literal text:
    // outside quotes as one word (quote_for_shell), inside double or single quotes as part of the
    // quoted text, and inside backquotes with their own escapes on top. Text put in at the place
    // leaves every quote as it found it, and the place then stands after it.
    std::string literal(std::string_view value);

private:
    enum class Kind : unsigned char { plain, substitution, double_quoted, single_quoted, backquoted };
    struct Frame {
        Kind kind;
        int parens = 0;  // open parentheses inside a command substitution
    };
    Kind innermost() const;
    std::vector<Frame> frames_;  // empty: the line's own level, outside quotes
    bool escape_ = false;
    bool dollar_ = false;  // the last character passed is an unescaped '$'
};
// Words at blanks and tabs; single quotes keep everything up to the next one, double quotes
// keep everything but a backslash before " \ $ ` (which stands for that character), a backslash
// outside quotes keeps the next character. Nothing is expanded. A quote left open runs to the
// end of the text.
std::vector<std::string> split_shell_words(std::string_view text);

}  // namespace kelpo::command
