/*
 * Hands the command line to the app's program_main with the OS/2 flavour.
 */
#include "app/program.h"

int main(int argc, char** argv) { return kelpo::app::program_main(argc, argv, kelpo::panes::os2_flavour()); }
