// The texts that the panes show on the message rows and in their boxes.
#pragma once

namespace kelpo::panes::msg {

inline constexpr const char* kReading = "Reading directory information";
inline constexpr const char* kSorting = "Sorting directory entries.";
inline constexpr const char* kNoMatch = "No matching files found.";
inline constexpr const char* kNoFiles = "No files to process";
// The range is that of Session::sort_key: 0 name, 1 extension, 2 size, 3 date.
inline constexpr const char* kSortType = "Sort type must be between 0 and 3...";
inline constexpr const char* kSortDirection = "Sort direction must be 'A' or 'D'...";
// The letters are spelled out in the text, so a change to the accepted marks has to be made here
// by hand.
inline constexpr const char* kInvalidAction = "Invalid action type - 'C,D,E,M,N,P,S,T,U,X or <SPACE>'";
inline constexpr const char* kParentNotMarkable = "The parent directory (..) cannot be marked - only <SPACE>";
inline constexpr const char* kNetActionTitle = "NetBios Action Error";
// The two literals join into one string; the space before the first closing quote keeps "and" and
// "Touch" apart.
inline constexpr const char* kNetClientActions =
    "The only actions allowed during a Netbios Client side session are Copy, Delete, Print and "
    "Touch.\r\rNo other actions may be used at this time.";
inline constexpr const char* kNetServerActions =
    "The only action allowed during a Netbios Server side session is COPY.\r\rNo other actions may "
    "be used at this time.";
inline constexpr const char* kTouchFailed = "The file's date and time could not be changed.";
inline constexpr const char* kInputDrive = "Invalid Input Drive spec";
inline constexpr const char* kDestinationDrive = "Invalid Destination Drive spec";
// The 63 is plain text, tied to no constant, and has to follow the limit if that changes.
inline constexpr const char* kPathTooLong = "Path too long - a path may hold at most 63 characters.";
inline constexpr const char* kCreateAsk = "Output directory does not exist.  Create it? (Y/N)";
inline constexpr const char* kNotCreated = "Directory not created.";
inline constexpr const char* kTreeReading = "Reading directory information.  Please wait.";
inline constexpr const char* kNoHelpFile = "No help file to display...";
// Starts with a space because it is the tail of a message, to be put after a name.
inline constexpr const char* kCannotOpen = " cannot be opened.";
// The quit question's "C" shows this on the message row and also keeps it in exit_message, to be
// printed once the screen is gone.
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kServerDrive = "The server's drive could not be changed.";

}  // namespace kelpo::panes::msg
