// The one-line field editor through which the program reads nearly all input, the idle wait that
// runs while it waits, and the screen blanker that the wait starts.
#pragma once

#include <string>

namespace kelpo::toolkit {

class Ui;

enum FieldFlags : int { kFieldUpper = 0x01, kFieldHidden = 0x80 };

class FieldEditor {
public:
    explicit FieldEditor(Ui& ui) : ui_(ui) {}

    // Edits text (padded to length on return) at (row, col); type 'A' any character or 'N'
    // numeric (digits . - +). Returns the key code that ended the edit: Tab, Enter, Esc, an
    // extended key without an editing meaning, or the key that moved the cursor past the last
    // column. The cursor starts at start_offset, and the blanks below it stay in the text. length
    // is taken as 1-80, a longer text is cut to it, and start_offset is taken as 0 to length - 1.
    int edit_field(char type, int length, std::string& text, int flags, int row, int col, int fg, int bg,
                   int start_offset = 0);

    // Returns when a key is waiting (not read); runs the blanker and the ten-second refresh.
    void wait_for_key();
    // Blanks the screen until a key (which it consumes) is pressed (blanker.cpp).
    void run_screen_blanker();

    // The next edit_field ends at a mouse event (keys::Mouse) too; each edit takes it back.
    bool take_mouse = false;
    bool insert_mode = false;

private:
    Ui& ui_;
};

}  // namespace kelpo::toolkit
