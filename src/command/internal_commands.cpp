// The dispatch of the internal commands by their code.
#include "command/internal_commands.h"

#include "command/keywords.h"
#include "command/run_command.h"
#include "panes/session.h"
#include "toolkit/text.h"

namespace kelpo::command {

namespace {

// One row ties a command code to the mark letter handed to mark_command and to whether directories
// are marked as well.
struct MarkingCommand {
    int code;
    char letter;
    bool with_subdirectories;
};

// kDel and kErase place the same mark, and kCopySub differs from kCopy only in taking directories
// along.
constexpr MarkingCommand kMarkingCommands[] = {
    {kCopy, 'C', false},     {kDel, 'D', false},       {kErase, 'D', false},     {kMove, 'M', false},
    {kUnmark, ' ', false},   {kSqueeze, 'S', false},   {kUnsqueeze, 'U', false}, {kEncrypt, 'E', false},
    {kUnencrypt, 'N', false}, {kTouch, 'T', false},    {kCopySub, 'C', true},    {kRemoveSub, 'D', true},
    {kMoveSub, 'M', true},
};

}  // namespace

CommandResult run_internal_command(panes::Session& s, platform::ChildStarter& children, int code, std::string& line) {
    std::string argument = command_argument(line);
    for (const MarkingCommand& m : kMarkingCommands) {
        if (m.code != code) continue;
        return mark_command(s, m.letter, argument, m.with_subdirectories);
    }
    switch (code) {
        case kCd: return change_directory_command(s, argument);
        case kChmod: change_mode_command(s, line); return {};
        case kDir: return directory_mask_command(s, argument);
        case kMd: return make_directory_command(s, argument);
        // The whole line goes on, not the argument: run_command opens the interpreter for typing
        // only when the trimmed text is just DOS, in either case.
        case kDos: run_command(s, children, RunMode::command_line, toolkit::trim_right(line)); return {};
        default: return {};  // reserved keywords and codes without one
    }
}

// From "*.TXT +R-H" the list gets "+R" and "-H", and the line keeps "*.TXT" with its trailing
// blank.
void parse_attribute_flags(std::string& line, std::vector<std::string>& list) {
    list.clear();
    size_t cut = std::string::npos;
    bool quoted = false;  // a name in double quotes holds no flag
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '+' && c != '-')) continue;
        std::string flag(1, c);
        if (i + 1 < line.size()) flag += line[i + 1];
        list.push_back(flag);
        if (cut == std::string::npos) cut = i;
        // Steps over the flag's letter, so that in "+-R" the minus belongs to the first flag and
        // starts no second one.
        ++i;
    }
    // Cut only after the scan, because later flags are still read from the line.
    if (cut != std::string::npos) line.resize(cut);
}

}  // namespace kelpo::command
