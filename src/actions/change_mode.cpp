// The change-mode pass: the attribute changes of the CHMOD command (or of the program's
// arguments) applied to every file marked H.
#include <array>

#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/pane_display.h"
#include "platform/ascii.h"

namespace kelpo::actions {

using namespace config;

namespace {

struct AttributeLetter {
    char letter;
    uint8_t bit;
};

// Each letter stands for one bit; S is the shareable bit, so the system bit goes by Y.
constexpr std::array<AttributeLetter, 5> kAttributeLetters = {{
    {'R', platform::kAttrReadOnly},
    {'H', platform::kAttrHidden},
    {'Y', platform::kAttrSystem},
    {'A', platform::kAttrArchive},
    {'S', platform::kAttrShareable},
}};

constexpr const char* kModeRefused = "Attributes not changed.";

// While the pass draws entry lines, the pane's old-info colours are the window's.
class EntryColours {
public:
    // Both old values are saved by the initialisers before the body overwrites them, so the
    // destructor can put them back on every way out of the pass.
    explicit EntryColours(config::ColorScheme& c) : c_(c), fg_(c[scrn_oldinfo_for]), bg_(c[scrn_oldinfo_bck]) {
        c_[scrn_oldinfo_for] = c_[windo_oldinfo_for];
        c_[scrn_oldinfo_bck] = c_[windo_oldinfo_bck];
    }
    ~EntryColours() {
        c_[scrn_oldinfo_for] = fg_;
        c_[scrn_oldinfo_bck] = bg_;
    }
    // A copy would restore the colours a second time, at its own end.
    EntryColours(const EntryColours&) = delete;
    EntryColours& operator=(const EntryColours&) = delete;

private:
    config::ColorScheme& c_;
    uint8_t fg_, bg_;
};

}  // namespace

// Changes apply in list order, so the last one for a letter wins: "+R" then "-r" leaves read-only
// clear. Only the sign and the first letter of an item count, so "+RH" sets R alone.
uint8_t changed_attributes(uint8_t attr, const std::vector<std::string>& changes) {
    for (const std::string& item : changes) {
        // An item without a sign or a letter is skipped; one with an unknown letter matches
        // nothing in the table and changes nothing.
        if (item.size() < 2 || (item[0] != '+' && item[0] != '-')) continue;
        char letter = platform::upper_ascii(item[1]);
        for (const auto& a : kAttributeLetters) {
            if (a.letter != letter) continue;
            attr = item[0] == '+' ? static_cast<uint8_t>(attr | a.bit) : static_cast<uint8_t>(attr & ~a.bit);
        }
    }
    return attr;
}

platform::DosResult apply_attribute_changes(panes::Session& s, panes::FileEntry& entry, const std::string& directory) {
    entry.attr = changed_attributes(entry.attr, s.attribute_changes);
    platform::EntryName name = entry_name(directory, entry);
    // The directory bit stays in the entry but is kept out of the value written to the disk.
    auto attr = static_cast<uint8_t>(entry.attr & ~platform::kAttrDirectory);
    return s.fs.guarded(name, platform::DiskArea::directory, platform::IoSide::write,
                        [&] { return s.fs.set_attributes(name, attr); });
}

PassResult change_mode_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files) {
    ProcessingState& st = mp.state;
    // An empty list has -1 here, and no window is opened for it.
    if (pane.last_file < 0) return PassResult::done;
    ProgressWindow window(mp, " Change file Mode ");
    // Declared after the window, so the pane's colours are back before the window is destroyed.
    EntryColours colours(mp.s.ui.colors);
    // The smaller bound keeps the index inside the list: last_file 9 with 4 entries gives 3.
    int last = std::min(pane.last_file, static_cast<int>(files.size()) - 1);
    for (st.entry_index = 0; st.entry_index <= last; ++st.entry_index) {
        panes::FileEntry& entry = *files[static_cast<size_t>(st.entry_index)];
        if (entry.mark == 'H') {
            platform::DosResult r = apply_attribute_changes(mp.s, entry, pane.path);
            // Drawn after the change, so the line shows the entry's new attributes.
            panes::draw_entry_long(mp.s, entry, next_progress_row(mp));
            // The window says nothing of a refused change; the run's report counts it, and the
            // entry is left B as not done.
            if (r != platform::DosResult::ok) {
                entry.mark = kMarkNotDone;
                count_failure(mp, kModeRefused);
            }
        }
        // Asked after every entry, marked or not; a stop falls between files, and changes already
        // made remain.
        if (check_stop_key(mp)) {
            window.close();
            return PassResult::stopped;
        }
    }
    window.finish();
    return PassResult::done;
}

}  // namespace kelpo::actions
