// The keyword table of the internal commands and its look-up: each entry is a three-digit
// command code, the keyword in capitals and one blank, so that a keyword is recognised only as
// the whole line or followed by a blank.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kelpo::command {

enum CommandCode : int {
    kCd = 1, kChmod = 3, kCls = 4, kCopy = 5, kDate = 6, kDel = 7, kDir = 8, kDos = 9, kErase = 10,
    kMd = 12, kMove = 13, kCopySub = 14, kRename = 16, kRemoveSub = 17, kTime = 18, kType = 19,
    kUnmark = 21, kVer = 22, kSqueeze = 23, kUnsqueeze = 24, kEncrypt = 25, kUnencrypt = 26,
    kTouch = 27, kMoveSub = 28,
};

inline constexpr std::array<std::string_view, 41> kCommandKeywordTable = {
    "001CD ",      "001CHDIR ",   "003CH ",      "003CHMOD ",     "004CLS ",     "005CO ",
    "005COPY ",    "006DATE ",    "007DEL ",     "008DIR ",       "009DOS ",     "010ERASE ",
    "012MD ",      "012MKDIR ",   "013MO ",      "013MOVE ",      "014CS ",      "014COPYSUB ",
    "016REN ",     "016RENAME ",  "017RD ",      "017RMDIR ",     "017RS ",      "017RMSUB ",
    "018TIME ",    "019TYPE ",    "021UM ",      "021UNMARK ",    "022VER ",     "023SQ ",
    "023SQUEEZE ", "024US ",      "024UNSQUEEZE ", "025EN ",      "025ENC ",     "026UE ",
    "026UNENC ",   "027TO ",      "027TOUCH ",   "028MS ",        "028MOVESUB ",
};

constexpr bool keyword_table_well_formed() {
    int previous = 0;
    for (std::string_view e : kCommandKeywordTable) {
        if (e.size() < 5 || e.back() != ' ') return false;
        for (size_t i = 0; i < 3; ++i)
            if (e[i] < '0' || e[i] > '9') return false;
        for (size_t i = 3; i + 1 < e.size(); ++i)
            if (e[i] < 'A' || e[i] > 'Z') return false;
        int code = (e[0] - '0') * 100 + (e[1] - '0') * 10 + (e[2] - '0');
        if (code < previous) return false;  // ordered by code
        previous = code;
    }
    return true;
}
static_assert(keyword_table_well_formed());

// The code of the line's keyword, or -1 when the line does not start with one followed by a
// blank or the line's end. Letters are compared without regard to case: the command field keeps
// the case that was typed, for the shell.
int look_up_command(std::string_view line);
// The text after the line's first blank (blanks inside kept); empty when there is none.
std::string command_argument(std::string_view line);
// An argument taken as one name, path or pattern, blanks inside it included: the blanks around
// it dropped and every double quote removed (quotes only hold a part of it together, as in
// "My Files"\Notes).
std::string one_name(std::string_view argument);

}  // namespace kelpo::command
