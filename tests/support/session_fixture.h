// A fresh session over a temporary drive C:, a headless console and a test clock.
#pragma once

#include <memory>

#include "app/features.h"
#include "panes/session.h"
#include "platform/dosfs/dosfs.h"
#include "platform/terminal/headless_console.h"
#include "support/temp_dir.h"
#include "toolkit/ui.h"

namespace kelpo::testing {

struct SessionFixture {
    explicit SessionFixture(const panes::Flavour& flavour = panes::dos_flavour())
        : console(&clock),
          fs(std::vector<platform::DriveMapping>{{'C', dir.str()}}, dir.str()),
          ui(console, clock),
          session(ui, fs, flavour) {
        app::install_features(session);  // keys that reach the main loop act as in the program
    }

    TempDir dir;
    platform::TestClock clock;
    platform::HeadlessConsole console;
    platform::DosFs fs;
    toolkit::Ui ui;
    panes::Session session;

    const platform::VideoBuffer& video() const { return console.video(); }
    std::string row(int r) const { return console.video().row_text(r); }
};

}  // namespace kelpo::testing
