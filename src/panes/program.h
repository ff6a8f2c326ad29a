// The program entry shared by kelpo and pkelpo.
#pragma once

#include "panes/flavour.h"

namespace kelpo::panes {

// Runs the program on the real terminal, drives and clock; returns the exit status.
int program_main(int argc, char** argv, const Flavour& flavour);

}  // namespace kelpo::panes
