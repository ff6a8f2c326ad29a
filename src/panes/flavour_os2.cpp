// The OS/2 flavour (pkelpo): the short quit question, the "OS/2" label, F10 as a list of the
// drives, pop-up prompts that beep twice, notices for a user whose terminal has lost the focus,
// the drive list served to a client, and a tree print without a form feed. Device errors are
// the system's business here: they reach the caller as ordinary failures.
#include "panes/drives.h"
#include "panes/flavour.h"
#include "panes/session.h"
#include "toolkit/screen_layout.h"

namespace kelpo::panes {

namespace {

using namespace config;

class Os2Flavour final : public Flavour {
public:
    std::string_view program_name() const override { return "pkelpo"; }
    // The terminal tells when the user goes elsewhere, for the notices of a finished run.
    void start(Session& s) const override { s.ui.console.report_focus(); }

    std::string_view quit_question() const override { return "Quit Kelpo session? (<ESC> (Y)es)  (N)o ..."; }
    bool quit_c_changes_directory() const override { return false; }
    void draw_frame_label(Session& s) const override {
        const auto& c = s.ui.colors;
        constexpr layout::LabelBox kBox = layout::kSystemBox;
        s.ui.screen.put_text("{" + std::string(kBox.close - kBox.open - 1, ' ') + "}", layout::kBottomFrameRow,
                             kBox.open, c[scrn_border_for], c[scrn_border_bck]);
        s.ui.screen.put_text("OS/2", layout::kBottomFrameRow, kBox.label, c[scrn_high_for], c[scrn_high_bck]);
    }

    int choose_drive(Session& s) const override { return choose_listed_drive(s); }

    bool answers_device_errors() const override { return false; }
    platform::DeviceAnswer device_error(Session&, const platform::DeviceError&) const override {
        return platform::DeviceAnswer::ignore;
    }

    void pop_up_notice(Session& s) const override {
        s.ui.console.beep();
        s.ui.console.beep();
    }
    bool user_elsewhere(Session& s) const override { return !s.ui.console.focused(); }

    std::string_view disk_full_continue_line() const override { return "and hit 'C' to continue ......."; }
    bool disk_full_takes_only_ciq() const override { return true; }

    bool serves_drive_list() const override { return true; }
    bool resets_adapter_for_session() const override { return true; }
    bool tree_print_form_feed() const override { return false; }
};

}  // namespace

const Flavour& os2_flavour() {
    static const Os2Flavour f;  // holds no state
    return f;
}

}  // namespace kelpo::panes
