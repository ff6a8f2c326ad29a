/*
 * Hands the command line to the panes' program_main with the DOS flavour.
 */
#include "panes/program.h"

int main(int argc, char** argv) { return kelpo::panes::program_main(argc, argv, kelpo::panes::dos_flavour()); }
