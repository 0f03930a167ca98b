// The tape player on the booted machine: start and stop messages, edge
// timing against "now", end of tape and stop markers, the ROM load trap and
// the busy-loop skipper.
#include "storage/tape_player.h"

#include <gtest/gtest.h>

#include "../support/tape_bytes.h"
#include "screen/status.h"
#include "storage/tape_image.h"
#include "storage_fixture.h"

namespace {

using namespace storage_test;

Bytes tap_of(const Bytes &data, uint8_t flag = 0xFF) { return tap_file({tape_record(flag, data)}); }

class Player : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    if (IsSkipped()) return;
    free_tape();
    status_text[0] = 0;
    status_frames = 0;
  }
  void load_tap(const Bytes &f) { ASSERT_TRUE(load_tap_from(f.data(), uint32_t(f.size()))); }
  uint64_t now() const { return comp.frame_start_t + cpu.t; }
};

TEST_F(Player, StartWithoutTapeDoesNothing) {
  play_tape();
  EXPECT_FALSE(tape_is_playing());
  EXPECT_EQ(status_frames, 0u);
}

TEST_F(Player, StartShowsMessageAndFirstEdgeIsDueAtOnce) {
  load_tap(tap_of({1}));
  cpu.t = 1000;
  play_tape();
  EXPECT_TRUE(tape_is_playing());
  EXPECT_STREQ(status_text, "tape started");
  EXPECT_EQ(status_frames, 40u);
  EXPECT_EQ(comp.tape.next_edge, now());
  EXPECT_EQ(comp.tape.level, 0xFFFFFFFFu);
  // An edge exactly at now is not taken; one t-state later it is.
  EXPECT_EQ(sample_tape_level(), 0xFFFFFFFFu);
  cpu.t += 1;
  EXPECT_EQ(sample_tape_level(), 0u);
  EXPECT_EQ(comp.tape.next_edge, now() - 1 + 2168);
}

TEST_F(Player, PlayingToTheEndRewinds) {
  load_tap(tap_of({1}));
  play_tape();
  cpu.t += 20'000'000;  // far past the block
  sample_tape_level();
  EXPECT_FALSE(tape_is_playing());
  EXPECT_STREQ(status_text, "end of tape");
  EXPECT_EQ(comp.tape.block_index, 0u);
  EXPECT_EQ(comp.tape.level, 0xFFFFFFFFu);
  EXPECT_EQ(comp.tape.next_edge, TAPE_NO_EDGE);
}

TEST_F(Player, StopBlockStopsAtTheFollowingEntry) {
  // One pulse, a "stop the tape" block, then a second block.
  Bytes f{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20, 0x13, 1};
  append16(f, 1000);
  f.insert(f.end(), {0x30, 1, 'A', 0x20, 0, 0, 0x30, 1, 'B', 0x12});
  append16(f, 500);
  append16(f, 10);
  ASSERT_TRUE(load_tzx_from(f.data(), uint32_t(f.size())));
  ASSERT_EQ(tape_image.blocks.size(), 3u);  // "A", "stop the tape", "B"
  play_tape();
  cpu.t += 100'000;
  sample_tape_level();
  EXPECT_FALSE(tape_is_playing());
  EXPECT_STREQ(status_text, "tape stopped");
  EXPECT_EQ(comp.tape.block_index, 2u);
  play_tape();  // goes on at "B"
  EXPECT_EQ(comp.tape.play_ptr - tape_image.stream.data(), long(tape_image.blocks[2].stream_offset));
}

TEST_F(Player, StopCommandKeepsTheCurrentBlock) {
  Bytes two = tap_of({1, 2});
  const Bytes second = tap_of({3});
  two.insert(two.end(), second.begin(), second.end());
  load_tap(two);
  play_tape();
  cpu.t += 3500000 * 4;  // inside the second block's pilot
  sample_tape_level();
  stop_tape();
  EXPECT_STREQ(status_text, "tape stopped");
  EXPECT_EQ(comp.tape.block_index, 1u);
}

// The trap at 0x056B with the registers the ROM's LD-BYTES has set up.
struct TrapRun {
  uint16_t pc, ix, de;
  uint8_t carry;
};

TrapRun run_trap(uint16_t ix, uint16_t de) {
  cpu.pc.w = 0x056B;
  cpu.ix.w = ix;
  cpu.de.w = de;
  cpu.af.l = 0;
  tape_load_trap();
  return {cpu.pc.w, cpu.ix.w, cpu.de.w, uint8_t(cpu.af.l & Z80_CF)};
}

TEST_F(Player, TrapLoadsAStandardBlockInOneCall) {
  Bytes data;
  for (unsigned i = 0; i < 300; ++i) data.push_back(uint8_t(i * 7));
  load_tap(tap_of(data));
  play_tape();
  const uint64_t edge = comp.tape.next_edge;
  const TrapRun r = run_trap(0x8000, uint16_t(data.size()));
  EXPECT_EQ(r.pc, 0x05DF);
  EXPECT_EQ(r.carry, Z80_CF);
  EXPECT_EQ(r.ix, 0x8000 + data.size());
  EXPECT_EQ(r.de, 0);
  EXPECT_EQ(cpu.bc.w, 0xB001);
  EXPECT_EQ(cpu.hl.h, 0);
  for (unsigned i = 0; i < data.size(); ++i) ASSERT_EQ(*cpu.get_mem_ptr(0x8000 + i), data[i]) << i;
  // The tape plays on from the pause pulse; no emulated time was spent.
  EXPECT_TRUE(tape_is_playing());
  EXPECT_EQ(comp.tape.next_edge, edge);
  EXPECT_EQ(tape_image.pulses[*comp.tape.play_ptr], 3500000u);
}

TEST_F(Player, TrapOnABlockThatEndsEarlyTakesTheFailureExit) {
  load_tap(tap_of({1, 2, 3}));
  play_tape();
  const TrapRun r = run_trap(0x8000, 100);
  EXPECT_EQ(r.pc, 0x05E2);
  EXPECT_FALSE(tape_is_playing());
  EXPECT_STREQ(status_text, "end of tape");
}

TEST_F(Player, TrapWithoutSyncPulseLeavesPc) {
  // A pure tone only: no pulse short enough for a sync.
  Bytes f{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20, 0x12};
  append16(f, 2168);
  append16(f, 100);
  ASSERT_TRUE(load_tzx_from(f.data(), uint32_t(f.size())));
  play_tape();
  const TrapRun r = run_trap(0x8000, 10);
  EXPECT_EQ(r.pc, 0x056B);
  EXPECT_FALSE(tape_is_playing());
}

TEST_F(Player, SkipperDelayLoops) {
  struct Case {
    const char *label;
    Bytes code;
    uint8_t a, b;
    uint32_t added;
    uint8_t a_after, b_after;
  };
  const Case cases[] = {
      {"DEC A loop from 0", {0x3D, 0x20, 0xFD, 0xA7}, 0, 9, 255 * 16, 1, 9},
      {"DEC A loop from 1", {0x3D, 0x20, 0xFD, 0xA7}, 1, 9, 0, 1, 9},
      {"DJNZ to itself", {0x10, 0xFE}, 7, 10, 9 * 13, 7, 1},
      {"DEC A / JP NZ to itself", {0x3D, 0xC2, 0x00, 0x80}, 5, 9, 4 * 14, 1, 9},
      {"DEC A / JP NZ elsewhere", {0x3D, 0xC2, 0x00, 0x90}, 5, 9, 0, 5, 9},
      {"unrecognised bytes", {0x00, 0x00}, 5, 9, 0, 5, 9},
  };
  load_tap(tap_of({1}));
  for (const Case &c : cases) {
    for (size_t i = 0; i < c.code.size(); ++i) ram_page(2)[i] = c.code[i];  // 0x8000
    play_tape();
    cpu.pc.w = 0x8000;
    cpu.af.h = c.a;
    cpu.bc.h = c.b;
    const uint32_t t = cpu.t;
    skip_busy_loops();
    EXPECT_EQ(cpu.t - t, c.added) << c.label;
    EXPECT_EQ(cpu.af.h, c.a_after) << c.label;
    EXPECT_EQ(cpu.bc.h, c.b_after) << c.label;
    EXPECT_EQ(cpu.pc.w, 0x8000) << c.label;
  }
}

TEST_F(Player, SkipperEdgeLoopsStopWhenTheEdgeArrives) {
  struct Case {
    const char *label;
    Bytes code;
    uint8_t mask, t_states;
    int step;  // the counter's direction
  };
  const Case cases[] = {
      // INC B / RET Z / LD A,7F / IN A,(FE) / RRA / RET NC / XOR C / AND 20h / JR Z
      {"LD-SAMPLE", {0x04, 0xC8, 0x3E, 0x7F, 0xDB, 0xFE, 0x1F, 0xD0, 0xA9, 0xE6, 0x20, 0x28, 0xF3}, 0x20, 59, 1},
      // INC B / JR NZ,+3 / ... / IN A,(n) / RRA / RET Z / XOR C / AND 20h / JR Z
      {"INC B / JR NZ", {0x04, 0x20, 0x03, 0, 0, 0, 0xDB, 0xFE, 0x1F, 0xC8, 0xA9, 0xE6, 0x20, 0x28, 0xF1}, 0x20, 59, 1},
      // LD A,n / IN A,(FE) / XOR C / AND 40h / JR NZ / DEC B / JR NZ
      {"DEC B counting down", {0x3E, 0x7F, 0xDB, 0xFE, 0xA9, 0xE6, 0x40, 0x20, 0x05, 0x05, 0x20, 0xF4}, 0x40, 52, -1},
  };
  for (const Case &c : cases) {
    std::fill_n(ram_page(2), 32, 0);
    std::copy(c.code.begin(), c.code.end(), ram_page(2));  // at 0x8000
    load_tap(tap_of({1}));
    play_tape();
    sample_tape_level();
    cpu.t += 1;
    sample_tape_level();  // the first edge taken: level 0, the next 2168 on
    const uint64_t edge = comp.tape.next_edge;
    cpu.pc.w = 0x8000;
    cpu.bc.h = 0x80;
    cpu.bc.l = 0;  // C holds the old level's bits
    skip_busy_loops();
    // Whole iterations run until the first sample past the edge sees it.
    EXPECT_GT(now(), edge) << c.label;
    EXPECT_LE(now(), edge + c.t_states) << c.label;
    EXPECT_EQ((now() - (edge - 2167)) % c.t_states, 0u) << c.label;
    EXPECT_EQ(comp.tape.level, 0xFFFFFFFFu) << c.label;
    EXPECT_EQ(int(cpu.bc.h) - 0x80, c.step * int((now() - (edge - 2167)) / c.t_states)) << c.label;
    EXPECT_EQ(cpu.pc.w, 0x8000) << c.label;

    // A counter at its end value: nothing happens.
    cpu.bc.h = c.step > 0 ? 0xFF : 0x01;
    const uint32_t t = cpu.t;
    skip_busy_loops();
    EXPECT_EQ(cpu.t, t) << c.label;
  }
}

}  // namespace
