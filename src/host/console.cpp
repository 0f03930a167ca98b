// Console reporting: coloured error, warning and fact lines, the system
// error line, the failure lines of the host drivers, the Ctrl+C request and
// the crash report. Text goes to standard output; the colour escapes are
// written only while it is a terminal, so logs and pipes get plain text.
#include "host/console.h"

#include <unistd.h>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dialogs.h"
#include "machine/exit_path.h"
#include "platform/terminal.h"

// Writes coloured messages to standard output and holds the hooks for Ctrl+C and crashes. Ordinary
// lines go through stdio, switching colour around each part, and the fatal forms then leave
// through exit_emulator. Ctrl+C is handled in two halves that share one flag: the signal handler
// sets it, and the main thread later clears it and asks whether to quit. A crash report is instead
// gathered in a fixed buffer, written in one call and followed by the signal's default action.
// Both hooks take effect once install_console_handlers has run.
void set_console_color(uint8_t attribute) {
  if (!stream_is_terminal(STDOUT_FILENO)) return;
  std::fputs(ansi_color_sequence(attribute), stdout);
}

void print_error(const char *text) {
  set_console_color(CON_NORMAL);
  std::fputs("error: ", stdout);
  set_console_color(CON_ERROR);
  std::fputs(text ? text : "", stdout);
  set_console_color(CON_NORMAL);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

// Formats into a fixed buffer, so a message longer than 1023 characters is cut. The finished text
// goes on as plain text, so a percent sign that came in through an argument is not read as a
// format again.
void print_errorf(const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  print_error(text);
}

void fatal_error(const char *text) {
  print_error(text);
  exit_emulator(EXIT_FATAL);
}

void fatal_errorf(const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  fatal_error(text);
}

void print_system_error(int code) {
  // errno is fetched before any other call, since the output calls below could change it.
  if (code == -1) code = last_system_error();
  char buffer[512];
  char *text = nullptr;
  if (system_error_text(code, buffer, sizeof buffer)) {
    // The system's text may carry surrounding white space of its own.
    text = buffer;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
      text[--n] = 0;
    // A text of nothing but white space counts as no text, so the code is printed instead: 2
    // appears as "0002".
    if (!*text) text = nullptr;
  }
  set_console_color(CON_NORMAL);
  std::fputs(text ? "system error message: " : "system error code: ", stdout);
  set_console_color(CON_SYSERR);
  if (text) std::printf("%s\n", text);
  else std::printf("%04X\n", unsigned(code));
  set_console_color(CON_NORMAL);
  std::fflush(stdout);
}

void print_dx_error(const char *call, const char *result_name) {
  set_console_color(CON_ERROR);
  std::printf("%s: %s\n", call ? call : "", result_name ? result_name : "");
  std::fflush(stdout);
}

// The caller's 32 bytes cover both outcomes: the longest table name has 20 characters, and the
// fallback with its eight hex digits has 24, each plus the terminator.
const char *mm_result_name(uint32_t result, char *buffer) {
  static const struct {
    uint32_t code;
    const char *name;
  } names[] = {
      {0, "ok"},
      {4, "MMSYSERR_ALLOCATED"},
      {5, "MMSYSERR_INVALHANDLE"},
      {6, "MMSYSERR_NODRIVER"},
      {7, "MMSYSERR_NOMEM"},
      {10, "MMSYSERR_INVALFLAG"},
      {32, "WAVERR_BADFORMAT"},
      {34, "WAVERR_UNPREPARED"},
      {35, "WAVERR_SYNC"},
  };
  for (const auto &n : names)
    if (n.code == result) return std::strcpy(buffer, n.name);
  std::snprintf(buffer, 32, "unknown error (%08X)", unsigned(result));
  return buffer;
}

void print_mm_error(const char *call, uint32_t result) {
  char name[32];
  print_dx_error(call, mm_result_name(result, name));
}

void show_error_box(const char *text) {
  // The texts break their lines the Windows way.
  std::string shown;
  // Carriage returns are dropped and line feeds kept, so "a\r\nb" is shown as "a\nb". A null text
  // gives an empty box.
  for (const char *c = text ? text : ""; *c; ++c)
    if (*c != '\r') shown += *c;
  under_modal_pattern([&] { message_box(shown.c_str(), "Error", Buttons::Ok, BoxIcon::Error); });
}

bool (*host_question_box)(const char *text, const char *caption, bool *shown);

bool ask_yes_no(const char *text, const char *caption) {
  if (host_question_box) {
    bool shown = false;
    const bool yes = host_question_box(text, caption, &shown);
    // The hook's answer counts only if it reports that the box was shown; otherwise its return
    // value is ignored and the question moves on to the terminal.
    if (shown) return yes;
  }
  if (!stream_is_terminal(STDIN_FILENO)) return true;
  set_console_color(CON_WARNING);
  std::printf("%s: %s [y/n] ", caption ? caption : "", text ? text : "");
  set_console_color(CON_NORMAL);
  std::fflush(stdout);
  char answer[64];
  // End of input counts as Yes, like a missing terminal above. Once a line is read, only its first
  // character decides: "yes" is Yes, while an empty line or " y" is No.
  if (!std::fgets(answer, sizeof answer, stdin)) return true;
  return answer[0] == 'y' || answer[0] == 'Y';
}

// ---- Ctrl+C -------------------------------------------------------------

static volatile sig_atomic_t interrupt_pending = 0;

// Runs in signal context, so it does no more than test and set a sig_atomic_t; the question itself
// has to wait for poll_console_interrupt.
void console_ctrl_handler(int) {
  if (interrupt_pending) {
    // The main thread has not taken the first request: it is stuck, so let
    // this one end the process as an unhandled Ctrl+C would.
    restore_default_interrupt();
    raise(SIGINT);
    return;
  }
  interrupt_pending = 1;
}

bool console_interrupt_pending() { return interrupt_pending != 0; }

bool poll_console_interrupt() {
  if (!interrupt_pending) return false;
  // Cleared before the question is asked, so that a Ctrl+C during confirm_exit is noted as a new
  // request. Were it still set, the handler would take the main thread for stuck and end the
  // process.
  interrupt_pending = 0;
  if (confirm_exit()) exit_flag = 1;
  return true;
}

// ---- crash report ---------------------------------------------------------

namespace {

// Async-signal-safe text building: no stdio inside the handler.
struct CrashText {
  char text[512];
  // Bytes used so far. The text has no terminating NUL, so the writer must pass this length;
  // whatever does not fit in the buffer is dropped.
  size_t length = 0;
  void add(const char *s) {
    while (*s && length < sizeof text) text[length++] = *s++;
  }
  // Emits exactly `digits` digits from the highest nibble down, with leading zeros: 0x1F with 4
  // digits gives "001F".
  void add_hex(uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
      if (length >= sizeof text) return;
      text[length++] = "0123456789ABCDEF"[(value >> (i * 4)) & 15];
    }
  }
  void add_decimal(unsigned value) {
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse: 15 is stored as '5', '1' and
    // added as "15". Testing after the first digit lets 0 print as "0".
    do digits[n++] = char('0' + value % 10);
    while ((value /= 10) && n < 12);
    while (n > 0 && length < sizeof text) text[length++] = digits[--n];
  }
};

}  // namespace

void report_crash(int signal_number, void *signal_info, void *context) {
  bool colour = stream_is_terminal(STDOUT_FILENO);
  CrashText out;
  if (colour) out.add(ansi_color_sequence(CON_ERROR));
  out.add("\nsignal ");
  out.add_decimal(unsigned(signal_number));
  out.add(" (");
  out.add(signal_name(signal_number));
  out.add(") at address ");
  out.add_hex(uint64_t(reinterpret_cast<uintptr_t>(crash_fault_address(signal_info))), 16);
  uint64_t regs[9];
  if (crash_registers(context, regs)) {
    static const char *const labels[9] = {
        " rip=", "\nrax=", " rbx=", " rcx=", " rdx=", "\nrsi=", " rdi=", " rbp=", " rsp="};
    // labels[i] names regs[i], so the label order must match the order in which crash_registers
    // fills the array. When that call fails, the report simply has no registers.
    for (int i = 0; i < 9; ++i) {
      out.add(labels[i]);
      out.add_hex(regs[i], 16);
    }
  }
  out.add("\n");
  if (colour) out.add(ansi_color_sequence(CON_NORMAL));
  raw_write(STDOUT_FILENO, out.text, out.length);
  // Must stay last: the default action of a crash signal ends the process, so the report has to be
  // written by now.
  reraise_with_default(signal_number);
}

// Call this before anything is printed: the C standard allows setvbuf only ahead of other
// operations on the stream.
void install_console_handlers() {
  // Line buffering, so that a crash or a signal loses no finished line.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  install_interrupt_handler(console_ctrl_handler);
  install_crash_handler(report_crash);
}

void remove_console_handlers() {
  restore_default_interrupt();
  install_crash_handler(nullptr);
}
