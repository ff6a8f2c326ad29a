// The texts that the command line, the user menu and the child programs show.
#pragma once

namespace kelpo::command::msg {

inline constexpr const char* kHitKey = "Hit a key to continue";
inline constexpr const char* kTypeExit = "Type 'EXIT' to return...";
inline constexpr const char* kEnterParms = "ENTER parms to EXECute....";
inline constexpr const char* kEnterParmsTitle = " Enter Parms ";
inline constexpr const char* kPromptTooLong = "The line is too long to edit here: 75 characters at most.";
inline constexpr const char* kNoMenu = "No MENU commands to process ... ";
inline constexpr const char* kMaskTooLong = "A directory mask holds at most 12 characters.";
// The start failures, by the errno value of the start: the name of what was started comes first.
inline constexpr const char* kNoMemory = "not enough memory to run child process";
inline constexpr const char* kNotFound = " not found";
inline constexpr const char* kNotExecutable = " not an executable file";

}  // namespace kelpo::command::msg
