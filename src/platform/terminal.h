// The terminal and process-signal side of the console: whether a stream is a
// terminal, the ANSI escape for a console colour attribute, raw writes that
// are safe inside a signal handler, signal installation, the registers of a
// crash context and the path of the running executable.
#pragma once

#include <cstddef>
#include <cstdint>

bool stream_is_terminal(int fd);

// The escape sequence that shows a console attribute (bit 3 bright, bits 0-2
// blue, green, red; bits 4-7 the background the same way); 7 on black is the
// terminal's default colours.
const char *ansi_color_sequence(uint8_t attribute);

// write(2) the whole buffer, retrying on interruption; usable in a handler.
void raw_write(int fd, const char *text, size_t length);
void raw_write(int fd, const char *text);

// SIGINT (Ctrl+C) handler; null restores the default action.
void install_interrupt_handler(void (*handler)(int));
void restore_default_interrupt();

// The fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), each with
// `handler(signal, siginfo, ucontext)`; null restores the default actions.
void install_crash_handler(void (*handler)(int, void *, void *));
// Inside a crash handler: restore the default action and raise the signal
// again, so that the system's own handling (core dump, exit status) follows.
[[noreturn]] void reraise_with_default(int signal_number);

// The fault address of a siginfo and the registers of a ucontext:
// regs[0] instruction pointer, then rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp.
// Returns false where the host does not provide them.
void *crash_fault_address(void *signal_info);
bool crash_registers(void *context, uint64_t regs[9]);
const char *signal_name(int signal_number);

// The running executable's absolute path; false when it cannot be read.
bool executable_path(char *buffer, size_t size);

// The text of an errno value, or null when the system has none.
const char *system_error_text(int code, char *buffer, size_t size);
int last_system_error();
