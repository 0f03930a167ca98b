// Test support for the General Sound tests: the test firmware
// (fixtures/gs_test_rom.asm) as a tagged 512 KB card ROM, and a Pentagon
// with the card whose machine side talks to it through the port decoders
// while its time moves on frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/port_machine.h"
#include "config/settings.h"
#include "hle_machine.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/port_devices.h"
#include "machine/ports.h"
#include "sound/bass.h"
#include "sound/gs.h"
#include "sound/gs_services.h"
#include "sound/gshlbass.h"
#include "sound/gsz80.h"
#include "sound/sound_frame.h"
#include "sound/sound_sources.h"
#include "sound/vs1001.h"

namespace gs_test {

constexpr uint32_t FRAME_T = 71680;
constexpr uint32_t CARD_TICKS_PER_FRAME = 480000;  // 24 MHz at 50 frames a second
constexpr uint32_t PERIODS_PER_FRAME = CARD_TICKS_PER_FRAME / GS_PERIOD;
constexpr uint32_t CARD_PAGE = 0x4000;
constexpr uint32_t TAG = 0x3FFF;  // offset of a page's tag byte

// RAM page p carries the tag 0x80 | p (ROM pages carry their number).
constexpr uint8_t ram_tag(unsigned page) { return uint8_t(0x80 | page); }

// The firmware's commands.
enum Command : uint8_t {
  CMD_ECHO = 1,
  CMD_COMMAND_BACK = 2,
  CMD_PAGING = 3,
  CMD_DAC = 4,
  CMD_COUNTERS = 5,
  CMD_IM2 = 6,
  CMD_IM1 = 7,
  CMD_DI_WAIT = 8,
  CMD_EI_CHAINS = 9,
  CMD_HALT_ONCE = 10,
  CMD_HALT_IDLE = 11,
  CMD_FETCH_LATCH = 12,
  CMD_DMA = 13,
  CMD_MP3_FEED = 14,
  CMD_SCI_WRITE = 15,
  CMD_SCI_READ = 16,
};

// The firmware's RAM variables (card RAM page 3, seen at 0x4000).
constexpr uint32_t VAR_INT_COUNT = 0x0002;
constexpr uint32_t VAR_NMI_COUNT = 0x0004;

// The DAC command's parameters: N interrupts per half period, then per
// channel its volume and amplitude around 0x80.
struct DacParams {
  uint8_t half_period;
  uint8_t volume_amplitude[8];
};

// The firmware as a 512 KB ROM image, every page tagged with its number;
// with `autoplay` the firmware starts those square waves at boot. Empty
// when pasmo did not build it.
inline std::vector<uint8_t> gs_test_rom(const DacParams* autoplay = nullptr) {
  std::ifstream in(std::string(GS_FIXTURE_DIR) + "/gs_test_rom.bin", std::ios::binary);
  std::vector<uint8_t> image(std::istreambuf_iterator<char>(in), {});
  if (image.size() != 2 * CARD_PAGE) return {};
  image.resize(32 * CARD_PAGE, 0xFF);
  for (unsigned p = 0; p < 32; ++p) image[p * CARD_PAGE + TAG] = uint8_t(p);
  if (autoplay) {
    image[0x3FF0] = 1;
    image[0x3FF1] = autoplay->half_period;
    std::memcpy(&image[0x3FF2], autoplay->volume_amplitude, 8);
  }
  return image;
}

// The firmware with an MP3 stream from ROM page 2 on (each page's last byte,
// its tag, left out), which CMD_MP3_FEED feeds to the decoder. Empty when
// pasmo did not build the firmware or the stream does not fit.
inline std::vector<uint8_t> gs_test_rom_with_mp3(const std::string& mp3) {
  std::vector<uint8_t> image = gs_test_rom();
  if (image.empty() || mp3.size() > 30 * (CARD_PAGE - 1)) return {};
  for (size_t i = 0; i < mp3.size(); ++i)
    image[2 * CARD_PAGE + i / (CARD_PAGE - 1) * CARD_PAGE + i % (CARD_PAGE - 1)] = uint8_t(mp3[i]);
  for (unsigned b = 0; b < 3; ++b) image[0x3FE0 + b] = uint8_t(mp3.size() >> (8 * b));
  return image;
}

// A Pentagon with the card running the test firmware, at the start of a
// frame. Machine time moves only through advance() and the port helpers.
class GsCard : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> rom = gs_test_rom();
    if (rom.empty()) GTEST_SKIP() << "pasmo is missing: the card firmware was not built";
    make_z80_flag_tables();
    reset_port_machine(MODEL_PENTAGON);
    port_devices = default_port_devices();
    config.int_fq = 50;
    config.sound_fq = 44100;
    config.gs_type = GS_Z80;
    config.gs_vol = 8000;
    config.ngs_ram_size = 2048;
    config.sound_enabled = 1;
    config.saa_fq = 8000000;
    gs = GeneralSound{};
    gs.page_mask = 127;  // as the configuration step sets it for 2048 KB
    std::memcpy(gs_rom, rom.data(), rom.size());
    std::memset(gs_ram, 0, GS_RAM_PAGES * PAGE_SIZE);
    for (unsigned p = 0; p < 128; ++p) gs_ram[p * CARD_PAGE + TAG] = ram_tag(p);
    std::memset(gscpu.access_map, 0, 0x10000);
    gscpu.debug_path = 0;
    gscpu.sp.w = 0;
    sound_gs = SoundRenderer{};
    for (GsLevel& l : gs_levels) l = {};
    temp.sound_frame_t = 0;
    apply_gs_timings();
    apply_sound_timings();
    init_gs();
    sound_frame_start();
  }
  void TearDown() override {
    ::release_sound_library();
    config.gs_type = GS_NONE;
    temp.sound_off = 0;
    gs.dma_on = 0;
    set_gs_noise_source(nullptr);
  }

  // Machine t-states since the card's reset.
  uint64_t machine_now() const { return comp.frame_start_t + cpu.t; }

  // Ends the frame as emulate_frame does; the frame's samples are kept.
  void end_frame() {
    cpu.t = FRAME_T;
    flush_sound_frame();
    frame_sizes.push_back(spbsize / 4);
    samples.insert(samples.end(), frame_sample_words, frame_sample_words + spbsize / 4);
    comp.frame_start_t += FRAME_T;
    cpu.t -= FRAME_T;
    sound_frame_start();
  }

  void advance(uint32_t t) {
    while (cpu.t + t >= FRAME_T) {
      t -= FRAME_T - cpu.t;
      end_frame();
    }
    cpu.t += t;
  }
  void run_frames(unsigned n) {
    for (unsigned f = 0; f < n; ++f) advance(FRAME_T);
  }

  static void out(uint32_t port, uint8_t value) { port_out(port, value); }
  static uint8_t in(uint32_t port) { return port_in(port); }

  // Polls port 0xBB every 100 t-states until (status & mask) == want.
  bool wait_status(uint8_t mask, uint8_t want, unsigned frames = 20) {
    for (uint32_t polls = 0; polls < frames * FRAME_T / 100; ++polls) {
      if ((in(0xBB) & mask) == want) return true;
      advance(100);
    }
    return false;
  }

  // A command, taken once the card clears the command flag.
  void command(uint8_t c) {
    out(0xBB, c);
    EXPECT_TRUE(wait_status(0x01, 0x00)) << "command " << int(c) << " not taken";
  }
  // A data byte; the card takes it within the pause that follows, so that a
  // reply the card sends at once is not mistaken for the byte not yet taken.
  void send(uint8_t d) {
    EXPECT_TRUE(wait_status(0x80, 0x00)) << "data flag stuck";
    out(0xB3, d);
    advance(2000);
  }
  uint8_t receive() {
    EXPECT_TRUE(wait_status(0x80, 0x80)) << "no reply";
    return in(0xB3);
  }
  uint16_t receive_word() {
    const uint8_t low = receive();
    return uint16_t(low | receive() << 8);
  }

  // Card RAM page 3, where the firmware keeps its variables.
  static uint16_t firmware_word(uint32_t offset) {
    const uint8_t* p = gs_ram + 3 * CARD_PAGE + offset;
    return uint16_t(p[0] | p[1] << 8);
  }

  std::vector<uint32_t> samples;      // every finished frame's mixed samples
  std::vector<uint32_t> frame_sizes;  // samples per finished frame
};

}  // namespace gs_test
