// The console: the program's only log. Coloured error, warning and fact
// lines, the system-error line, the DirectX/waveOut-style failure lines of
// the host drivers, and the two last-resort hooks: the Ctrl+C handler and the
// crash report. Colours are the console attributes below; on a terminal they
// become ANSI escapes, on a pipe or file plain text.
#pragma once

#include <cstdint>

// Console text attributes (bit 3 bright, bits 0-2 blue, green, red).
enum : uint8_t {
  CON_SYSERR = 4,    // red: the text of a system error
  CON_LABEL = 3,     // cyan: labels such as "cpu: "
  CON_NORMAL = 7,    // white: ordinary text, the "error: " label
  CON_GREEN = 10,    // bright green: the INI path and other good news
  CON_VALUE = 11,    // bright cyan: values after a label
  CON_ERROR = 12,    // bright red: error text, failed platform calls, crash report
  CON_WARNING = 14,  // bright yellow: "warning: " lines
  CON_BANNER = 15,   // bright white: the start-up banner
};

void set_console_color(uint8_t attribute);

// "error: " in white, the message in bright red, a newline. The plain form
// prints `text` as it is (safe for file names and other outside text); the
// f form takes a format checked by the compiler.
void print_error(const char *text);
void print_errorf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// print_error, then exit_emulator with exit code 1. Never returns.
[[noreturn]] void fatal_error(const char *text);
[[noreturn]] void fatal_errorf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The system's text of an errno value ("system error message: " and the
// text), or "system error code: " and the code as %04X when there is none.
// -1 stands for the current errno.
void print_system_error(int code = -1);
inline void print_win32_error(int code = -1) { print_system_error(code); }

// "%s: %s\n" in bright red: the failed call as written at the call site and
// the name of its result (the platform library's error text). The colour
// stays bright red: callers nearly always go on to exit_emulator.
void print_dx_error(const char *call, const char *result_name);
// The same for a waveOut-style multimedia result code (named by the table of
// mm_result_name).
void print_mm_error(const char *call, uint32_t result);
// Writes the name of a multimedia result into `buffer` (at least 32 bytes)
// and returns it.
const char *mm_result_name(uint32_t result, char *buffer);

// A modal error box over the main window (caption "Error", one OK button),
// under the modal-dialog pattern.
void show_error_box(const char *text);

// A modal Yes/No question (the question icon). Until the dialog layer exists
// it asks on the terminal; with no terminal to ask on the answer is Yes.
bool ask_yes_no(const char *text, const char *caption);
// Set by the host while the main window exists: asks the question in a box
// over the window; `shown` false when it could not (the terminal asks then).
extern bool (*host_question_box)(const char *text, const char *caption, bool *shown);

// Ctrl+C: the SIGINT handler only notes the request; the main thread calls
// poll_console_interrupt once per host-loop pass, which asks confirm_exit
// and sets exit_flag on yes. A second Ctrl+C while the first is still
// unanswered ends the process the default way (the program is stuck).
void console_ctrl_handler(int signal_number);
bool poll_console_interrupt();  // true when a request was taken (either answer)
bool console_interrupt_pending();

// The crash report: a signal handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT that prints the signal, the faulting address and the registers in
// bright red and then re-raises the signal with its default action.
void report_crash(int signal_number, void *signal_info, void *context);

// Installed by the program entry. The exit path keeps them to the end.
void install_console_handlers();
void remove_console_handlers();
