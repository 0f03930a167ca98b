// ROM sets and model images: page positions in paths, the size rules, the
// fallbacks for missing pieces and the fatal cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/ini_reader.h"
#include "config/rom_sets.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"

namespace fs = std::filesystem;

namespace {

class RomSets : public ::testing::Test {
 protected:
  // Carries the process id and the test name, so tests running side by side do not share files.
  fs::path dir;
  std::string saved_program;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantor_roms_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    saved_program = program_path();
    // Relative ROM paths resolve against the folder of this path. The file "vantor" itself need
    // not exist.
    set_program_path((dir / "vantor").c_str());
    // Common starting point: a 128K Pentagon using a ROM set, with the disk interface on and a
    // reset into the 128 ROM. Each test changes what it needs from here.
    config = ConfigRecord{};
    config.model = MODEL_PENTAGON;
    config.ram_size = 128;
    config.beta128 = 1;
    config.reset_rom = ROM_MODE_128;
    config.romset_used = 1;
    // Paging and the PROF-ROM bank live here, so a bank left by another test would change which
    // pages are selected.
    comp = MachineState{};
  }
  void TearDown() override {
    set_program_path(saved_program.c_str());
    fs::remove_all(dir);
  }

  // A file of `pages` 16 KB pages, page k filled with `first + k`.
  std::string image(const char* name, unsigned pages, uint8_t first = 0, size_t extra = 0) {
    fs::path p = dir / name;
    std::ofstream f(p, std::ios::binary);
    // With pages = 0 the file holds just the tail, which is how a file shorter than one page is
    // made.
    for (unsigned k = 0; k < pages; ++k) {
      std::vector<char> page(PAGE_SIZE, char(first + k));
      f.write(page.data(), page.size());
    }
    std::vector<char> tail(extra, 0x5A);
    f.write(tail.data(), tail.size());
    return p.string();
  }
  // `which` is one of the ROMSET_ indices. A ":n" suffix is stored as part of the path and is
  // split off when the set is loaded.
  void set_path(int which, const std::string& path) {
    std::snprintf(config.romset_paths[which], PATH_LEN, "%s", path.c_str());
  }
  // Four different fill bytes, so a page loaded into the wrong place shows up in the checks.
  void full_set() {
    set_path(ROMSET_SOS, image("sos.rom", 1, 0x51));
    set_path(ROMSET_128, image("128.rom", 1, 0x12));
    set_path(ROMSET_DOS, image("dos.rom", 1, 0xD0));
    set_path(ROMSET_SYS, image("sys.rom", 1, 0x5E));
  }
  // Looks at the whole 16 KB, so a page that was loaded in part does not pass.
  static bool filled(const uint8_t* page, uint8_t value) {
    for (size_t i = 0; i < PAGE_SIZE; ++i)
      if (page[i] != value) return false;
    return true;
  }
};

// Runs `statement` in a death-test child with the console on stderr.
#define EXPECT_FATAL(statement, message) \
  EXPECT_EXIT(                           \
      {                                  \
        dup2(2, 1);                      \
        statement;                       \
      },                                 \
      ::testing::ExitedWithCode(1), message)

TEST_F(RomSets, FullSetLoadsEachPage) {
  full_set();
  load_rom_set();
  EXPECT_TRUE(filled(rom_sos, 0x51));
  EXPECT_TRUE(filled(rom_128, 0x12));
  EXPECT_TRUE(filled(rom_dos, 0xD0));
  EXPECT_TRUE(filled(rom_sys, 0x5E));
  EXPECT_EQ(rom_128, rom_page(0));  // the Pentagon's page order
  EXPECT_EQ(rom_dos, rom_page(3));
  // Four ROM pages give the mask 3, and 128 KB of RAM in 16 KB pages gives eight pages and the
  // mask 7.
  EXPECT_EQ(temp.rom_mask, 3);
  EXPECT_EQ(temp.ram_mask, 7);
  EXPECT_EQ(config.beta128, 1);
  EXPECT_EQ(bank_read[0], rom_128);  // paging re-applied
}

TEST_F(RomSets, PageNumberSelectsThePositionInTheFile) {
  full_set();
  // Page k is filled with 0x40 + k, so ":2" must give 0x42.
  set_path(ROMSET_SOS, image("four.rom", 4, 0x40) + ":2");
  load_rom_set();
  EXPECT_TRUE(filled(rom_sos, 0x42));  // from byte 32768
}

TEST_F(RomSets, ColonInTheFirstTwoCharactersIsNotASeparator) {
  full_set();
  image("q:", 2, 0x70);  // a name whose only colon sits where a drive letter's would
  fs::path old = fs::current_path();
  // The path has to be exactly "q:" to put the colon at the second character, so the file is
  // reached through the current folder. The old folder is restored after the load.
  fs::current_path(dir);
  set_path(ROMSET_SOS, "q:");
  load_rom_set();
  fs::current_path(old);
  EXPECT_TRUE(filled(rom_sos, 0x70));  // from byte 0
}

TEST_F(RomSets, MissingDosSwitchesBeta128Off) {
  full_set();
  set_path(ROMSET_DOS, (dir / "nothing.rom").string());
  testing::internal::CaptureStdout();
  load_rom_set();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ROM file " + (dir / "nothing.rom").string() + " not found"), std::string::npos) << out;
  // A missing page reads as 0xFF throughout instead of keeping earlier contents.
  EXPECT_TRUE(filled(rom_dos, 0xFF));
  EXPECT_EQ(config.beta128, 0);
}

TEST_F(RomSets, MissingPiecesAdjustTheResetRom) {
  // The reset ROM changes just when it names the missing page: without the 128 page ROM_MODE_128
  // becomes ROM_MODE_SOS, while ROM_MODE_SYS stays.
  struct {
    int piece;
    uint8_t reset_before, reset_after;
  } cases[] = {{ROMSET_128, ROM_MODE_128, ROM_MODE_SOS},
               {ROMSET_128, ROM_MODE_SYS, ROM_MODE_SYS},
               {ROMSET_SYS, ROM_MODE_SYS, ROM_MODE_SOS},
               {ROMSET_SYS, ROM_MODE_128, ROM_MODE_128}};
  for (auto& c : cases) {
    // The previous round removed a piece, so the set is made whole again before the next one is
    // taken out.
    full_set();
    set_path(c.piece, "");  // an empty path counts as missing, without a message
    config.reset_rom = c.reset_before;
    load_rom_set();
    EXPECT_EQ(config.reset_rom, c.reset_after) << c.piece << " " << int(c.reset_before);
    EXPECT_TRUE(filled(c.piece == ROMSET_128 ? rom_128 : rom_sys, 0xFF));
  }
}

TEST_F(RomSets, ShortImageIsIncorrect) {
  full_set();
  // No full pages and a tail of 8192 bytes: half of what a page needs.
  std::string half = image("half.rom", 0, 0, PAGE_SIZE / 2);
  set_path(ROMSET_SYS, half);
  testing::internal::CaptureStdout();
  load_rom_set();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Incorrect ROM file: " + half), std::string::npos) << out;
  EXPECT_TRUE(filled(rom_sys, 0xFF));
  // A position past the end of the file reads nothing: incorrect too.
  set_path(ROMSET_SYS, image("one.rom", 1) + ":3");
  testing::internal::CaptureStdout();
  load_rom_set();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Incorrect ROM file: "), std::string::npos) << out;
}

TEST_F(RomSets, Basic48IsRequired) {
  full_set();
  set_path(ROMSET_SOS, "");
  // The load runs in a child process, so its exit does not end the test and its changes to config
  // are lost with it.
  EXPECT_FATAL(load_rom_set(), "failed to load BASIC48 ROM");
  set_path(ROMSET_SOS, (dir / "gone.rom").string());
  // Two messages are expected, the missing file first. The group with \n lets the pattern run
  // across the line break.
  EXPECT_FATAL(load_rom_set(), "not found(.|\n)*failed to load BASIC48 ROM");
}

TEST_F(RomSets, SingleImageSizeRules) {
  struct {
    uint32_t model;
    // Points into the global config, at the field the image path is written to.
    char* path;
    // Sizes the first five models refuse: 32, 128, 192, 256 and 64 KB. For the last two the size
    // does not matter, as those models need a ROM set.
    unsigned pages;
    const char* fatal;
  } cases[] = {
      {MODEL_SCORPION, config.rom_scorp, 2, "invalid ROM filesize"},
      {MODEL_PROFI, config.rom_profi, 8, "invalid ROM filesize"},
      {MODEL_PROFSCORP, config.rom_profrom, 12, "invalid PROF-ROM size"},
      {MODEL_ATM710, config.rom_atm2, 16, "invalid ROM size for ATM bios"},
      {MODEL_IGROSOFT, config.rom_igrosoft, 4, "invalid IGROSOFT-ROM size"},
      {MODEL_PENTAGON, config.rom_scorp, 4, "ROMSET should be defined for this memory model"},
      {MODEL_KAY, config.rom_scorp, 4, "ROMSET should be defined for this memory model"},
  };
  for (auto& c : cases) {
    config.romset_used = 0;
    config.model = c.model;
    // A size that suits the model keeps the RAM fallback out of this test.
    config.ram_size = model_info(c.model).default_ram;
    std::snprintf(c.path, PATH_LEN, "%s", image("model.rom", c.pages).c_str());
    EXPECT_FATAL(load_rom_set(), c.fatal);
  }
}

TEST_F(RomSets, Atm710ImagePointsAtItsLast64K) {
  config.romset_used = 0;
  config.model = MODEL_ATM710;
  config.ram_size = 1024;
  // Eight pages filled from 0x30, so the last 64 KB begins at page 4 with 0x34.
  std::snprintf(config.rom_atm2, PATH_LEN, "%s", image("atm.rom", 8, 0x30).c_str());
  load_rom_set();
  EXPECT_EQ(rom_sos, rom_page(4));  // 64 KB into a 128 KB image
  EXPECT_EQ(rom_dos, rom_page(5));
  EXPECT_EQ(rom_128, rom_page(6));
  EXPECT_EQ(rom_sys, rom_page(7));
  EXPECT_EQ(temp.rom_mask, 7);
  EXPECT_TRUE(filled(rom_sos, 0x34));
}

TEST_F(RomSets, ProfRomBanks) {
  config.romset_used = 0;
  config.model = MODEL_PROFSCORP;
  config.ram_size = 256;
  // 128 KB holds two 64 KB banks, so the mask is 1 and bank 3 becomes 3 & 1 = 1. That bank starts
  // at page 4, and its last page, 7, is the DOS one.
  comp.profrom_bank = 3;
  std::snprintf(config.rom_profrom, PATH_LEN, "%s", image("prof.rom", 8).c_str());
  load_rom_set();
  EXPECT_EQ(temp.profrom_mask, 1);
  EXPECT_EQ(comp.profrom_bank, 1);
  EXPECT_EQ(rom_128, rom_page(4));
  EXPECT_EQ(rom_dos, rom_page(7));
  // The position counts in 256 KB units for this image.
  std::string two = image("prof2.rom", 32, 0x80);
  // ":1" skips 256 KB, or 16 pages, so page 0 holds 0x80 + 16 = 0x90. The 256 KB that remain are
  // four banks, hence the mask 3.
  std::snprintf(config.rom_profrom, PATH_LEN, "%s:1", two.c_str());
  comp.profrom_bank = 0;
  load_rom_set();
  EXPECT_EQ(temp.profrom_mask, 3);
  EXPECT_TRUE(filled(rom_page(0), 0x90));
}

TEST_F(RomSets, RamSizeOutsideTheModelFallsBack) {
  full_set();
  // The fallback also writes the default back to config.ram_size, so the setting and the mask
  // agree.
  config.ram_size = 2048;
  testing::internal::CaptureStdout();
  load_rom_set();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("invalid RAM size for PENTAGON, using default (128K)"), std::string::npos) << out;
  EXPECT_EQ(config.ram_size, 128u);
  EXPECT_EQ(temp.ram_mask, 7);
  config.ram_size = 512;  // allowed sizes stay
  load_rom_set();
  // 512 KB is 32 pages of 16 KB.
  EXPECT_EQ(temp.ram_mask, 31);
}

TEST_F(RomSets, GeneralSoundRomNeeds512K) {
  full_set();
  struct {
    unsigned pages;
    uint8_t type_after;
  } cases[] = {{32, GS_Z80}, {16, GS_NONE}, {0, GS_NONE}};
  for (auto& c : cases) {
    // Set again in each round, because a failed load switches the card off.
    config.gs_type = GS_Z80;
    if (c.pages) std::snprintf(config.rom_gs, PATH_LEN, "%s", image("gs.rom", c.pages, 1).c_str());
    else config.rom_gs[0] = 0;
    testing::internal::CaptureStdout();
    load_rom_set();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(config.gs_type, c.type_after) << c.pages;
    EXPECT_EQ(out.find("NGS disabled") != std::string::npos, c.type_after == GS_NONE) << out;
    // The 256 KB image disables the card, yet its first byte is still found in gs_rom. Without a
    // path the memory reads 0xFF.
    EXPECT_EQ(gs_rom[0], c.pages ? 1 : 0xFF);
  }
}

TEST_F(RomSets, SectionPathsResolveAgainstTheProgramFolder) {
  fs::path ini = dir / "vantor.ini";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // section is read.
  std::ofstream(ini) << "[ROM.TEST]\nsos=basic48.rom\ndos=/abs/dos.rom\n128=\ntitle=Test set\n";
  ini_forget(ini.c_str());
  std::snprintf(ini_path, sizeof ini_path, "%s", ini.c_str());
  ConfigRecord record{};
  read_rom_set_section(record, "TEST");
  EXPECT_EQ(std::string(record.romset_paths[ROMSET_SOS]), (dir / "basic48.rom").string());
  EXPECT_STREQ(record.romset_paths[ROMSET_DOS], "/abs/dos.rom");
  // An empty value stays empty and is not turned into the program folder; the absent "sys" line
  // gives the same result.
  EXPECT_STREQ(record.romset_paths[ROMSET_128], "");
  EXPECT_STREQ(record.romset_paths[ROMSET_SYS], "");
}

}  // namespace
