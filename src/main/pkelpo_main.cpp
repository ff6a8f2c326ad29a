#include "panes/program.h"

int main(int argc, char** argv) { return kelpo::panes::program_main(argc, argv, kelpo::panes::os2_flavour()); }
