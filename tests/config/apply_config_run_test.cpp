// Applying the whole configuration on the shipped settings: the derived
// host and sound timings, the [ULA] preset in force before anything is
// derived from it, the built-in AY defaults without preset lines, and a
// second run that changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "config/ini_reader.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/z80_cpu.h"
#include "machine/zx_input.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/screen_tables.h"
#include "sound/ay_chip.h"
#include "sound/sound_frame.h"
#include "storage/ide.h"

namespace fs = std::filesystem;

namespace {

// Runs apply_config on the shipped settings with one section replaced and checks what it derives
// in the global configuration, timing, CPU, sound and IDE state. The fixture works in a scratch
// folder with a headless video mode setter and builds the CPU flag and video tables before a test
// loads its settings. Two tests apply the configuration twice and compare the state after each
// run. Everything is skipped when the system ROM file is absent.
constexpr const char *OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

class ApplyConfig : public ShippedMachineTest {
 protected:
  void (*saved_setter)() = nullptr;

  void SetUp() override {
    if (!fs::exists(OPENSE_ROM)) GTEST_SKIP() << "opense-basic is not installed";
    enter_scratch_folder("vantor_apply_");
    saved_setter = video_mode_setter;
    video_mode_setter = set_headless_video_mode;
    make_z80_flag_tables();
    init_video_tables();
  }
  void TearDown() override {
    // TearDown runs even after a skipped SetUp, when saved_setter is still null; this check
    // decides whether it is put back.
    if (!saved_program.empty()) video_mode_setter = saved_setter;
    ShippedMachineTest::TearDown();
  }
};

TEST_F(ApplyConfig, HostAndSoundFrameSizes) {
  struct Case {
    uint32_t fq, int_fq;
    uint8_t enabled;
    // Samples per frame in 1/64 units, rounded down: 48000 * 64 / 49 gives 62693, and a 64th of
    // that is 979.
    uint32_t x64, samples, skip;
  } cases[] = {
      {44100, 50, 1, 56448, 882, 0},
      {48000, 49, 1, 62693, 979, 0},
      {44100, 50, 0, 56448, 882, 33},
  };
  load_shipped_with("VIDEO", "SkipFrame=0\nSkipFrameMaxSpeed=33\n");
  config.ula_preset = 255;  // the [ULA] values themselves
  for (const Case &c : cases) {
    config.sound_fq = c.fq;
    config.int_fq = c.int_fq;
    config.sound_enabled = c.enabled;
    // A fixed clock makes the expected ticks computable: at 49 Hz, 71428571 + 1.
    temp.cpu_hz = 3500000000ull;
    apply_config();
    EXPECT_EQ(temp.samples_per_frame_x64, c.x64) << c.fq << "/" << c.int_fq;
    EXPECT_EQ(temp.samples_per_frame, c.samples) << c.fq << "/" << c.int_fq;
    EXPECT_EQ(temp.skip_frames, c.skip) << int(c.enabled);
    EXPECT_EQ(temp.ticks_per_frame, 3500000000ull / c.int_fq + 1);
  }
}

TEST_F(ApplyConfig, UlaPresetIsInForceBeforeTheFrameIsDerived) {
  // Frame and int deliberately differ from the preset's 69888 and 49, so the results show which of
  // the two was used.
  load_shipped_with("ULA", "Frame=71680\nint=50\npreset=slow\nPRESET.slow=69888,14336,224,49,32,0,0,0,0\n");
  // Without a resolved preset the checks below would prove nothing.
  ASSERT_LT(config.ula_preset, ula_preset_count);
  config.sound_fq = 48000;
  temp.cpu_hz = 3500000000ull;
  apply_config();
  EXPECT_EQ(config.int_fq, 49u);
  EXPECT_EQ(config.frame, 69888u);
  EXPECT_EQ(cpu.frame_t, 69888u);
  // The overridden 50 Hz would have given 48000 * 64 / 50 = 61440 instead.
  EXPECT_EQ(temp.samples_per_frame_x64, 62693u) << "sound frames of the preset's 49 Hz";
  EXPECT_EQ(temp.ticks_per_frame, 3500000000ull / 49 + 1);
}

TEST_F(ApplyConfig, NoAyPresetLinesGiveTheBuiltInDefaults) {
  load_shipped_with("AY", "");
  voltab_preset_count = stereo_preset_count = 0;
  // Filled with a value that matches none of the expected levels, so the checks cannot pass on
  // leftovers.
  for (uint32_t &l : config.volume_levels) l = 1;
  config.ay_vol = 4000;
  apply_config();
  EXPECT_EQ(config.volume_levels[0], 0u);
  EXPECT_EQ(config.volume_levels[3], 0x0340u);
  EXPECT_EQ(config.volume_levels[31], 0xFFFFu);
  const int32_t stereo[6] = {100, 10, 66, 66, 10, 100};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(config.stereo[i], stereo[i]) << i;
  // 1333 is the volume of 4000 divided by three, rounded down.
  EXPECT_EQ(ay_volume_table[0][0][31], 1333u);
}

TEST_F(ApplyConfig, SecondRunChangesNothing) {
  load_shipped_with("VIDEO", "");
  input.matrix[3] = 0x00;  // a key held: released by the first run
  apply_config();
  EXPECT_EQ(input.matrix[3], 0xFF);
  const ConfigRecord config_after = config;
  const TempState temp_after = temp;
  // The volume table lies outside both copied records and needs its own snapshot.
  uint32_t tables[2][6][32];
  std::memcpy(tables, ay_volume_table, sizeof tables);
  const uint8_t eff7 = comp.latch_eff7;
  const uint32_t frame_t = cpu.frame_t;
  apply_config();
  EXPECT_EQ(std::memcmp(&config_after, &config, sizeof config), 0);
  EXPECT_EQ(std::memcmp(&temp_after, &temp, sizeof temp), 0);
  EXPECT_EQ(std::memcmp(tables, ay_volume_table, sizeof tables), 0);
  EXPECT_EQ(comp.latch_eff7, eff7);
  // Guards against the comparison above passing merely because the latch was zero both times.
  EXPECT_TRUE(eff7 & 0x10);
  EXPECT_EQ(cpu.frame_t, frame_t);
}

// The IDE devices are reopened from the [HDD] settings on every run: a
// second run leaves both as the first left them, with no descriptor more.
TEST_F(ApplyConfig, SecondRunLeavesBothIdeDevicesAsTheyWere) {
  // 20 * 4 * 16 = 1280 sectors of 512 bytes, so the file size agrees with the CHS0 line.
  std::ofstream(folder / "disk.img", std::ios::binary) << std::string(1280 * 512, 'd');
  std::ofstream(folder / "cd.iso", std::ios::binary) << std::string(16 * 2048, 'c');
  load_shipped_with("HDD", "SCHEME=DIVIDE\nImage0=disk.img\nCHS0=20/4/16\nImage1=cd.iso\nCD1=1\n");
  auto open_descriptors = [] {
    size_t n = 0;
    // The iterator's own descriptor is counted too, but equally in both calls, so the comparison
    // holds.
    for (const auto &e : fs::directory_iterator("/proc/self/fd")) n += e.is_symlink() ? 1 : 0;
    return n;
  };
  // Descriptors are reduced to open or closed, because reopening may yield other numbers. A text
  // form also makes a mismatch readable.
  auto state = [](const AtaDevice &d) {
    std::ostringstream s;
    s << d.cylinders << "/" << d.heads << "/" << d.sectors << " lba " << d.lba_count << " atapi " << int(d.atapi)
      << " ro " << int(d.read_only) << " host " << d.host_device << " phase " << d.phase << " pos " << d.position
      << " disk " << (d.disk.fd >= 0) << " " << d.disk.descriptor.kind << " " << d.disk.descriptor.path << " cd "
      << (d.scsi.fd >= 0) << " " << d.scsi.descriptor.kind << " " << d.scsi.descriptor.path << " regs";
    for (uint8_t r : d.regs) s << " " << int(r);
    return s.str();
  };
  apply_config();
  const std::string master = state(ide[0]), slave = state(ide[1]);
  const size_t descriptors = open_descriptors();
  // Confirms that the first run really opened both images; otherwise two equally empty states
  // would compare as equal.
  EXPECT_NE(master.find("20/4/16 lba 1280 atapi 0 ro 0 host -1"), std::string::npos) << master;
  EXPECT_NE(slave.find("atapi 1"), std::string::npos) << slave;
  EXPECT_NE(master.find("disk 1 1 "), std::string::npos) << master;
  EXPECT_NE(slave.find("cd 1 5 "), std::string::npos) << slave;
  apply_config();
  EXPECT_EQ(state(ide[0]), master);
  EXPECT_EQ(state(ide[1]), slave);
  // A higher count would mean that the second run opened the images without closing the earlier
  // descriptors.
  EXPECT_EQ(open_descriptors(), descriptors);
  // The setting named the file relatively; the record must hold its path within the scratch
  // folder.
  EXPECT_STREQ(config.hdd[1].image, (folder / "cd.iso").c_str());
  close_ide_devices();
}

}  // namespace
