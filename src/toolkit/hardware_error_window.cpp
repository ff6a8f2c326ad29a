// The hardware-error window: a double frame with a divider under the three lines of text and
// the choices below it, every line centred in the sixty columns inside the frame.
#include "toolkit/hardware_error_window.h"

#include "toolkit/keys.h"
#include "toolkit/screen_layout.h"

namespace kelpo::toolkit {

namespace {

using config::ColorSlot;

// Turns a DeviceError into text and choices, then runs a modal key loop that hands back one
// DeviceChoice. hardware_error_lines and hardware_error_choices depend on the error alone, and
// hardware_error_window draws what they return. The position in the choices vector serves as both
// the screen row and the selection index, so drawing and choosing stay in step. The window style
// is shared state, borrowed for the window's lifetime and put back after it closes.
constexpr const char* kErrorTexts[] = {
    "Attempted to write to a write-protected disk",
    "Unknown unit (source of error not known)",
    "Drive not ready",
    "Unkown command",
    "Invalid Cyclic Redundancy Check (CRC)",
    "Length of drive request structure is bad",
    "Seek error",
    "Unkown media type",
    "Sector not found",
    "Printer out of paper",
    "Write fault",
    "Read fault",
    "General failure",
};
constexpr const char* kAreaNames[] = {"MS-DOS", "File Allocation Table (FAT)", "Directory", "Data area"};

constexpr int kTop = layout::kHardwareErrorWindow.top, kLeft = layout::kHardwareErrorWindow.left;
constexpr int kBottom = layout::kHardwareErrorWindow.bottom, kRight = layout::kHardwareErrorWindow.right;
// The three text lines take kTop + 1 to kTop + 3, so the divider comes at kTop + 4 and the choices
// directly after it.
constexpr int kDividerRow = kTop + 4, kFirstChoiceRow = kDividerRow + 1;
constexpr int kInnerWidth = 60;

std::string choice_text(DeviceChoice c, bool other_device) {
    // Another device's only choice is retry, which gets this neutral wording instead of the retry
    // text.
    if (other_device) return "Hit <RETURN> to continue";
    switch (c) {
        case DeviceChoice::abort: return "Abort the program";
        case DeviceChoice::retry: return "Retry operation";
        case DeviceChoice::ignore: return "Ignore process";
    }
    return {};
}

void put_centred(Ui& ui, const std::string& text, int row, int fg, int bg) {
    // A 44-character text starts at kLeft + 8, since (60 - 44) / 2 is 8; an odd remainder leaves
    // the extra blank on the right.
    int col = kLeft + (kInnerWidth - static_cast<int>(text.size())) / 2;
    ui.screen.put_text(text, row, col, fg, bg);
}

}  // namespace

std::vector<std::string> hardware_error_lines(const platform::DeviceError& e) {
    std::vector<std::string> lines(3);
    // The code indexes the table directly, so the order of the texts matters; a code outside 0 to
    // 12 leaves the line empty and the window skips it.
    if (e.code >= 0 && e.code < static_cast<int>(std::size(kErrorTexts))) lines[0] = kErrorTexts[e.code];
    if (!e.other_device) {
        // Drives count from 1 here: drive 3 gives 'A' + 3 - 1, which is 'C'.
        lines[1] = std::string("Disk error ") + (e.writing ? "writing to" : "reading from") + " drive " +
                   static_cast<char>('A' + e.drive - 1) + ",";
        // The mask keeps the index inside the four area names whatever value the area holds.
        lines[2] = std::string("error occured in ") + kAreaNames[static_cast<int>(e.area) & 3];
    }
    return lines;
}

std::vector<DeviceChoice> hardware_error_choices(const platform::DeviceError& e) {
    if (e.other_device) return {DeviceChoice::retry};
    return {DeviceChoice::abort, DeviceChoice::retry, DeviceChoice::ignore};
}

DeviceChoice hardware_error_window(Ui& ui, const platform::DeviceError& e) {
    const auto& c = ui.colors;
    WindowStyle saved = ui.windows.style();
    WindowStyle style;  // the double frame, with the shadow of the windows
    style.shadow_color = c[ColorSlot::windo_shadow];
    ui.windows.set_window_style(style);
    int border = c[ColorSlot::windo_border_for], border_bg = c[ColorSlot::windo_border_bck];
    ui.windows.open_window(" Hardware device error ", c[ColorSlot::windo_title], kTop, kLeft, kBottom, kRight, border,
                           border_bg, c[ColorSlot::windo_background]);
    // From frame to frame (the sixty columns of the text would carry it one past the window,
    // where closing would not take it away).
    std::string divider = "\xC7" + std::string(kRight - kLeft - 1, '\xC4') + "\xB6";
    ui.screen.put_text(divider, kDividerRow, kLeft, border, border_bg);
    int fg = c[ColorSlot::windo_oldinfo_for], bg = c[ColorSlot::windo_oldinfo_bck];
    std::vector<std::string> lines = hardware_error_lines(e);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty()) put_centred(ui, lines[i], kTop + 1 + static_cast<int>(i), fg, bg);
    std::vector<DeviceChoice> choices = hardware_error_choices(e);
    // A choice is redrawn with the same text at the same place, so only its colours change and
    // nothing has to be erased.
    auto draw_choice = [&](size_t i, bool current) {
        put_centred(ui, choice_text(choices[i], e.other_device), kFirstChoiceRow + static_cast<int>(i),
                    current ? c[ColorSlot::error_for] : fg, current ? c[ColorSlot::error_bck] : bg);
    };
    for (size_t i = 0; i < choices.size(); ++i) draw_choice(i, i == 0);
    ui.screen.hide_cursor();

    size_t current = 0;
    // This initial value is returned only when Esc leaves the loop; Enter always overwrites it.
    DeviceChoice chosen = DeviceChoice::ignore;
    for (;;) {
        int key = ui.read_key();
        if (key == keys::Enter) {
            chosen = choices[current];
            break;
        }
        if (key == keys::Esc && e.other_device) break;
        if (key != keys::Up && key != keys::Down) continue;
        draw_choice(current, false);
        size_t n = choices.size();
        // Both directions wrap. Adding n before subtracting keeps the unsigned index from going
        // below zero: with three choices, Up from 0 gives (0 + 3 - 1) % 3 = 2. With a single
        // choice the index stays 0.
        current = key == keys::Up ? (current + n - 1) % n : (current + 1) % n;
        draw_choice(current, true);
    }
    ui.windows.close_window();
    ui.windows.set_window_style(saved);
    return chosen;
}

}  // namespace kelpo::toolkit
