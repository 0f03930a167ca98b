// The ways out of the program: the user's exit (request_exit, which may be
// cancelled), the exit question (confirm_exit) and the single end of the
// program (exit_emulator), which every normal end and every fatal error
// takes.
#pragma once

#include <cstdint>

extern uint8_t exit_flag;    // set to end the host loop at its next turn
extern uint8_t exiting;      // exit_emulator has begun
extern uint8_t disks_asked;  // request_exit already asked about changed disks
// Non-zero unless the console was created for the program, in which case the
// exit waits for a key; request_exit sets it to skip that wait.
extern uint32_t console_start_cursor;

// Exit codes: a normal end is 0, a fatal error 1.
enum { EXIT_NORMAL = 0, EXIT_FATAL = 1 };

// True when the program may exit: at once with [MISC] ConfirmExit off,
// otherwise when "Exit ?" is answered Yes.
bool confirm_exit();

// The user's exit ("main.exit", "mon.exit", the close box, Ctrl+C). Returns
// only when the user cancelled.
void request_exit();

// The single end of the program: releases everything, writes back the files
// that were loaded, prints "\nsee you later!\n" and ends the process with
// `code`.
[[noreturn]] void exit_emulator(int code = EXIT_NORMAL);
