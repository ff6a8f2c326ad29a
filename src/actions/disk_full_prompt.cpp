// The Disk Full prompt: a new diskette, I to leave this file, or Q to end the copy.
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/drives.h"
#include "panes/main_screen.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::actions {

using namespace config;

int prompt_disk_full(MarkProcessor& mp, panes::Pane& source, panes::Pane& destination, panes::FileEntry& entry) {
    panes::Session& s = mp.s;
    toolkit::Ui& ui = s.ui;
    const auto& c = ui.colors;
    ui.idle.reset_idle();
    mp.state.exists_answer = ' ';
    before_prompt(mp);
    const panes::Flavour& flavour = s.flavour;
    flavour.pop_up_notice(s);
    {
        // Inside the window: four lines of question, the answer after the last, the file below.
        constexpr layout::Box kWindow = layout::kDiskFullWindow;
        constexpr int kFirstRow = kWindow.top + 2, kAnswerRow = kFirstRow + 3, kFileRow = kFirstRow + 5;
        constexpr int kTextCol = kWindow.left + 2;
        PopUp window(ui, " Disk Full ", kWindow);
        int hf = c[windo_heading_for], hb = c[windo_heading_bck];
        ui.screen.put_text("This Diskette is full - Insert new, blank diskette", kFirstRow, kTextCol, hf, hb);
        ui.screen.put_text(flavour.disk_full_continue_line(), kFirstRow + 1, kTextCol, hf, hb);
        ui.screen.put_text("'I' to ignore this file .......", kFirstRow + 2, kTextCol, hf, hb);
        ui.screen.put_text("or 'Q' to Exit Copy ....... ", kAnswerRow, kTextCol, hf, hb);
        ui.screen.put_text(entry.name, kFileRow, kTextCol, c[windo_oldinfo_for], c[windo_oldinfo_bck]);
        ui.screen.put_text("File Size =", kFileRow, kTextCol + 14, hf, hb);
        ui.screen.put_text(toolkit::format_figure(entry.size, 13), kFileRow, kTextCol + 26, c[windo_oldinfo_for],
                           c[windo_oldinfo_bck]);
        int answer = 0;
        do {
            answer = read_answer(ui, kAnswerRow, kTextCol + 28, c[windo_newinfo_for], c[windo_newinfo_bck]);
        } while (flavour.disk_full_takes_only_ciq() && answer != 'C' && answer != 'I' && answer != 'Q');
        mp.state.exists_answer = answer > 0 && answer < 256 ? static_cast<char>(answer) : ' ';
    }
    char answer = mp.state.exists_answer;

    platform::VolumeInfo volume;
    // If the query fails, disk_total keeps its earlier figure, while dir_space is zeroed either
    // way.
    if (panes::query_directory(s, destination.path, volume) == 0) destination.disk_total = volume.total_bytes();
    destination.dir_space = 0;
    panes::draw_volume_figures(s, destination);

    // A newly inserted diskette may lack the destination directory, so it is ensured before the
    // copy goes on.
    if (answer != 'Q' && answer != 'I') panes::ensure_output_directory(s, destination.path, false);
    if (answer == 'Q') clear_pane_marks(s, source);
    return answer == 'Q' || answer == 'I' ? -1 : 0;
}

}  // namespace kelpo::actions
