// vantor: a ZX Spectrum and compatibles emulator. The whole program lives in
// the core library; this file only hands over the command line.
#include "machine/startup.h"

int main(int argc, char **argv) { return vantor_main(argc, argv); }
