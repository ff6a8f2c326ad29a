// What differs between the DOS-flavoured kelpo and the OS/2-flavoured pkelpo: one interface,
// one implementation a file (flavour_dos.cpp, flavour_os2.cpp), the one in use picked by the
// program entry. The rest of the program asks the flavour and never which one it is; the spine
// wires what reaches the DOS view, the actions and the transport.
#pragma once

#include <string_view>

#include "platform/dosfs/dosfs.h"

namespace kelpo::panes {

class Session;

class Flavour {
public:
    virtual ~Flavour() = default;

    virtual std::string_view program_name() const = 0;
    // Set up once the session is there, before start-up (the terminal's focus reports).
    virtual void start(Session& s) const = 0;

    // The quit question; with "C" changing to the active path, or "C" quitting as "Y" does.
    virtual std::string_view quit_question() const = 0;
    virtual bool quit_c_changes_directory() const = 0;
    // What the flavour adds to the bottom frame of the main screen.
    virtual void draw_frame_label(Session& s) const = 0;

    // F10: the drive the user chose for the active pane (1 = A), 0 when left with Esc.
    virtual int choose_drive(Session& s) const = 0;

    // Whether device errors (a write-protected disk, a drive not ready, a read or write fault,
    // the printer) are put to the user; device_error then asks (and may end the program).
    virtual bool answers_device_errors() const = 0;
    virtual platform::DeviceAnswer device_error(Session& s, const platform::DeviceError& e) const = 0;

    // Before a prompt that has to reach the user wherever they are (File Exists, Disk Full, and
    // the notices for a user who is elsewhere): the two beeps of a pop-up, or nothing.
    virtual void pop_up_notice(Session& s) const = 0;
    // Whether the user is elsewhere (the terminal has lost the focus) and the flavour then
    // notices the end of a mark run and a Processing Error with a pop-up.
    virtual bool user_elsewhere(Session& s) const = 0;

    // The Disk Full prompt: its second line, and whether only C, I and Q are taken (asked again
    // after any other key), or every key (any other than I and Q continues).
    virtual std::string_view disk_full_continue_line() const = 0;
    virtual bool disk_full_takes_only_ciq() const = 0;

    // A NetBIOS server answers the request for its drive letters.
    virtual bool serves_drive_list() const = 0;
    // The adapter is reset (2 sessions, 2 commands) once a session is set up, before its server
    // or client starts.
    virtual bool resets_adapter_for_session() const = 0;
    // The directory-tree print ends with a form feed.
    virtual bool tree_print_form_feed() const = 0;
};

const Flavour& dos_flavour();
const Flavour& os2_flavour();

}  // namespace kelpo::panes
