// Terminal and signal services of the console (see terminal.h).
#include "platform/terminal.h"

#include <ucontext.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

// Wraps POSIX terminal, signal and error calls in plain types, so that callers need neither
// siginfo_t nor ucontext_t. A crash arrives in crash_trampoline, which passes it to the stored
// handler; that handler can give its two untyped pointers to crash_fault_address and
// crash_registers, print with raw_write and finish with reraise_with_default. The handler pointer
// and the table of colour sequences are static, one for the whole process.
bool stream_is_terminal(int fd) { return isatty(fd) == 1; }

// Each sequence is built on first use and kept, so the returned pointer stays valid; an empty
// first byte marks an entry not built yet.
const char *ansi_color_sequence(uint8_t attribute) {
  // Console attributes order their colour bits blue, green, red; ANSI orders
  // them red, green, blue.
  static char sequences[256][24];
  char *seq = sequences[attribute];
  if (seq[0]) return seq;
  auto ansi_index = [](unsigned bgr) { return ((bgr & 4) ? 1 : 0) | ((bgr & 2) ? 2 : 0) | ((bgr & 1) ? 4 : 0); };
  unsigned fg = attribute & 0x0F, bg = attribute >> 4;
  if (attribute == 0x07) {
    std::snprintf(seq, sizeof sequences[0], "\033[0m");
  } else {
    // Attribute 0x1E has foreground 14: bright, with bits 110 mirrored to 011, so 90 + 3 = 93.
    // Background 1 mirrors to 4, giving 44.
    int fg_code = (fg & 8) ? 90 + ansi_index(fg & 7) : 30 + ansi_index(fg & 7);
    int bg_code = (bg & 8) ? 100 + ansi_index(bg & 7) : 40 + ansi_index(bg & 7);
    if (bg == 0) std::snprintf(seq, sizeof sequences[0], "\033[0;%dm", fg_code);
    else std::snprintf(seq, sizeof sequences[0], "\033[0;%d;%dm", fg_code, bg_code);
  }
  return seq;
}

void raw_write(int fd, const char *text, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, text, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // write may take only part of the buffer, so the loop goes on from where it stopped.
    text += n;
    length -= size_t(n);
  }
}

void raw_write(int fd, const char *text) { raw_write(fd, text, std::strlen(text)); }

void install_interrupt_handler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler ? handler : SIG_DFL;
  sigemptyset(&action.sa_mask);
  // Lets restartable system calls carry on after the handler returns instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

void restore_default_interrupt() { install_interrupt_handler(nullptr); }

static const int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

static void (*crash_handler)(int, void *, void *);

static void crash_trampoline(int signal_number, siginfo_t *info, void *context) {
  crash_handler(signal_number, info, context);
}

void install_crash_handler(void (*handler)(int, void *, void *)) {
  // Stored before the loop, since the trampoline calls it without a null test as soon as a signal
  // is installed.
  crash_handler = handler;
  for (int sig : crash_signals) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (handler) {
      action.sa_sigaction = crash_trampoline;
      // One report per signal: a fault inside the report itself ends the
      // process the default way.
      action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    } else {
      action.sa_handler = SIG_DFL;
    }
    sigaction(sig, &action, nullptr);
  }
}

void reraise_with_default(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  // A signal is normally blocked while its own handler runs; without this, raise would leave it
  // pending and _exit would end the process first.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // only if the default action did not end us
}

void *crash_fault_address(void *signal_info) {
  return signal_info ? static_cast<siginfo_t *>(signal_info)->si_addr : nullptr;
}

bool crash_registers(void *context, uint64_t regs[9]) {
#if defined(__x86_64__) && defined(__linux__)
  if (!context) return false;
  const greg_t *g = static_cast<ucontext_t *>(context)->uc_mcontext.gregs;
  const int order[9] = {REG_RIP, REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP};
  for (int i = 0; i < 9; ++i) regs[i] = uint64_t(g[order[i]]);
  return true;
#else
  (void)context;
  (void)regs;
  return false;
#endif
}

const char *signal_name(int signal_number) {
  switch (signal_number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGINT: return "SIGINT";
    default: return "signal";
  }
}

bool executable_path(char *buffer, size_t size) {
  if (size == 0) return false;
  ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
  // readlink cuts a long path without saying so, so a result that fills the space counts as cut.
  // With a size of 16, at most 14 characters are accepted.
  if (n <= 0 || size_t(n) >= size - 1) {
    buffer[0] = 0;
    return false;
  }
  buffer[n] = 0;
  return true;
}

const char *system_error_text(int code, char *buffer, size_t size) {
  // The GNU strerror_r returns a pointer that may or may not be `buffer`;
  // unknown codes come back as "Unknown error N", which counts as no text.
  char scratch[256];
  const char *text = strerror_r(code, scratch, sizeof scratch);
  if (!text || !*text || std::strncmp(text, "Unknown error", 13) == 0) return nullptr;
  std::snprintf(buffer, size, "%s", text);
  return buffer;
}

int last_system_error() { return errno; }
