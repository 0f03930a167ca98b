// General Sound at the Z80 level, driven as a program drives it: the test
// firmware (fixtures/gs_test_rom.asm) runs on the card's CPU and the machine
// talks to it through ports 0x33, 0xB3 and 0xBB. Handshake, paging, the
// card interrupt, the four DAC channels, the DMA window and the monitor's
// hooks; a few CPU edge cases use small programs of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/shipped_machine.h"
#include "config/ini_reader.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "debugger/debug_services.h"
#include "debugger/monitor.h"
#include "gs_fixture.h"
#include "host/host_input.h"
#include "machine/zx_input.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "storage/sdcard.h"

namespace {

using namespace gs_test;

// ------------------------------------------------------------- handshake

TEST_F(GsCard, EchoAnswersCommandsAndDataThroughPortB3) {
  struct Case {
    const char* name;
    uint8_t command;
    std::vector<uint8_t> data;
    uint8_t reply;
  };
  const Case cases[] = {
      {"echo 0x5A", CMD_ECHO, {0x5A}, 0xA5},
      {"echo 0x00", CMD_ECHO, {0x00}, 0xFF},
      {"echo 0xFF", CMD_ECHO, {0xFF}, 0x00},
      {"command byte read again", CMD_COMMAND_BACK, {}, CMD_COMMAND_BACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command(c.command);
    for (uint8_t d : c.data) send(d);
    EXPECT_EQ(receive(), c.reply);
    EXPECT_EQ(in(0xBB), 0x7E) << "both flags clear afterwards";
  }
}

// Port 0xBB shows the status byte OR 0x7E: only the data flag (bit 7) and
// the command flag (bit 0) carry anything. The card is busy in a long wait,
// so the flags stay as the machine leaves them.
TEST_F(GsCard, StatusPortShowsOnlyTheTwoFlags) {
  command(CMD_DI_WAIT);
  struct Step {
    const char* name;
    uint32_t port;  // written unless `read`
    bool read;
    uint8_t value;
    uint8_t status_after;
  };
  const Step steps[] = {
      {"nothing waiting", 0, true, 0, 0x7E},
      {"command written", 0x12BB, false, 0x07, 0x7F},
      {"data written", 0xFFB3, false, 0x42, 0xFF},
      {"data read back by the machine", 0x00B3, true, 0, 0x7F},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.port && s.read) in(s.port);
    else if (s.port) out(s.port, s.value);
    EXPECT_EQ(in(0x77BB), s.status_after);
  }
}

// ---------------------------------------------------------------- paging

// Each case writes the listed card ports, then the firmware reports for
// windows 0, 2 and 3 the tag byte it reads and whether a write stuck.
TEST_F(GsCard, PagingThroughPorts00And10And0FInRamAndRomMode) {
  struct Window {
    uint8_t tag;
    uint8_t writable;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    Window w0, w2, w3;
  };
  const Case cases[] = {
      {"after reset: ROM 0 and ROM 1", {}, {0, 0}, {0, 0}, {1, 0}},
      {"ROM mode, 0x81 to port 00: pages 2 and 3", {{0x00, 0x81}}, {0, 0}, {2, 0}, {3, 0}},
      {"RAM mode, 0x81 to port 00 on 2 MB: pages 2 and 3",
       {{0x0F, 0x01}, {0x00, 0x81}},
       {ram_tag(0), 1},
       {ram_tag(2), 1},
       {ram_tag(3), 1}},
      {"ROM pages wrap at 32", {{0x00, 0x91}, {0x10, 0x12}}, {0, 0}, {2, 0}, {4, 0}},
      {"RAM pages within a 2 MB card",
       {{0x0F, 0x01}, {0x00, 0xFF}},
       {ram_tag(0), 1},
       {ram_tag(126), 1},
       {ram_tag(127), 1}},
      {"port 10 alone moves window 3",
       {{0x0F, 0x01}, {0x00, 0x20}, {0x10, 0x05}},
       {ram_tag(0), 1},
       {ram_tag(64), 1},
       {ram_tag(10), 1}},
      {"split pages: port 00 leaves window 3",
       {{0x0F, 0x09}, {0x10, 0x0A}, {0x00, 0x20}},
       {ram_tag(0), 1},
       {ram_tag(64), 1},
       {ram_tag(20), 1}},
      {"protected pages 0 and 1 lose writes",
       {{0x0F, 0x03}, {0x00, 0x00}},
       {ram_tag(0), 1},
       {ram_tag(0), 0},
       {ram_tag(1), 0}},
      {"protection spares other pages",
       {{0x0F, 0x03}, {0x00, 0x02}},
       {ram_tag(0), 1},
       {ram_tag(4), 1},
       {ram_tag(5), 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command(CMD_PAGING);
    send(uint8_t(c.writes.size() ? c.writes.size() : 1));
    if (c.writes.empty()) {
      send(0x0F);  // ROM mode again: changes nothing
      send(0x00);
    }
    for (auto [port, value] : c.writes) {
      send(port);
      send(value);
    }
    for (const Window& w : {c.w0, c.w2, c.w3}) {
      EXPECT_EQ(receive(), w.tag);
      EXPECT_EQ(receive(), w.writable);
    }
  }
  // The ROM itself never changed.
  for (unsigned p = 0; p < 32; ++p) EXPECT_EQ(gs_rom[p * CARD_PAGE + TAG - 1], p < 2 ? 0x00 : 0xFF) << p;
}

// ------------------------------------------------------------ interrupts

TEST_F(GsCard, SevenHundredFiftyInterruptsPerFrameInIm1AndIm2) {
  struct Case {
    const char* name;
    std::vector<uint8_t> setup;  // command, data
    unsigned counter;            // reply word: 0 IM 1 count, 2 IM 2 count
  };
  const Case cases[] = {
      {"IM 1", {CMD_IM1}, 0},
      {"IM 2, table in RAM", {CMD_IM2, 0x4F}, 2},
      // The vector's high byte of table 0xFF lies at 0x0000 (the DI there).
      {"IM 2, table 0xFF wraps to 0x0000", {CMD_IM2, 0xFF}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command(c.setup[0]);
    for (size_t k = 1; k < c.setup.size(); ++k) send(c.setup[k]);
    advance(1000);
    uint16_t before[3], after[3];
    const uint64_t start = machine_now();
    command(CMD_COUNTERS);
    for (uint16_t& w : before) w = receive_word();
    receive();
    run_frames(10);
    const uint64_t end = machine_now();
    command(CMD_COUNTERS);
    for (uint16_t& w : after) w = receive_word();
    receive();
    // One interrupt per 640 card ticks of the time between the two reads.
    const double periods = double(end - start) * CARD_TICKS_PER_FRAME / FRAME_T / GS_PERIOD;
    EXPECT_NEAR(periods, 10.0 * PERIODS_PER_FRAME, 10.0);
    EXPECT_NEAR(after[c.counter] - before[c.counter], periods, 1.0);
    EXPECT_EQ(after[2 - c.counter] - before[2 - c.counter], 0) << "the other mode's handler";
  }
}

TEST_F(GsCard, NoInterruptWhileDiOrRightAfterEiAndHaltIsLeft) {
  command(CMD_IM1);
  command(CMD_DI_WAIT);
  EXPECT_EQ(receive_word(), 0) << "interrupts while DI";
  command(CMD_EI_CHAINS);
  EXPECT_EQ(receive_word(), 0) << "interrupts right after EI";
  command(CMD_HALT_ONCE);
  EXPECT_EQ(receive(), 'H');
}

// EI ends exactly at a period's end (t = 640): that interrupt is refused.
// The next period ends at t = 640 again; an EI time left at 640 would
// refuse that one as well.
TEST_F(GsCard, EiAtOnePeriodEndDoesNotCostTheNextPeriodItsInterrupt) {
  std::memset(gs_rom, 0x00, 2 * CARD_PAGE);  // NOPs
  gs_rom[159] = 0xFB;                        // EI ending at t = 640
  gs_reset();
  gscpu.sp.w = 0x5000;
  while (gs_card_now() < GS_PERIOD + 4) {
    advance(1);
    gs_catch_up();
  }
  EXPECT_EQ(gscpu.iff1, 1) << "the period right after EI takes no interrupt";
  while (gs_card_now() < 2 * GS_PERIOD + 20) {
    advance(1);
    gs_catch_up();
  }
  EXPECT_EQ(gscpu.iff1, 0) << "the next period's interrupt was taken";
  EXPECT_EQ(gscpu.sp.w, 0x5000 - 2);
  EXPECT_GE(gscpu.pc.w, 0x0038);
}

// A catch-up that finds the period already over (a single step took the
// CPU past it) ends it, interrupt included, before running anything.
TEST_F(GsCard, CatchUpFirstEndsAPeriodThatSingleStepsLeftOpen) {
  command(CMD_IM1);
  const uint64_t base = gs.time_base;
  while (gscpu.t < GS_PERIOD + 30) gs_step();
  EXPECT_EQ(gs.time_base, base) << "gs_step never ends a period";
  const uint64_t now = gs_card_now();
  gs_catch_up();
  EXPECT_EQ(gscpu.pc.w, 0x0038);
  EXPECT_EQ(gs_card_now(), now + 13) << "the interrupt's 13 ticks and nothing else";
}

TEST_F(GsCard, NmiAndResetThroughPort33) {
  command(CMD_IM1);
  struct Case {
    const char* name;
    uint8_t value;
    int nmis, boots;
  };
  const Case cases[] = {
      {"bit 6: NMI", 0x40, 1, 0},
      {"bit 7: reset", 0x80, 0, 1},
      {"both: reset", 0xC0, 0, 1},
      {"neither: nothing", 0x3F, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command(CMD_COUNTERS);
    receive_word();
    const uint16_t nmis = receive_word();
    receive_word();
    const uint8_t boots = receive();
    out(0x0033, c.value);
    advance(2000);
    command(CMD_COUNTERS);
    receive_word();
    const uint16_t nmis_after = receive_word();
    receive_word();
    EXPECT_EQ(receive(), uint8_t(boots + c.boots));
    // The boot clears the counters.
    if (!c.boots) {
      EXPECT_EQ(nmis_after - nmis, c.nmis);
    }
    command(CMD_ECHO);
    send(0x11);
    EXPECT_EQ(receive(), 0xEE) << "the card still answers";
  }
}

TEST_F(GsCard, Port33WithNeitherBitDoesNotRunTheCard) {
  advance(5000);
  in(0xBB);
  const uint64_t card = gs_card_now();
  advance(5000);
  out(0x0033, 0x00);
  out(0xFF33, 0x3F);
  EXPECT_EQ(gs_card_now(), card);
  out(0x0033, 0x40);
  EXPECT_GT(gs_card_now(), card + 30000) << "an NMI runs the card up to now";
}

// The NMI leaves a HALT as the interrupt does: RETN comes back behind it,
// even with interrupts off.
TEST_F(GsCard, NmiLeavesAHalt) {
  command(CMD_HALT_IDLE);
  for (int k = 0; k < 100 && !gscpu.halted; ++k) {
    advance(5);
    in(0xBB);
  }
  ASSERT_EQ(gscpu.halted, 1);
  const uint16_t halt_at = gscpu.pc.w;
  const uint16_t sp = gscpu.sp.w;
  gscpu.iff1 = gscpu.iff2 = 0;
  const uint16_t nmis = firmware_word(VAR_NMI_COUNT);
  out(0x33, 0x40);
  advance(1000);
  in(0xBB);
  EXPECT_EQ(firmware_word(VAR_NMI_COUNT), nmis + 1);
  EXPECT_EQ(firmware_word(sp - 2 - CARD_PAGE), halt_at + 1) << "the return address";
}

// The card's other ports, as its CPU sees them after a sequence of writes.
TEST_F(GsCard, CardPortsReadBackWhatTheirWritesSet) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    std::vector<std::pair<uint8_t, uint8_t>> reads;  // port, value expected (in this order)
  };
  const Case cases[] = {
      {"DMA registers hidden while dma_mode is not 1",
       {{0x1B, 0x02}, {0x1C, 0x1F}, {0x1F, 0x01}},
       {{0x1B, 0x02}, {0x1C, 0xFF}, {0x1D, 0xFF}, {0x1E, 0xFF}, {0x1F, 0xFF}}},
      {"DMA address of 21 bits and the switch",
       {{0x1B, 0x01}, {0x1C, 0xFF}, {0x1D, 0x34}, {0x1E, 0x56}, {0x1F, 0x00}},
       {{0x1C, 0x1F}, {0x1D, 0x34}, {0x1E, 0x56}, {0x1F, 0x00}}},
      {"MP3 control: bit 7 sets, else clears the low four bits", {{0x11, 0x8E}, {0x11, 0x02}}, {{0x11, 0x0D}}},
      {"memory configuration keeps six bits", {{0x0F, 0xFF}}, {{0x0F, 0x3F}}},
      {"data flag from page_lo bit 0", {{0x0F, 0x09}, {0x00, 0x80}, {0x0A, 0x00}}, {{0x04, 0x80}}},
      {"command flag from volume 0 bit 5", {{0x06, 0x20}, {0x0B, 0x00}}, {{0x04, 0x81}}},
      {"data out and its flag", {{0x03, 0x42}}, {{0x04, 0x81}, {0x02, 0x00}, {0x04, 0x01}}},
      {"ports 0x20 and above float", {{0x20, 0x12}, {0xFF, 0x34}}, {{0x20, 0xFF}, {0x80, 0xFF}}},
  };
  set_gs_noise_source([] { return uint8_t(0); });
  gs_reset();  // MP3 control 0x01
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [port, value] : c.writes) gs_port_out(port, value);
    for (auto [port, value] : c.reads) EXPECT_EQ(gs_port_in(port), value) << "port " << int(port);
  }
  EXPECT_EQ(gs.gsdma, 0x1F3456u) << "one copy, the machine's DMA window's";
  EXPECT_EQ(gs.data_out, 0x42);
}

// Card ports 0x13 and 0x14 reach the NGS SD card: a write to 0x13 sends a
// byte and keeps the answer; 0x13 reads one answer behind, 0x14 reads the
// kept answer once and then the card directly.
TEST_F(GsCard, SdCardPortsExchangeBytesWithTheNgsCard) {
  const std::string image = ::testing::TempDir() + "gs_sd_card.img";
  {
    std::ofstream out(image, std::ios::binary);
    out << std::string(64 * 1024, '\0');
  }
  open_sdcard_image(sd_ngs, image.c_str());
  // CMD0: the card answers "idle" in the exchange of the frame's last byte.
  for (uint8_t b : {0x40, 0x00, 0x00, 0x00, 0x00, 0x95}) gs_port_out(0x13, b);
  EXPECT_EQ(gs.sd_rx, 0x01);
  EXPECT_EQ(gs_port_in(0x13), 0xFF) << "one behind: what was there before";
  EXPECT_EQ(gs_port_in(0x13), 0x01);
  EXPECT_EQ(gs_port_in(0x14), 0x01) << "the kept answer";
  EXPECT_EQ(gs.sd_rx_ready, 0);
  EXPECT_EQ(gs_port_in(0x14), 0xFF) << "then the card itself";
  close_sdcard_image(sd_ngs);
  std::remove(image.c_str());
}

// ------------------------------------------------------------------- DAC

// Card-side port and latch entry points with hand-worked numbers
// ([SOUND] GSVol 8000: gs_voltab[63] = 7751, [33] = 4060, [32] = 3937).
TEST_F(GsCard, ChannelLevelsFollowTheFormula) {
  EXPECT_EQ(gs_voltab[63], 7751u);
  EXPECT_EQ(gs_voltab[33], 4060u);
  EXPECT_EQ(gs_voltab[64], 7875u);
  struct Case {
    const char* name;
    unsigned channel;
    uint8_t sample, volume;
    int32_t output;
    uint32_t left, right;
  };
  const Case cases[] = {
      {"channel 0 full up", 0, 0xFF, 63, 7905, 8012, 7051},
      {"channel 0 full down", 0, 0x00, 63, 185, 4152, 5121},
      {"division rounds toward zero", 0, 0x01, 63, 215, 4167, 5128},
      {"channel 1 at half volume", 1, 0xC0, 32, 5044, 6582, 6336},
      {"channel 3 leans right", 3, 0xFF, 63, 7905, 7051, 8012},
      {"silence at any volume", 2, 0x80, 63, 4060, 6090, 6090},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t port = 6; port < 10; ++port) gs_port_out(port, 0);
    gs_port_out(uint8_t(6 + c.channel), uint8_t(0xC0 | c.volume));  // the top bits are dropped
    gs_latch_sample(0x6000 + 0x100 * c.channel + 0x55, c.sample);
    EXPECT_EQ(gs.volumes[c.channel], c.volume);
    EXPECT_EQ(gs.outputs[c.channel], c.output);
    EXPECT_EQ(sound_gs.left, c.left);
    EXPECT_EQ(sound_gs.right, c.right);
  }
}

// Every channel event publishes what was latched since the last one:
// level = sum x volume / (count x 1024 + 1), colour 15. With sound off the
// sums grow, and nothing reaches the renderer or the indicators.
TEST_F(GsCard, LevelIndicatorsAndSoundOff) {
  for (uint8_t port = 6; port < 10; ++port) gs_port_out(port, 63);
  gs_latch_sample(0x6000, 0xFF);
  gs_latch_sample(0x6100, 0x40);
  gs_port_out(0x08, 63);  // an event of its own publishes channel 1's byte
  EXPECT_EQ(gs_levels[0].level, 0u) << "published at the second latch, then cleared";
  EXPECT_EQ(gs_levels[1].level, 64u * 63 / 1025);
  EXPECT_EQ(gs_levels[1].colour, 15u);

  const uint32_t left = sound_gs.left, right = sound_gs.right;
  temp.sound_off = 1;
  gs_latch_sample(0x6000, 0xFF);
  gs_latch_sample(0x6000, 0x00);
  gs_latch_sample(0x6000, 0x00);
  EXPECT_EQ(gs.outputs[0], 185) << "the outputs move";
  EXPECT_EQ(sound_gs.left, left) << "the renderer does not";
  EXPECT_EQ(sound_gs.right, right);
  EXPECT_EQ(gs_levels[1].level, 64u * 63 / 1025) << "nor do the indicators";
  temp.sound_off = 0;
  gs_port_out(0x06, 63);
  EXPECT_EQ(gs_levels[0].level, 255u * 63 / (3 * 1024 + 1));
  for (unsigned j = 4; j < 8; ++j) EXPECT_EQ(gs_levels[j].level, 0u);
}

// Strength of `hz` in one channel of the samples (Goertzel), as an
// amplitude in sample units.
double tone_amplitude(const std::vector<uint32_t>& s, bool right, double hz, double rate) {
  const double w = 2 * M_PI * hz / rate;
  const double k = 2 * std::cos(w);
  double mean = 0;
  for (uint32_t v : s) mean += int16_t(right ? v >> 16 : v & 0xFFFF);
  mean /= double(s.size());
  double s1 = 0, s2 = 0;
  for (uint32_t v : s) {
    const double x = int16_t(right ? v >> 16 : v & 0xFFFF) - mean;
    const double s0 = x + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return 2 * std::sqrt(power) / double(s.size());
}

// The firmware's interrupt handler latches a square wave of N interrupts
// per half period: 37,500 / 2N Hz, louder on the channel's own side.
TEST_F(GsCard, SquareWaveComesOutAtTheInterruptRate) {
  struct Case {
    const char* name;
    uint8_t half_period;
    unsigned channel;
    bool louder_left;
  };
  const Case cases[] = {
      {"channel 0, N = 10", 10, 0, true},
      {"channel 1, N = 25", 25, 1, true},
      {"channel 2, N = 10", 10, 2, false},
      {"channel 3, N = 50", 50, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command(CMD_DAC);
    send(c.half_period);
    for (unsigned ch = 0; ch < 4; ++ch) {
      send(ch == c.channel ? 63 : 0);
      send(ch == c.channel ? 100 : 0);
    }
    run_frames(2);
    samples.clear();
    run_frames(10);
    ASSERT_GT(samples.size(), 4000u);
    const double hz = 37500.0 / (2 * c.half_period);
    const double left = tone_amplitude(samples, false, hz, 44100);
    const double right = tone_amplitude(samples, true, hz, 44100);
    const double near = std::max(left, right), far = std::min(left, right);
    EXPECT_GT(near, 1000.0);
    EXPECT_EQ(left > right, c.louder_left);
    EXPECT_NEAR(near / far, 2.0, 0.05) << "the own side gets the whole swing, the other half";
    EXPECT_LT(tone_amplitude(samples, c.louder_left ? false : true, hz * 1.1, 44100), near / 20)
        << "nothing at a nearby frequency";
  }
}

// An instruction fetch from 0x6000-0x7FFF latches the fetched byte.
TEST_F(GsCard, InstructionFetchFromTheSampleWindowLatches) {
  command(CMD_FETCH_LATCH);
  advance(500);
  in(0xBB);
  EXPECT_EQ(gs.samples[3], 0xC9);
  command(CMD_ECHO);
  send(0x01);
  EXPECT_EQ(receive(), 0xFE) << "and the firmware went on";
}

TEST_F(GsCard, SoundOffStillMovesTheOutputs) {
  command(CMD_DAC);
  send(5);
  for (int k = 0; k < 4; ++k) {
    send(63);
    send(k == 0 ? 90 : 0);
  }
  run_frames(1);
  temp.sound_off = 1;
  const uint32_t left = sound_gs.left;
  bool moved = false;
  const int32_t first = gs.outputs[0];
  for (int k = 0; k < 20 && !moved; ++k) {
    advance(100);
    in(0xBB);
    moved = gs.outputs[0] != first;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(sound_gs.left, left);
}

// ------------------------------------------------------------------- DMA

// Pentagon: while the card has DMA on, machine writes to 0x0000-0x3FFF go
// into card RAM at the DMA address and reads come from it, one byte behind.
TEST_F(GsCard, PentagonDmaWindowWritesAndReadsABlock) {
  comp.latch_eff7 = 0;
  auto dma = [this](uint32_t address, uint8_t on) {
    command(CMD_DMA);
    send(uint8_t(address >> 16));
    send(uint8_t(address >> 8));
    send(uint8_t(address));
    send(on);
    EXPECT_EQ(receive(), 'D');
  };
  const uint32_t at = 0x12345;
  dma(at, 1);
  EXPECT_EQ(gs.gsdma, at);
  for (uint8_t i = 0; i < 16; ++i) main_fast_write(0x0100 + i, uint8_t(0xA0 + i));
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(gs_ram[at + i], 0xA0 + i);
  gs_ram[at - 1] = 0x5C;
  dma(at, 1);
  EXPECT_EQ(read_main_memory(0x2000), 0x5C) << "the byte before the address";
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(read_main_memory(0x2001 + i), 0xA0 + i);
  EXPECT_EQ(gs.gsdma, at + 17);
  dma(at, 0);
  EXPECT_EQ(read_main_memory(0x0000), *cpu.get_mem_ptr(0)) << "machine memory again";
}

// ----------------------------------------------------------- monitor hooks

TEST_F(GsCard, MonitorPageNamesStepAndCycleMarks) {
  struct Case {
    const char* name;
    uint8_t mem_config, page_lo, page_hi;
    const char* windows[4];
  };
  const Case cases[] = {
      {"ROM mode", 0x00, 0x02, 0x03, {"ROM 0", "RAM 3", "ROM 2", "ROM 3"}},
      {"ROM pages modulo 32", 0x00, 0x22, 0x3F, {"ROM 0", "RAM 3", "ROM 2", "ROM1F"}},
      {"RAM mode", 0x01, 0x7E, 0x10, {"RAM 0", "RAM 3", "RAM7E", "RAM10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gs.mem_config = c.mem_config;
    gs.page_lo = c.page_lo;
    gs.page_hi = c.page_hi;
    gs_map_pages();
    for (unsigned w = 0; w < 4; ++w) {
      char text[8];
      gscpu.page_name(w, text);
      EXPECT_STREQ(text, c.windows[w]) << "window " << w;
    }
  }

  gs_reset();
  gscpu.mark_stop();
  gscpu.step();  // DI
  EXPECT_EQ(gscpu.pc.w, 1);
  gscpu.step();  // LD SP,nn
  EXPECT_EQ(gscpu.pc.w, 4);
  EXPECT_EQ(gscpu.sp.w, 0x6000);
  EXPECT_EQ(gscpu.t_since_stop(), 14u);
  EXPECT_EQ(cpu_by_index[1], &gscpu);
  EXPECT_EQ(gscpu.cpu_index, 1u);
}

// The monitor as the breakpoint opens it: it notes which CPU it shows and
// Escape ("mon.emul") resumes.
uint32_t monitor_entries;
uint32_t monitor_shown_cpu;
bool press_escape() {
  ++monitor_entries;
  monitor_shown_cpu = debug_cpu;
  std::memset(pc_key_state, 0, sizeof pc_key_state);
  pc_key_state[0x01] = 0x80;
  host_input.last_event = 27;
  return true;
}
uint32_t no_event() { return 0; }
void no_sleep(unsigned) {}
void no_picture(const uint8_t*) {}

// With the card's debug path on, the IM 2 vector is read through the debug
// accessor: it marks the table and trips a read breakpoint there, which
// opens the monitor on the card's CPU before its next instruction.
TEST_F(GsCard, Im2VectorReadGoesThroughTheDebugAccessor) {
  char saved_ini[sizeof ini_path];
  std::memcpy(saved_ini, ini_path, sizeof ini_path);
  std::snprintf(ini_path, sizeof ini_path, "%s/res/vantor.ini", VANTOR_SOURCE_DIR);
  ini_forget(ini_path);
  testing::internal::CaptureStdout();
  load_key_bindings(cpu_actions);
  testing::internal::GetCapturedStdout();
  void (*saved_setter)() = video_mode_setter;
  video_mode_setter = set_headless_video_mode;
  monitor_host = MonitorHost{press_escape, no_event, no_sleep, no_picture};
  monitor_entries = 0;

  command(CMD_IM2);
  send(0x4F);
  run_frames(1);
  EXPECT_EQ(gscpu.access_map[0x4FFF], 0) << "the fast path marks nothing";
  gscpu.access_map[0x5000] = AM_BPR;
  gscpu.debug_path = 1;
  // Stop right at a period end: the interrupt is the last thing the
  // catch-up does, so the break is still standing.
  in(0xBB);
  while (gscpu.t < GS_PERIOD || !gscpu.iff1) gs_step();
  debug_break = 0;
  gscpu.break_now = 0;
  gs_catch_up();
  EXPECT_EQ(gscpu.access_map[0x4FFF] & AM_READ, AM_READ);
  EXPECT_EQ(gscpu.access_map[0x5000] & AM_READ, AM_READ);
  EXPECT_EQ(gscpu.break_now & AM_BPR, AM_BPR);
  EXPECT_EQ(debug_break & AM_BPR, AM_BPR);
  run_frames(1);
  const auto executed =
      std::count_if(gscpu.access_map, gscpu.access_map + 0x10000, [](uint8_t m) { return (m & AM_EXEC) != 0; });
  EXPECT_GT(executed, 5) << "the debug catch-up checks every instruction";
  EXPECT_GE(monitor_entries, 1u);
  EXPECT_EQ(monitor_shown_cpu, 1u) << "the monitor shows the card's CPU";

  gscpu.debug_path = 0;
  gscpu.break_now = 0;
  debug_break = 0;
  debug_cpu = 0;
  monitor_host = window_monitor_host;
  video_mode_setter = saved_setter;
  std::memcpy(ini_path, saved_ini, sizeof ini_path);
}

// ------------------------------------------------------- reset and start

TEST_F(GsCard, ResetTakesItsMp3BitsFromTheNoiseSource) {
  struct Case {
    uint8_t noise, status, ctrl;
  };
  const Case cases[] = {{0x00, 0x03, 0x01}, {0xFF, 0xFB, 0xF1}, {0x5A, 0x5B, 0x51}};
  for (const Case& c : cases) {
    static uint8_t noise;
    noise = c.noise;
    set_gs_noise_source([] { return noise; });
    gs_reset();
    EXPECT_EQ(gs.mp3_status, c.status);
    EXPECT_EQ(gs.mp3_ctrl, c.ctrl);
    EXPECT_EQ(gs_port_in(0x12), c.status) << "FIFO room is always there";
  }
}

// Without a 512 KB ROM in [ROM] GS the configuration switches the card off
// and its ports do not answer.
class GsShippedMachine : public ShippedMachineTest {};

TEST_F(GsShippedMachine, EmptyRomSettingSwitchesTheCardOffAndItsPortsStaySilent) {
  if (!std::filesystem::exists("/usr/share/spectrum-roms/opense.rom")) GTEST_SKIP() << "opense-basic is not installed";
  ASSERT_NO_FATAL_FAILURE(enter_scratch_folder("vantor_gs_"));
  testing::internal::CaptureStdout();
  boot_shipped_settings([] {
    config.gs_type = GS_Z80;
    config.rom_gs[0] = 0;
  });
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("invalid ROM size for NGS (need 512kb), NGS disabled"), std::string::npos) << out;
  EXPECT_EQ(config.gs_type, GS_NONE);
  EXPECT_EQ(port_in(0x00BB), 0xFF);
  EXPECT_EQ(port_in(0x00B3), 0xFF);
}

}  // namespace
