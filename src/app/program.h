// The program entry shared by kelpo and pkelpo.
#pragma once

#include "panes/flavour.h"

namespace kelpo::app {

// Runs the program on the real terminal, drives and clock, with every feature wired into the
// session; returns the exit status.
int program_main(int argc, char** argv, const panes::Flavour& flavour);

}  // namespace kelpo::app
