// The encrypt pass of the E and N marks: the password dialog, the progress lines, the question
// for files that are encrypted already, and the texts of the engine's result codes.
#include "actions/encrypted_file.h"
#include "actions/later_passes.h"
#include "actions/passes.h"
#include "actions/progress_window.h"
#include "panes/pane_display.h"
#include "toolkit/screen_layout.h"
#include "toolkit/text.h"

namespace kelpo::actions {

using namespace config;

namespace {

// Runs through a pane's list and encrypts the entries marked E and decrypts those marked N, one at
// a time through process_entry. The key table and the password are put in the MarkProcessor before
// the first entry. The position in the list, the answer about existing files and the leave to
// encrypt again are kept in its state, which the called steps share. A failed entry shows its
// error text and the pass goes on, except that a file left as already encrypted ends it.
constexpr int kEnterKey = 13;
constexpr int kValidationTries = 3;

// Keys up to Enter, at most 20 stored; each stored key shows as "?". Extended keys carry no
// character and are not stored.
std::string read_password(toolkit::Ui& ui, int row, int col) {
    const auto& c = ui.colors;
    std::string text;
    for (;;) {
        ui.screen.set_cursor_pos(row, col + static_cast<int>(text.size()));
        int key = ui.read_key();
        // The length is tested after the key is read: with 20 characters stored, the next key ends
        // the entry whatever it is, and is dropped.
        if (key == kEnterKey || text.size() >= kMaxPasswordLength) break;
        if (key <= 0 || key > 255) continue;
        ui.screen.put_text("?", row, col + static_cast<int>(text.size()), c[windo_newinfo_for], c[windo_newinfo_bck]);
        text.push_back(static_cast<char>(key));
    }
    return text;
}

// "Encrypting file again": true for Y.
bool ask_encrypt_again(MarkProcessor& mp) {
    toolkit::Ui& ui = mp.s.ui;
    const auto& c = ui.colors;
    before_prompt(mp);
    constexpr layout::Box kWindow = layout::kEncryptAgainWindow;
    PopUp window(ui, " Encrypting file again ", kWindow);
    ui.screen.put_text("Files are already encrypted,", kWindow.top + 2, kWindow.left + 2, c[windo_heading_for],
                       c[windo_heading_bck]);
    constexpr int kQuestionRow = kWindow.top + 3;
    ui.screen.put_text("do you wish to encrypt them again? (Y)es, (N)o...,", kQuestionRow, kWindow.left + 2,
                       c[windo_heading_for], c[windo_heading_bck]);
    ui.screen.hide_cursor();
    // A click on "(Y)es" or "(N)o" answers as its key.
    int key = ui.read_choice_key(kQuestionRow);
    // Any key but Y or y counts as no, and a no ends the whole pass in encrypt_pass.
    return key == 'Y' || key == 'y';
}

// The given pane is tried first, so it wins when both panes show the same path. Pane 2 is the
// fallback without a comparison: a path that neither pane shows also yields pane 2.
panes::Pane& pane_of_path(MarkProcessor& mp, panes::Pane& pane, const std::string& path) {
    if (pane.path == path) return pane;
    return mp.s.pane1.path == path ? mp.s.pane1 : mp.s.pane2;
}

}  // namespace

int get_encryption_password(MarkProcessor& mp) {
    toolkit::Ui& ui = mp.s.ui;
    const auto& c = ui.colors;
    // Inside the window: the two questions with their answers, the outcome two rows below.
    constexpr layout::Box kWindow = layout::kPasswordWindow;
    constexpr int kPasswordRow = kWindow.top + 2, kValidationRow = kPasswordRow + 1, kOutcomeRow = kPasswordRow + 3;
    constexpr int kTextCol = kWindow.left + 5, kAnswerCol = kWindow.left + 23;
    PopUp window(ui, "Get Encryption Password", kWindow);
    ui.screen.put_text("Enter password...", kPasswordRow, kTextCol, c[windo_heading_for], c[windo_heading_bck]);
    std::string password = read_password(ui, kPasswordRow, kAnswerCol);
    // Only the validation is repeated. The password itself is asked once, so a typing slip there
    // can't be mended by the three tries.
    for (int tries = 0; tries < kValidationTries; ++tries) {
        ui.screen.put_text("Enter validation.", kValidationRow, kTextCol, c[windo_heading_for], c[windo_heading_bck]);
        // Wipes the question marks of the previous try, which would otherwise stay to the right of
        // a shorter new one.
        ui.screen.put_text(std::string(kMaxPasswordLength + 1, ' '), kValidationRow, kAnswerCol, c[windo_heading_for],
                           c[windo_heading_bck]);
        std::string validation = read_password(ui, kValidationRow, kAnswerCol);
        if (validation == password) {
            mp.password = password;
            return 0;
        }
        ui.screen.put_text("Validation mis-match!  Retry.", kOutcomeRow, kTextCol, c[error_for], c[error_bck]);
    }
    ui.screen.put_text("Maximum number of tries reached.  ENCRYPTION ABORTED!!", kOutcomeRow, kTextCol, c[error_for],
                       c[error_bck]);
    ui.screen.show_prompt_line(kOutcomeRow + 1, "Hit any KEY to continue...");
    ui.read_key();
    // After a failed dialog no password from an earlier pass remains in the MarkProcessor.
    mp.password.clear();
    return -1;
}

PassResult encrypt_pass(MarkProcessor& mp, panes::Pane& pane, panes::EntryList& files, const std::string& input_path,
                        const std::string& output_path, bool ask_password, OutputAttributes attributes) {
    ProcessingState& st = mp.state;
    // The key table of the environment, or the built-in one with a word why, on the message
    // row that the password dialog leaves in sight.
    std::string problem;
    mp.crypt_key = crypt_key_from_environment(problem);
    if (!problem.empty()) mp.s.ui.screen.show_error_line(layout::kMessageRow, problem);
    // The progress window isn't open yet, so this return and the next don't go through window.end,
    // as the later ones do.
    if (ask_password && get_encryption_password(mp) == -1) return PassResult::quit;
    if (pane.last_file < 0) return PassResult::done;
    (void)input_path;
    panes::Pane& output = pane_of_path(mp, pane, output_path);
    ProgressWindow window(mp, " Encrypting / uN-encrypting ");
    st.encrypt_again = false;
    // Taken once before the loop, because marks are counted and uncounted in the same stats on the
    // way and the "of" figure should stay steady.
    int total = pane.stats->crypts;
    int ordinal = 0;

    platform::DirectoryHold hold(mp.s.fs);
    // last_file is an inclusive index and is held within the list: with last_file 9 and 8 entries,
    // the loop ends at 7.
    int last = std::min(pane.last_file, static_cast<int>(files.size()) - 1);
    for (st.entry_index = 0; st.entry_index <= last; ++st.entry_index) {
        panes::FileEntry& entry = *files[static_cast<size_t>(st.entry_index)];
        // A copy, since the entry's own mark may be changed during processing and is needed again
        // for a repeat.
        char mark = entry.mark;
        if (mark != 'E' && mark != 'N') continue;
        EntryAction action = mark == 'E' ? EntryAction::encrypt : EntryAction::decrypt;
        ++ordinal;
        write_progress_line(mp, std::string(mark == 'E' ? "En" : "uN") + "crypting" +
                                    toolkit::format_figure(static_cast<uint64_t>(ordinal), 6, false) + " of" +
                                    toolkit::format_figure(static_cast<uint64_t>(total), 6, false) + " :" + entry.name);
        if (confirm_file_exists(mp, pane, output, entry, 'Y') == -1) {
            // An entry that isn't confirmed loses its mark and its share in the counts, and is not
            // processed.
            panes::uncount_mark(*pane.stats, mark, entry.size);
            entry.mark = ' ';
        } else {
            int result = process_entry(mp, action, pane, output, files, attributes);
            // Runs at most once per entry: a yes sets encrypt_again, which ends the loop after the
            // repeat and also spares the later files the question. After a no, the result stays
            // kEncryptAlready and the pass quits below.
            while (result == kEncryptAlready && !st.encrypt_again) {
                if (!ask_encrypt_again(mp)) break;
                st.encrypt_again = true;
                entry.mark = mark;  // offered again as it was
                panes::count_mark(*pane.stats, ' ', mark, entry.size);
                result = process_entry(mp, action, pane, output, files, attributes);
            }
            if (result != 0) write_progress_error(mp, encrypt_error_text(result));
            if (result == kEncryptAlready) {
                return window.end(PassResult::quit);
            }
        }
        // Tested after both branches, so that a Q ends the pass whether or not the entry was
        // processed.
        if (st.exists_answer == 'Q') {
            return window.end(PassResult::quit);
        }
        if (check_stop_key(mp)) {
            return window.end(PassResult::stopped);
        }
    }
    return window.end(PassResult::done);
}

}  // namespace kelpo::actions
