// The MEMORY page: RAM sizes forced by the model, the single ROM file and
// the ROM set with their size checks (the loader's rules), PROFSCORP bank
// steps and ROM-set page steps.
#include "config/rom_sets.h"
#include "machine/models.h"
#include "settings_fixture.h"

namespace {

constexpr uintmax_t K = 1024;

// While the sheet is open its pages work on config_edit; config is what OK leaves behind. Tests
// that go through on_page end in a cancel, so they can try models and files without changing
// config.
class MemoryPage : public SettingsSheetTest {
 protected:
  // Runs the sheet with `body` on the MEMORY page, then cancels.
  void on_page(std::function<void(Dialog &)> body) {
    // The step takes its own copy of body. Locals that body refers to stay alive, because
    // open_sheet runs the step and returns before on_page does.
    dialog_steps.steps.push_back([body](Dialog &frame) {
      body(page(frame));
      frame.user_close();
    });
    open_sheet();
  }
  static uint32_t checked_ram(Dialog &m) {
    const int radios[] = {IDC_RAM_128, IDC_RAM_256, IDC_RAM_512, IDC_RAM_1024, IDC_RAM_4096};
    const uint32_t sizes[] = {128, 256, 512, 1024, 4096};
    uint32_t checked = 0;
    // No checked radio gives 0 and one gives its size. With 128 and 256 both checked the value
    // goes to 128, then to 1, which equals no size and fails the comparison.
    for (int i = 0; i < 5; ++i)
      if (m.checked(radios[i])) checked = checked ? 1 : sizes[i];  // 1: more than one
    return checked;
  }
};

TEST_F(MemoryPage, TheModelForcesAnAllowedRamSize) {
  boot();
  struct Case {
    const char *from;
    int ram_radio;
    const char *to;
    uint32_t ram;
  } cases[] = {
      {"PENTAGON", IDC_RAM_128, "ATM-TURBO 3", 4096},  // the only size ATM3 has
      {"ATM-TURBO 3", IDC_RAM_4096, "PENTAGON", 128},   {"PENTAGON", IDC_RAM_512, "ZS SCORPION", 256},
      {"PENTAGON", IDC_RAM_1024, "ZS SCORPION", 1024},  // allowed: kept
      {"PENTAGON", IDC_RAM_256, "ZX-Spectrum +3", 128}, {"ATM-TURBO 2+ v7.10", IDC_RAM_256, "QUORUM", 1024},
      {"PENTAGON", IDC_RAM_128, "QUORUM", 128},         {"PENTAGON", IDC_RAM_512, "Igrosoft", 128},
  };
  on_page([&](Dialog &m) {
    for (const Case &c : cases) {
      // The starting model comes first because choosing it may itself move the RAM size; the click
      // then sets the size that the second choice has to keep or replace. From PENTAGON to ZS
      // SCORPION, 512 is not allowed and becomes 256, while 1024 stays.
      choose(m, IDC_MEM_MODEL, c.from);
      m.user_click(c.ram_radio);
      choose(m, IDC_MEM_MODEL, c.to);
      EXPECT_EQ(checked_ram(m), c.ram) << c.from << " -> " << c.to;
    }
    // Every model enables exactly its sizes; only PENTAGON and KAY lack a
    // single ROM file; ATM450 has no cache.
    for (const ModelInfo &model : machine_models) {
      SCOPED_TRACE(model.title);
      choose(m, IDC_MEM_MODEL, model.title);
      const int radios[] = {IDC_RAM_128, IDC_RAM_256, IDC_RAM_512, IDC_RAM_1024, IDC_RAM_4096};
      const uint32_t sizes[] = {128, 256, 512, 1024, 4096};
      for (int i = 0; i < 5; ++i) EXPECT_EQ(m.control(radios[i]).enabled, model_allows_ram(model.id, sizes[i]));
      const bool single = model.id != MODEL_PENTAGON && model.id != MODEL_KAY;
      EXPECT_EQ(m.control(IDC_ROM_SINGLE).enabled, single);
      if (!single) {
        EXPECT_TRUE(m.checked(IDC_ROM_SET) && !m.checked(IDC_ROM_SINGLE));
      }
      EXPECT_EQ(m.control(IDC_CACHE_16).enabled, model.id != MODEL_ATM450);
    }
  });
}

TEST_F(MemoryPage, RadiosAreStoredWhenThePageIsLeft) {
  boot();
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &m = page(frame);
    m.user_click(IDC_RAM_256);
    m.user_click(IDC_CACHE_32);
    m.user_click(IDC_CMOS_512BU1);
    m.user_click(IDC_SMUC);
    // OK with the page still in front also counts as leaving it, so no change of tab is needed to
    // store the radios.
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.ram_size, 256u);
  EXPECT_EQ(config.cache, 32u);
  EXPECT_EQ(config.cmos, CMOS_512BU1);
  EXPECT_EQ(config.smuc, 1u);
}

// The sizes each model's image may have, as the loader reads them: a file it
// would refuse is refused here with the box, and nothing is stored.
TEST_F(MemoryPage, ChosenRomFilesFollowTheLoadersSizes) {
  boot();
  dialog_script.active = true;
  struct Case {
    const char *model;
    uintmax_t bytes;
    bool accepted;
    const char *label;
  } cases[] = {
      {"ZS SCORPION", 64 * K, true, "Loaded ROM size: 64K"},
      {"ZS SCORPION", 128 * K, false, ""},
      {"ZS SCORPION", 48 * K, false, ""},  // not whole 64 KB
      {"ZS SCORPION", 0, false, ""},
      {"PROFI", 64 * K, true, "Loaded ROM size: 64K"},
      {"ATM-TURBO v4.50", 128 * K, false, ""},
      {"ATM-TURBO 2+ v7.10", 256 * K, false, ""},  // the loader has no 256K ATM bios
      {"ATM-TURBO 2+ v7.10", 512 * K, true, "Loaded ROM size: 512K"},
      {"ATM-TURBO 3", 1024 * K, true, "Loaded ROM size: 1024K"},
      {"ZX-Spectrum +3", 128 * K, false, ""},
      {"QUORUM", 128 * K, false, ""},
      {"Igrosoft", 128 * K, false, ""},
      {"Igrosoft", 256 * K, true, "Loaded ROM size: 256K"},
      {"ZS SCORPION + PROF ROM", 64 * K, true, "Loaded ROM size: 64K"},
      {"ZS SCORPION + PROF ROM", 512 * K, true, "Loaded ROM size: 2*256K"},
  };
  on_page([&](Dialog &m) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.bytes / K) + "K");
      // Each case compares the whole list of boxes, so those of the case before must go.
      dialog_script.shown.clear();
      choose(m, IDC_MEM_MODEL, c.model);
      m.user_click(IDC_ROM_SINGLE);
      // The page stays open across the cases, so this may be a file an earlier case stored. For ZS
      // SCORPION the 64K image goes in first, and the refused 128K one must leave that path
      // standing.
      const std::string before = m.text(IDC_ROM_FILE);
      const std::string rom = make_file("image" + std::to_string(c.bytes) + ".rom", c.bytes);
      answer_file_dialog(rom);
      m.user_click(IDC_ROM_FILE_BROWSE);
      const char *stored = single_rom_path(config_edit, config_edit.model);
      // Whatever the page takes, the loader takes, and the reverse.
      ConfigRecord candidate = config_edit;
      // The file is written into a copy even when the page refused it, so the loader's check
      // judges the same choice on its own. config_edit keeps what the page stored.
      std::snprintf(single_rom_path(candidate, candidate.model), PATH_LEN, "%s", rom.c_str());
      char why[600];
      EXPECT_EQ(check_rom_files(candidate, why, sizeof why), c.accepted) << why;
      if (c.accepted) {
        EXPECT_TRUE(dialog_script.shown.empty());
        // Only the start is compared, because a PROF ROM image with several banks gets a bank
        // number behind its path: the 512K file is stored with :0.
        EXPECT_EQ(std::string(stored).substr(0, rom.size()), rom);
        EXPECT_EQ(m.text(IDC_ROM_FILE), stored);
        EXPECT_TRUE(m.control(IDC_ROM_SIZE).visible);
        EXPECT_EQ(m.text(IDC_ROM_SIZE), c.label);
      } else {
        EXPECT_EQ(dialog_script.shown, (std::vector<std::string>{"error: Invalid ROM size"}));
        EXPECT_EQ(stored, before);
        EXPECT_EQ(m.text(IDC_ROM_FILE), before);
      }
    }
  });
}

TEST_F(MemoryPage, ProfRomBanksStepWithinTheFile) {
  boot();
  const std::string rom512 = make_file("prof512.rom", 512 * K);
  const std::string rom256 = make_file("prof256.rom", 256 * K);
  const std::string rom1024 = make_file("prof1024.rom", 1024 * K);
  std::vector<std::string> seen;
  on_page([&](Dialog &m) {
    choose(m, IDC_MEM_MODEL, "ZS SCORPION + PROF ROM");
    m.user_click(IDC_ROM_SINGLE);
    EXPECT_TRUE(m.control(IDC_ROM_BANK).visible);
    answer_file_dialog(rom512);
    m.user_click(IDC_ROM_FILE_BROWSE);
    seen.push_back(m.text(IDC_ROM_FILE));
    // 512K holds two banks of 256K, 0 and 1. From :0 the steps give :1, :1, :0, :0, so both ends
    // hold instead of wrapping.
    for (int step : {+1, +1, -1, -1}) {
      m.user_updown(IDC_ROM_BANK, step);
      seen.push_back(m.text(IDC_ROM_FILE));
    }
    // Moves to bank 1, so that keeping the bank can be told from a reset to 0.
    m.user_updown(IDC_ROM_BANK, +1);
    answer_file_dialog(rom512);  // a new file keeps the bank it can have
    m.user_click(IDC_ROM_FILE_BROWSE);
    seen.push_back(m.text(IDC_ROM_FILE));
    answer_file_dialog(rom256);  // one bank: no number
    m.user_click(IDC_ROM_FILE_BROWSE);
    seen.push_back(m.text(IDC_ROM_FILE));
    // Written straight into the working copy: bank 3 is the last of a 1024K file, but 512K ends at
    // bank 1.
    std::snprintf(config_edit.rom_profrom, PATH_LEN, "%s:3", rom1024.c_str());
    answer_file_dialog(rom512);  // bank 3 is past its end: bank 0
    m.user_click(IDC_ROM_FILE_BROWSE);
    seen.push_back(m.text(IDC_ROM_FILE));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{rom512 + ":0", rom512 + ":1", rom512 + ":1", rom512 + ":0", rom512 + ":0",
                                            rom512 + ":1", rom256, rom512 + ":0"}));
}

TEST_F(MemoryPage, RomSetPagesStepWithinTheFile) {
  boot();
  const std::string rom64 = make_file("set64.rom", 64 * K);
  std::vector<std::string> seen;
  std::vector<int> matched;
  on_page([&](Dialog &m) {
    EXPECT_TRUE(m.checked(IDC_ROM_SET));
    EXPECT_EQ(m.control(IDC_ROMSET_LIST).items, (std::vector<std::string>{"OpenSE BASIC"}));
    // An index here means that the paths equal those of a listed set; -1 means that none does.
    // Replacing the one BASIC48 path is enough to lose the match.
    matched.push_back(m.selection(IDC_ROMSET_LIST));  // the shipped set matches
    EXPECT_EQ(m.text(IDC_ROMSET_PATH), "") << "shown only after a choice";
    choose(m, IDC_ROMSET_PART, "BASIC48");
    EXPECT_EQ(m.text(IDC_ROMSET_PATH), "/usr/share/spectrum-roms/opense.rom");
    answer_file_dialog(rom64);
    m.user_click(IDC_ROMSET_BROWSE);
    matched.push_back(m.selection(IDC_ROMSET_LIST));  // no set has these paths
    seen.push_back(m.text(IDC_ROMSET_PATH));
    // 64K makes four pages of 16K, and the path starts without a number. The first step, though
    // downward, writes :0; the next four give :1, :2, :3 and :3 again at the end of the file, and
    // the last gives :2.
    for (int step : {-1, +1, +1, +1, +1, -1}) {
      m.user_updown(IDC_ROMSET_PAGE, step);
      seen.push_back(m.text(IDC_ROMSET_PATH));
    }
    // The list holds one set, but nothing is selected by now, so choosing it counts and puts its
    // own path back in place of rom64.
    choose(m, IDC_ROMSET_LIST, "OpenSE BASIC");  // back to the set's own paths
    matched.push_back(m.selection(IDC_ROMSET_LIST));
    seen.push_back(m.text(IDC_ROMSET_PATH));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{rom64, rom64 + ":0", rom64 + ":1", rom64 + ":2", rom64 + ":3", rom64 + ":3",
                                            rom64 + ":2", "/usr/share/spectrum-roms/opense.rom"}));
  EXPECT_EQ(matched, (std::vector<int>{0, -1, 0}));
  EXPECT_EQ(std::string(config.romset_paths[ROMSET_SOS]), "/usr/share/spectrum-roms/opense.rom") << "cancelled";
}

}  // namespace
