// Program entry and the start-up sequence.
#pragma once

// The whole program: main() only hands over the command line.
int vantor_main(int argc, char **argv);

// The start-up sequence; `count`/`args` are the arguments without the
// program name.
void init_emulator(int count, char **args);

// The INI name of the command line: the argument after the last "-i" (any
// case), or null.
const char *find_ini_argument(int count, char **args);
