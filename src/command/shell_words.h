// Text for the shell and from the user: a value quoted so that the shell takes it as one literal
// word, and a typed parameter text split into words as a shell splits them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpo::command {

// The value unchanged when every character is one the shell takes literally anywhere in a word
// (letters, digits and _ - . / : , + @ %); otherwise the whole value in single quotes, a single
// quote inside written as '\''. An empty value stays empty.
std::string quote_for_shell(std::string_view value);
// Words at blanks and tabs; single quotes keep everything up to the next one, double quotes
// keep everything but a backslash before " \ $ ` (which stands for that character), a backslash
// outside quotes keeps the next character. Nothing is expanded. A quote left open runs to the
// end of the text.
std::vector<std::string> split_shell_words(std::string_view text);

}  // namespace kelpo::command
