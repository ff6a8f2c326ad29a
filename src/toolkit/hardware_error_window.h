// The " Hardware device error " window: what failed, where, and the choices the error allows,
// picked with Up, Down and Enter.
#pragma once

#include <string>
#include <vector>

#include "platform/dosfs/dosfs.h"
#include "toolkit/ui.h"

namespace kelpo::toolkit {

enum class DeviceChoice { abort, retry, ignore };

// The three text lines of the window for an error (the error's text, then for a disk error the
// drive and the area, empty for another device).
std::vector<std::string> hardware_error_lines(const platform::DeviceError& e);
// The choices offered: all three for a disk error, in the order abort, retry, ignore; another
// device's error offers only retry ("Hit <RETURN> to continue").
std::vector<DeviceChoice> hardware_error_choices(const platform::DeviceError& e);

// Shows the window, waits for the choice and closes it again. For another device's error Esc
// gives up (ignore), so that a printer that stays broken can always be left; for a disk error
// only Enter chooses.
DeviceChoice hardware_error_window(Ui& ui, const platform::DeviceError& e);

}  // namespace kelpo::toolkit
