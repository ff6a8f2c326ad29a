// The DOS flavour (kelpo): the long quit question whose "C" leaves the user in the active path,
// the " Change Drive " window, and the "Hardware device error" window for device errors.
#include "panes/drives.h"
#include "panes/flavour.h"
#include "panes/quit.h"
#include "panes/session.h"
#include "toolkit/hardware_error_window.h"

namespace kelpo::panes {

namespace {

class DosFlavour final : public Flavour {
public:
    std::string_view program_name() const override { return "kelpo"; }
    void start(Session&) const override {}

    std::string_view quit_question() const override {
        return "Quit Kelpo session? (<ESC> (Y)es)  (N)o  (C)hange to active path..";
    }
    bool quit_c_changes_directory() const override { return true; }
    void draw_frame_label(Session&) const override {}

    int choose_drive(Session& s) const override { return ask_drive_letter(s); }

    bool answers_device_errors() const override { return true; }
    platform::DeviceAnswer device_error(Session& s, const platform::DeviceError& e) const override {
        // No window waits for a key while a peer or an unattended run waits for this copy: the
        // error is its caller's to report.
        if (s.netbios_server || (s.batch_mode && s.unattended_mode)) {
            if (s.netbios_server && s.server_device_note) s.server_device_note(toolkit::hardware_error_lines(e).front());
            return platform::DeviceAnswer::ignore;
        }
        toolkit::DeviceChoice choice = toolkit::hardware_error_window(s.ui, e);
        if (choice == toolkit::DeviceChoice::abort) {
            s.abort_requested = true;
            quit_prompt(s);  // ends the program at once
        }
        return choice == toolkit::DeviceChoice::retry ? platform::DeviceAnswer::retry : platform::DeviceAnswer::ignore;
    }

    void pop_up_notice(Session&) const override {}
    bool user_elsewhere(Session&) const override { return false; }

    std::string_view disk_full_continue_line() const override { return "and hit any key to continue ..."; }
    bool disk_full_takes_only_ciq() const override { return false; }

    bool serves_drive_list() const override { return false; }
    bool resets_adapter_for_session() const override { return false; }
    bool tree_print_form_feed() const override { return true; }
};

}  // namespace

const Flavour& dos_flavour() {
    static const DosFlavour f;  // holds no state
    return f;
}

}  // namespace kelpo::panes
