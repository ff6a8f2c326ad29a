// Where things stand on the 80 x 25 text screen: the main screen's rows and columns, top to
// bottom, and the rectangles of the windows that always open at the same place. Rows and columns
// are 1-based. What stands inside one window is counted from that window's frame in its own file.
#pragma once

#include "platform/video_buffer.h"

namespace kelpo::layout {

// A rectangle, frame included.
struct Box {
    int top, left, bottom, right;
    constexpr bool contains(int row, int col) const {
        return row >= top && row <= bottom && col >= left && col <= right;
    }
};

// A label in a frame line: "{" at open, the label from label on, "}" at close.
struct LabelBox {
    int open, label, close;
    // The entry counts are written over the blanks that start the "       Dirs " labels.
    constexpr int count_col() const { return label + 1; }
};

inline constexpr int kScreenRows = platform::kScreenRows;  // 25
inline constexpr int kScreenCols = platform::kScreenCols;  // 80
inline constexpr int kHiddenCursorRow = platform::kHiddenCursorRow;
inline constexpr Box kFullScreen{1, 1, kScreenRows, kScreenCols};

// ---- The main screen's rows ----
inline constexpr int kNoticeRow = 1;        // maker's notice, author and version, above the frame
inline constexpr int kTitleRow = 2;         // " KELPO File Management " in the title box (rows 1-3)
inline constexpr int kVolumeRow = 3;        // "Path1 Vol =     % full" and pane 2's
inline constexpr int kFreeRow = 4;          // "     free =" of both panes and the directory mask
inline constexpr int kPath1Row = 5;
inline constexpr int kPath2Row = 6;
inline constexpr int kListFrameRow = 7;     // the rule over the lists, with the Dirs and Files counts
inline constexpr int kFirstListRow = 8;
inline constexpr int kLastListRow = 18;
inline constexpr int kCommandFrameRow = 19; // the rule with " Command Line "
inline constexpr int kCommandRow = 20;      // the command line is edited here
inline constexpr int kMessageFrameRow = 21; // the rule with " Messages "; start-up drive errors
inline constexpr int kMessageRow = 22;      // every one-line message and prompt
inline constexpr int kEndCursorRow = 24, kEndCursorCol = 1;  // the cursor when the program ends
inline constexpr int kBottomFrameRow = 25;

// ---- The main screen's columns ----
inline constexpr int kFrameLeftCol = 1, kFrameRightCol = 80;
// Row 1.
inline constexpr int kNoticeCol = 3, kAuthorCol = 55;
inline constexpr int kMajorVersionCol = 74, kVersionDotCol = 77, kMinorVersionCol = 78;
// The title and its box (columns 26-52 of rows 1 to 3).
inline constexpr int kTitleCol = 27;
inline constexpr int kTitleBoxLeft = 26, kTitleBoxWidth = 27;
// The clock in the title box: the time on row 1, the weekday and the date on row 3.
inline constexpr int kClockTimeRow = 1, kClockTimeCol = 34;
inline constexpr int kClockDateRow = 3, kClockWeekdayCol = 29, kClockDateCol = 39;
// The header: labels of pane 1 (and of the paths) on the left, of pane 2 on the right.
inline constexpr int kLeftLabelCol = 3, kRightLabelCol = 55;
inline constexpr int kPercentCol1 = 16, kPercentCol2 = 68, kPercentWidth = 3;
inline constexpr int kFreeCol1 = 15, kFreeCol2 = 67, kFreeWidth = 12;
inline constexpr int kDirMaskLabelCol = 30, kDirMaskCol = 41, kDirMaskWidth = 12;
inline constexpr int kActivePathMarkCol = 2;  // the triangle before the active pane's path
inline constexpr int kPathCol = 12, kPathWidth = 63;
// The statistics column, right of the frame line at column 66.
inline constexpr int kStatsFrameCol = 66;
inline constexpr int kStatsCol = 67;       // labels and byte sums
inline constexpr int kStatsCountCol = 74;  // the numbers of deletes, copies and moves
inline constexpr int kStatsFrameWidth = 13;
inline constexpr int kDirSpaceLabelRow = 8, kDeleteSpaceLabelRow = 10, kCopySpaceLabelRow = 12,
                     kMoveSpaceLabelRow = 14;  // each figure stands on the row below its label
inline constexpr int kNumberOfRow = 17, kDeletesRow = 18, kCopiesRow = 19, kMovesRow = 20;
inline constexpr int kSumWidth = 13, kCountWidth = 6;
// The " Messages " label on row 21.
inline constexpr LabelBox kMessagesBox{34, 35, 45};
// The command line on row 20.
inline constexpr int kCommandCol = 3, kCommandWidth = 63;
// A message is cleared from column 3 over 75 columns and centred on the screen's 80.
inline constexpr int kMessageCol = 3, kMessageWidth = 75;
// Row 25: the maker's box, and the system's name in the OS/2 build.
inline constexpr LabelBox kMakerBox{24, 26, 55};
inline constexpr LabelBox kSystemBox{70, 72, 77};

// ---- The Long display: one pane over the whole width ----
inline constexpr int kLongMarkCol = 3, kLongNameCol = 5, kLongSizeCol = 18, kLongDateCol = 30, kLongTimeCol = 39;
inline constexpr int kLongShareableCol = 47, kLongReadOnlyCol = 51, kLongHiddenCol = 55, kLongSystemCol = 59,
                     kLongArchiveCol = 63;  // the attribute flags, three letters each
inline constexpr int kLongListLeft = 2, kLongListRight = 65;     // the cells a list is drawn over
inline constexpr int kLongMarkerLeft = kFrameLeftCol, kLongMarkerRight = kStatsFrameCol;  // the cursor's triangles
inline constexpr LabelBox kLongDirsBox{20, 21, 33}, kLongFilesBox{47, 48, 61};
inline constexpr LabelBox kLongCommandBox{32, 33, 47};
inline constexpr int kPaneRuleWidth = 64;  // the double rule of rows 7 and 19 before the statistics column

// ---- The Dual display: the panes side by side ----
struct DualPaneColumns {
    int list_left, list_right;      // the cells a list is drawn over
    int marker_left, marker_right;  // the frame columns of the cursor's triangles
    int mark, name, size;
    LabelBox dirs, files;           // on row 7
};
inline constexpr DualPaneColumns kDualPane1{3, 32, 1, 33, 3, 5, 18, {3, 4, 16}, {18, 19, 32}};
inline constexpr DualPaneColumns kDualPane2{35, 65, 34, 66, 36, 38, 51, {36, 37, 49}, {51, 52, 65}};
inline constexpr int kDualDividerCol = 33;  // two frame lines, pane 1's right edge and pane 2's left
inline constexpr LabelBox kDualCommandBox{9, 10, 24};

// ---- The screen of a child program, cleared before it starts ----
inline constexpr int kChildHomeRow = 1, kChildHomeCol = 1;  // the child's output, or the interpreter's notice
inline constexpr int kChildPromptRow = 2;                    // the interactive interpreter below its notice
inline constexpr int kChildErrorRow = 24;                    // a start that failed, a menu line too long
inline constexpr int kChildKeyRow = 25;                      // "hit a key" after the children

// ---- Windows at fixed places ----
// The mark processor's.
inline constexpr Box kProgressWindow{7, 1, 25, 66};
inline constexpr Box kKeyboardInterruptWindow{10, 5, 14, 51};
inline constexpr Box kProcessingErrorWindow{4, 5, 7, 75};
inline constexpr Box kProcessCompletedWindow{10, 5, 15, 62};
inline constexpr Box kFileExistsWindow{10, 5, 22, 62};
inline constexpr Box kDiskFullWindow{10, 5, 18, 62};
inline constexpr Box kPasswordWindow{10, 10, 17, 70};
inline constexpr Box kEncryptAgainWindow{10, 5, 15, 61};
// The panes'.
inline constexpr Box kChangeDriveWindow{8, 15, 15, 45};
inline constexpr Box kSortWindow{5, 15, 14, 55};
inline constexpr Box kMarkHelpWindow{2, 6, 24, 55};
inline constexpr int kFieldHelpLeft = 6, kFieldHelpRight = 76;  // the field help's rows follow the field
// The command line's and the user menu's.
inline constexpr Box kParametersWindow{10, 1, 12, 80};
inline constexpr Box kCommandHelpWindow{3, 3, 21, 79};
// The main menu opens here, and so does a sub-menu that would reach below row 24 or column 80.
inline constexpr int kMenuTop = 4, kMenuLeft = 5, kMenuLastRow = 24;
inline constexpr int kMenuHelpTop = 4, kMenuHelpLeft = 4;  // to column 80, as deep as its lines
// The tree's.
inline constexpr Box kTreeWindow{4, 1, 24, 80};
inline constexpr Box kTreeHelpWindow{2, 15, 23, 65};
// The NetBIOS session's.
inline constexpr Box kNetBiosSessionWindow{10, 23, 17, 51};
inline constexpr Box kNetBiosModeWindow{7, 30, 11, 50};
inline constexpr Box kServerWindow{10, 10, 15, 70};
// The toolkit's.
inline constexpr Box kViewerWindow = kFullScreen;
inline constexpr Box kHardwareErrorWindow{8, 10, 16, 70};
inline constexpr int kMessageBoxLeft = 20, kMessageBoxRight = 64;  // its rows follow its lines

}  // namespace kelpo::layout
