// The built disasm and asmline, run as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "config/test_folder.h"
#include "host/console.h"
#include "opcode_sweep.h"
#include "platform/terminal.h"

namespace {

const std::string kDisasm = std::string(VANTOR_BIN_DIR) + "/disasm";
const std::string kAsmline = std::string(VANTOR_BIN_DIR) + "/asmline";

// Single quotes keep spaces and other shell characters in a path as they are; s itself must not
// hold a single quote, which would end the quoting early.
std::string quoted(const std::string &s) { return "'" + s + "'"; }

class Tools : public ::testing::Test {
 protected:
  TestFolder folder;
  // The length 14 has to be given because the bytes include zeros: built from the bare literal,
  // the string would stop after CD, at four bytes.
  std::string program() {
    // ld bc,1234 / call 8000 / jr 8003 / DD DD 21 00 00 / nop
    folder.write("prog.bin", std::string("\x01\x34\x12\xCD\x00\x80\x18\xFB\xDD\xDD\x21\x00\x00\x00", 14));
    return folder.file("prog.bin");
  }
};

TEST_F(Tools, DisasmShowsThePanelLines) {
  RunResult r = run_command(kDisasm + " " + quoted(program()) + " 8000");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The jump's FB is -5 counted from the next instruction: 8008 - 5 = 8003. The first byte of the
  // doubled DD prefix prints as two dots, yet the next address, 800D, counts all five bytes.
  EXPECT_EQ(r.output,
            "8000 013412     ld   bc,1234\n"
            "8003 CD0080     call 8000\n"
            "8006 18FB       jr   8003\n"
            "8008 ..DD210000 ld   ix,0000\n"
            "800D 00         nop\n");
}

TEST_F(Tools, DisasmWithLabels) {
  folder.write("prog.l", "8000 begin\nbad line\n8003 a_rather_long_label_name\n");
  RunResult r = run_command(kDisasm + " -l " + quoted(folder.file("prog.l")) + " " + quoted(program()) + " 8000");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // A bad label line is reported and skipped, and the exit code stays 0. A label takes the place
  // of the address cut to 10 characters, and of an operand cut to 20.
  EXPECT_EQ(r.output, "error in " + folder.file("prog.l") +
                          ", line 2\n"
                          "8000 begin      ld   bc,1234\n"
                          "8003 a_rather_l call begin\n"
                          "8006            jr   a_rather_long_label_\n"
                          "8008            ld   ix,0000\n"
                          "800D            nop\n");

  // On a terminal the error line is bright red.
  if (!tool_installed("script")) GTEST_SKIP() << "script (util-linux) is not installed: colour not checked";
  // script runs the tool on a pseudo-terminal. After the cd the message names just prog.l, but
  // kDisasm must be a path that still holds from another folder.
  r = run_command("cd " + quoted(folder.path()) + " && script -qec " + quoted(kDisasm + " -l prog.l prog.bin 8000") +
                  " /dev/null");
  EXPECT_NE(r.output.find(std::string(ansi_color_sequence(CON_ERROR)) + "error in prog.l, line 2"), std::string::npos)
      << r.output;
}

TEST_F(Tools, DisasmRefusesBadInput) {
  // Exit code 2 answers a malformed command line, 1 a file that cannot be opened or does not fit:
  // the program has 14 bytes.
  const struct {
    std::string arguments;
    int exit_code;
    const char *message;
  } cases[] = {
      {quoted(folder.file("missing.bin")) + " 8000", 1, "disasm: cannot open"},
      {quoted(program()) + " 10000", 2, "disasm: bad address 10000"},
      {quoted(program()) + " 80g0", 2, "disasm: bad address 80g0"},
      {quoted(program()) + " FFFA", 1, "does not fit between FFFA and FFFF (at most 6 bytes)"},
      {"-l " + quoted(folder.file("missing.l")) + " " + quoted(program()) + " 8000", 1, "disasm: cannot open"},
      {quoted(program()), 2, "usage: disasm"},
  };
  for (const auto &c : cases) {
    RunResult r = run_command(kDisasm + " " + c.arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
  }
}

TEST_F(Tools, AsmlineAssemblesTypedLines) {
  // Numbers are hexadecimal, so ix-80 is -128, byte 80. The jr at 8002 counts from 8004: 8000 -
  // 8004 = -4, FC. The bad third line takes up no address, so the ld starts at 8004.
  folder.write("lines.asm", "LD A,'A'\njr 8000\nnot an instruction\nld (ix-80),12\r\ndjnz 8007\n");
  RunResult r = run_command("( " + kAsmline + " 8000 < " + quoted(folder.file("lines.asm")) + " 2> " +
                            quoted(folder.file("errors.txt")) + " )");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output,
            "8000 3E 41\n"
            "8002 18 FC\n"
            "8004 DD 36 80 12\n"
            "8008 10 FD\n");
  EXPECT_EQ(folder.read("errors.txt"), "asmline: line 3: cannot assemble \"not an instruction\"\n");

  folder.write("good.asm", "nop\n");
  r = run_command("( " + kAsmline + " ffff < " + quoted(folder.file("good.asm")) + " )");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "FFFF 00\n");
  EXPECT_EQ(run_command(kAsmline).exit_code, 2);
  EXPECT_EQ(run_command(kAsmline + " 12345").exit_code, 2);
}

}  // namespace
