// The file viewer: a file shown read-only over the whole screen, 21 lines of 75 columns under a
// column ruler, with the clock on the bottom frame.
#pragma once

#include <string_view>

#include "platform/dosfs/dosfs.h"

namespace kelpo::toolkit {

class Ui;

enum ViewFileResult : int { kViewDone = 0, kViewCannotOpen = 1, kViewNoMemory = 2, kViewEmpty = 3 };

// Shows the file until Esc; title_name is the name in the title. Returns a ViewFileResult; on a
// failure nothing was drawn.
int view_file(Ui& ui, platform::DosFs& fs, const platform::EntryName& file, std::string_view title_name);

}  // namespace kelpo::toolkit
