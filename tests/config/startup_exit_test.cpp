// The built program started on small INI files: the fatal messages and exit
// codes of load_config, the start-up lines, and the shipped INI. The program
// is copied into a temporary folder first, so that its program folder (where
// it looks for its INI and writes its files) is that folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "config/ini_reader.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "test_folder.h"

namespace {

// The smallest INI that starts: the version and a ROM set with a Basic 48 ROM
// (without one the start-up ends with "failed to load BASIC48 ROM").
const std::string rom_set = "[ROM]\nROMSET=t\n[ROM.t]\nsos=/usr/share/spectrum-roms/opense.rom\n";
const std::string version = "[*]\nVANTOR=0.37.6\n" + rom_set;

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
    // The Basic ROM's labels ship beside the program.
    std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/sos.l", folder.file("sos.l"));
  }
  // Fatal start-ups end by themselves; a start-up that succeeds runs until
  // the user's Ctrl+C, sent once the INI line is out.
  RunResult run(const std::vector<std::string> &arguments = {}) {
    return run_until_interrupted(folder.path(), folder.file("vantor"), arguments, "ini: ");
  }
  TestFolder folder;
};

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST_F(ProgramRun, MissingIniIsFatal) {
  RunResult r = run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(contains(r.output, "ini: " + folder.file("vantor.ini") + "\n" + "error: config file not found\n"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "\nsee you later!\n")) << r.output;
  EXPECT_FALSE(contains(r.output, "\033[")) << "colour escapes on a pipe";

  const std::string long_name = "/tmp/" + std::string(600, 'n') + ".ini";
  const struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"-i", "absent.ini"}, "error: config file not found\n"},
      {{"-i", "."}, "error: config file not found\n"},  // a folder is no INI file
      {{"-i", long_name}, "error: file name too long: /tmp/nnn"},
  };
  for (const auto &c : cases) {
    r = run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args[1];
    EXPECT_TRUE(contains(r.output, c.message)) << r.output;
  }
}

TEST_F(ProgramRun, WrongVersionIsFatal) {
  const std::string versions[] = {"[*]\nVANTOR=0.37.5\n", "[*]\nVANTOR=1.0\n", "[*]\n", "[MISC]\nVANTOR=0.37.6\n",
                                  "[*]\nVANTOR=0.37.6x\n" + rom_set};
  const int expected_codes[] = {1, 1, 1, 1, 0};  // "%u.%u.%u" reads 0.37.6 from the last
  for (size_t i = 0; i < std::size(versions); ++i) {
    folder.write("vantor.ini", versions[i]);
    RunResult r = run();
    EXPECT_EQ(r.exit_code, expected_codes[i]) << versions[i] << r.output;
    EXPECT_EQ(contains(r.output, "error: wrong ini-file version\n"), expected_codes[i] == 1) << versions[i] << r.output;
  }
}

TEST_F(ProgramRun, HddGeometryMessages) {
  const struct {
    const char *line, *message;
  } cases[] = {
      {"CHS0=100/17/63", "error: HDD0 heads count > 16 : 17\n"},
      {"CHS1=100/16/64", "error: error HDD1 sectors count > 63 : 64\n"},
      {"CHS0=16384/16/63", "error: error HDD0 cylinders count > 16383 : 16384\n"},
  };
  for (const auto &c : cases) {
    folder.write("vantor.ini", version + "[HDD]\n" + c.line + "\n");
    RunResult r = run();
    EXPECT_EQ(r.exit_code, 1) << c.line;
    EXPECT_TRUE(contains(r.output, c.message)) << r.output;
  }
}

TEST_F(ProgramRun, StartupLinesAndNormalEnd) {
  // The host's drives differ from machine to machine: their list stays out.
  folder.write("cfg/mine.ini", version + "[HDD]\nSkipReal=1\n");
  RunResult r = run({"-I", "cfg/mine.ini"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "vantor 0.37.6")) << r.output;
  EXPECT_TRUE(contains(r.output, "\ncpu: ")) << r.output;
  EXPECT_TRUE(contains(r.output, " MHz\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "ini: cfg/mine.ini\n")) << r.output;
  // An INI without [SYSTEM.KEYS] names no hot key: each action says so, and
  // nothing else may complain.
  std::string rest;
  for (size_t at = 0; at < r.output.size();) {
    size_t end = r.output.find('\n', at);
    end = end == std::string::npos ? r.output.size() : end + 1;
    const std::string line = r.output.substr(at, end - at);
    if (line.rfind("error: keydef for ", 0) != 0) rest += line;
    at = end;
  }
  EXPECT_TRUE(contains(r.output, "error: keydef for main.exit not found\n")) << r.output;
  EXPECT_FALSE(contains(rest, "error")) << rest;
}

TEST_F(ProgramRun, FatalErrorBeforeTheImagesLeavesTheirFilesAlone) {
  const std::string cmos(256, '\x5A');
  folder.write("CMOS", cmos);
  folder.write("vantor.ini", "[*]\nVANTOR=0.0.1\n");
  EXPECT_EQ(run().exit_code, 1);
  EXPECT_EQ(folder.read("CMOS"), cmos);
  EXPECT_FALSE(std::filesystem::exists(folder.file("NVRAM")));
}

TEST_F(ProgramRun, MissingImagesAreCreatedAtANormalEnd) {
  folder.write("vantor.ini", version);
  ASSERT_EQ(run().exit_code, 0);
  std::string cmos = folder.read("CMOS");
  ASSERT_EQ(cmos.size(), 256u);
  EXPECT_EQ(uint8_t(cmos[17]), 0xAA);
  EXPECT_EQ(folder.read("NVRAM"), std::string(2048, '\0'));
}

TEST_F(ProgramRun, ShippedIniLoadsWithoutWarnings) {
  std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", folder.file("vantor.ini"));
  RunResult r = run();
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // What loading and applying the settings may complain of (the host's
  // devices have lines of their own, which depend on the machine running us).
  for (const char *complaint :
       {"warning", "error: ", "bad key", "keydef", "not found", "invalid RAM", "invalid ROM", "Incorrect ROM"})
    EXPECT_FALSE(contains(r.output, complaint)) << complaint << " in:\n" << r.output;
}

TEST(ShippedIni, NextToTheProgramAndItsSettings) {
  // The build puts the shipped INI next to the program, where it is the
  // default, and keeps that copy current.
  TestFolder folder;
  std::ifstream shipped(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
  std::ifstream beside(std::string(VANTOR_BIN_DIR) + "/vantor.ini", std::ios::binary);
  ASSERT_TRUE(beside.good());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), {}),
            std::string(std::istreambuf_iterator<char>(beside), {}));
  struct stat st {};

  std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", folder.file("vantor.ini"));
  set_program_path(folder.file("vantor").c_str());
  ::testing::internal::CaptureStdout();
  load_config(nullptr);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "ini: " + folder.file("vantor.ini") + "\n");

  EXPECT_EQ(config.model, 0u);  // PENTAGON
  EXPECT_EQ(config.romset_used, 1);
  EXPECT_STREQ(config.romset_paths[ROMSET_SOS], "/usr/share/spectrum-roms/opense.rom");
  EXPECT_EQ(stat(config.romset_paths[ROMSET_SOS], &st), 0) << "package opense-basic";
  EXPECT_EQ(st.st_size, 16384);
  EXPECT_EQ(config.sound_enabled, 1);
  EXPECT_EQ(config.sound_output, ds_output_frame);
  EXPECT_EQ(config.driver_index, 3u);  // gdi: a windowed driver
  EXPECT_EQ(config.full_scr, 0);
  EXPECT_EQ(config.beta128, 0);  // no TR-DOS ROM in the set
  EXPECT_STREQ(config.keyb_layout, "default");

  // A layout section for the keyboard, archivers for Linux.
  char name[128];
  ini_read_string("ZX.KEYS.default", "Name", "", name, sizeof name, ini_path);
  EXPECT_STRNE(name, "");
  bool has_zip = false;
  for (const char *p = archiver_commands; *p; p += std::strlen(p) + 1) {
    const char *command = p + std::strlen(p) + 1;
    if (std::strcmp(p, "zip") == 0) has_zip = std::strncmp(command, "unzip ", 6) == 0;
    p = command;
  }
  EXPECT_TRUE(has_zip);

  // Every action of the hot-key tables has its key (empty where unbound).
  for (ActionRecord *table : {main_actions, xtkbd_actions, reg_actions, cpu_actions, mem_actions})
    for (ActionRecord *a = table; a->name; ++a) {
      char value[64];
      ini_read_string("SYSTEM.KEYS", a->name, "`", value, sizeof value, ini_path);
      EXPECT_NE(value[0], '`') << a->name;
    }
}

}  // namespace
