// Console lines, the Ctrl+C request and the crash report. Standard output is
// not a terminal here, so the lines come out as plain text.
#include "host/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "config/settings.h"
#include "machine/exit_path.h"
#include "platform/terminal.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(Console, ErrorLines) {
  CaptureStdout();
  print_error("no conversion in 100%s of cases");  // outside text is printed as it is
  print_errorf("failed to autoload <%s>", "a b.trd");
  print_errorf("HDD%d heads count > 16 : %u", 1, 17u);
  // All three calls share one capture, so the expected text also fixes their order and shows that
  // each call adds the "error: " prefix and the line end itself.
  EXPECT_EQ(GetCapturedStdout(),
            "error: no conversion in 100%s of cases\n"
            "error: failed to autoload <a b.trd>\n"
            "error: HDD1 heads count > 16 : 17\n");
}

TEST(Console, SystemErrorLines) {
  CaptureStdout();
  print_system_error(ENOENT);
  // 200 is 0xC8 and is padded to 00C8, while 9999 is 0x270F and fills the four digits without
  // padding.
  print_system_error(200);  // no text: the code in at least four hex digits
  print_system_error(9999);
  // Set directly before the call, since a library call in between could change errno.
  errno = EACCES;
  print_system_error();  // -1: the current errno
  EXPECT_EQ(GetCapturedStdout(),
            "system error message: No such file or directory\n"
            "system error code: 00C8\n"
            "system error code: 270F\n"
            "system error message: Permission denied\n");
}

TEST(Console, DriverFailureLines) {
  const struct {
    uint32_t code;
    const char *name;
  } cases[] = {{0, "ok"},
               {4, "MMSYSERR_ALLOCATED"},
               {7, "MMSYSERR_NOMEM"},
               {35, "WAVERR_SYNC"},
               {0x1234, "unknown error (00001234)"},
               {0xFFFFFFFF, "unknown error (FFFFFFFF)"}};
  for (const auto &c : cases) {
    // The longest name expected here, "unknown error (FFFFFFFF)", takes 24 characters and a
    // terminator, so 32 bytes hold it.
    char name[32];
    EXPECT_STREQ(mm_result_name(c.code, name), c.name);
  }
  CaptureStdout();
  print_dx_error("SDL_CreateRenderer()", "Couldn't find matching render driver");
  // The multimedia variant takes a result code and prints its name, where print_dx_error above is
  // handed finished text.
  print_mm_error("waveOutOpen()", 32);
  EXPECT_EQ(GetCapturedStdout(),
            "SDL_CreateRenderer(): Couldn't find matching render driver\n"
            "waveOutOpen(): WAVERR_BADFORMAT\n");
}

TEST(Console, AnsiColours) {
  const struct {
    uint8_t attribute;
    const char *sequence;
  } cases[] = {{CON_NORMAL, "\033[0m"},     {CON_ERROR, "\033[0;91m"}, {CON_SYSERR, "\033[0;31m"},
               {CON_WARNING, "\033[0;93m"}, {CON_VALUE, "\033[0;96m"}, {CON_LABEL, "\033[0;36m"},
               {CON_BANNER, "\033[0;97m"},  {CON_GREEN, "\033[0;92m"}, {0x1F, "\033[0;97;44m"}};
  // In 0x1F the low digit F is bright white ink (97) and the high digit 1 is blue paper. Blue is 1
  // in a PC attribute but 4 in ANSI numbering, hence 44 and not 41.
  for (const auto &c : cases) EXPECT_STREQ(ansi_color_sequence(c.attribute), c.sequence);

  CaptureStdout();
  set_console_color(CON_ERROR);  // not a terminal: nothing at all
  EXPECT_EQ(GetCapturedStdout(), "");
}

// EXPECT_EXIT runs each statement in a child process, so the exits do not end the test run. The
// empty pattern accepts whatever the child writes; only the exit code counts.
TEST(ConsoleDeathTest, FatalErrorExitsWithOne) {
  EXPECT_EXIT(fatal_error("config file not found"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(fatal_errorf("too many sectors %d", 257), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(exit_emulator(EXIT_NORMAL), ::testing::ExitedWithCode(0), "");
}

// The redirection happens in the child alone, so the parent's standard output stays as it was.
TEST(ConsoleDeathTest, FatalErrorPrintsItsLineAndTheFarewell) {
  // The lines go to standard output; the child sends it to standard error,
  // which is what the death test sees.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        fatal_errorf("failed to load %s ROM", "BASIC48");
      },
      ::testing::ExitedWithCode(1), "error: failed to load BASIC48 ROM\n\nsee you later!\n");
}

TEST(Console, CtrlCAsksOnTheMainThread) {
  install_interrupt_handler(console_ctrl_handler);
  exit_flag = 0;
  config.confirm_exit = 0;
  EXPECT_FALSE(poll_console_interrupt());
  // raise returns after the handler has run, so the pending request can be checked on the very
  // next line.
  raise(SIGINT);  // the handler only takes note
  EXPECT_TRUE(console_interrupt_pending());
  EXPECT_EQ(exit_flag, 0);
  EXPECT_TRUE(poll_console_interrupt());  // ConfirmExit off: yes at once
  EXPECT_EQ(exit_flag, 1);
  EXPECT_FALSE(console_interrupt_pending());
  // The flag and the signal handler belong to the whole process; both are put back so that later
  // tests start without an exit request.
  exit_flag = 0;
  restore_default_interrupt();
}

// Nothing polls between the two signals, so the second finds the first still pending and must kill
// the process. The exit with 0 is reached only if it does not, and then the KilledBySignal check
// fails.
TEST(ConsoleDeathTest, SecondCtrlCWhileTheFirstIsUnansweredEnds) {
  EXPECT_EXIT(
      {
        install_interrupt_handler(console_ctrl_handler);
        raise(SIGINT);
        raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

// The process must still die of SIGSEGV after the report, not exit normally. Addresses and
// register values differ from run to run, so the pattern fixes only their width of 16 hex digits;
// the backslashes keep the parentheses literal.
TEST(ConsoleDeathTest, CrashReportThenTheSystemsOwnHandling) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        install_crash_handler(report_crash);
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV),
      "\nsignal 11 \\(SIGSEGV\\) at address [0-9A-F]{16} rip=[0-9A-F]{16}\n"
      "rax=[0-9A-F]{16} rbx=[0-9A-F]{16} rcx=[0-9A-F]{16} rdx=[0-9A-F]{16}\n"
      "rsi=[0-9A-F]{16} rdi=[0-9A-F]{16} rbp=[0-9A-F]{16} rsp=[0-9A-F]{16}\n");
}

}  // namespace
