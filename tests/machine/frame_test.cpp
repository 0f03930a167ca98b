// The main CPU's frame loops: interrupt acceptance and the EI delay (also
// across a frame boundary), IM 0/1/2, HALT, the stop messages, the magic NMIs
// of the Scorpion and ATM-TURBO 3, the memory accessors, the frame clock and
// the idle fast-forward. The Z80 programs come from fixtures/frame_irq.asm
// (the idle loops are byte arrays in RAM).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/frame_digest.h"
#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "screen/status.h"
#include "sound/gs.h"

namespace {

constexpr uint32_t FRAME_T = 71680;

// Addresses of frame_irq.asm.
enum : uint16_t {
  COUNT = 0x8100,
  RET_ADDR = 0x8102,
  NMI_COUNT = 0x8104,
  NMI_RET = 0x8106,
  IM2_HIT = 0x8108,
  EI_NOP = 0x0100,
  WIN3 = 0x0120,
  WIN4 = 0x0130,
  WIN7 = 0x0140,
  HALT_EI = 0x0150,
  HALT_DI = 0x0160,
  JR_SELF = 0x0170,
  JP_SELF = 0x0180,
  EI_EDGE = 0x0190,
  TO_RAM = 0x01A0,
  IM2 = 0x01B0,
  ISR2 = 0x01C0,
};

std::vector<uint8_t> fixture() {
  std::ifstream f(std::string(VANTOR_FIXTURE_DIR) + "/frame_irq.com", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

uint16_t word_at(uint16_t a) { return uint16_t(*cpu.get_mem_ptr(a) | *cpu.get_mem_ptr(uint16_t(a + 1)) << 8); }
uint8_t byte_at(uint16_t a) { return *cpu.get_mem_ptr(a); }

class Frame : public ::testing::Test {
 protected:
  void SetUp() override { machine(MODEL_PENTAGON, 128); }

  // A reset machine with the fixture in every ROM page of the set.
  void machine(uint32_t model, uint32_t ram_kb) {
    config = ConfigRecord{};
    config.model = model;
    config.ram_size = ram_kb;
    config.intlen = 32;
    config.beta128 = 1;
    config.sound_enabled = 1;
    ula_frame_setting = FRAME_T;
    temp = TempState{};
    temp.ram_mask = uint8_t(ram_kb / 16 - 1);
    temp.rom_mask = 3;
    rom_128 = rom_page(0), rom_sos = rom_page(1), rom_sys = rom_page(2), rom_dos = rom_page(3);
    const std::vector<uint8_t> image = fixture();
    ASSERT_FALSE(image.empty()) << "fixture missing";
    for (unsigned p = 0; p < 4; ++p) {
      std::memset(rom_page(p), 0xFF, PAGE_SIZE);
      std::memcpy(rom_page(p), image.data(), image.size());
    }
    std::memset(ram, 0, RAM_PAGES * PAGE_SIZE);
    comp = MachineState{};
    magic_nmi_pending = 0;
    cpu.nmi_active = 0;
    cpu.debug_path = 0;
    cpu.t = 0;
    cpu.ei_t = 0xFFFFFFFFu;
    reset_machine(ROM_MODE_128);
    cpu.sp.w = 0xC000;
    cpu.im = 1;
    status_text[0] = 0;
  }

  void start_at(uint16_t pc, uint8_t iff = 0) {
    cpu.pc.w = pc;
    cpu.iff1 = cpu.iff2 = iff;
  }
};

TEST_F(Frame, InterruptWaitsOneInstructionAfterEi) {
  start_at(EI_NOP);
  emulate_frame();
  EXPECT_EQ(byte_at(COUNT), 1);
  EXPECT_EQ(word_at(RET_ADDR), EI_NOP + 2);  // after the NOP that follows EI
}

TEST_F(Frame, InterruptWindowLength) {
  // intlen = 32: EI must end early enough for one more instruction to end
  // inside the window.
  struct {
    uint16_t pc;
    int taken;
  } cases[] = {{WIN3, 1}, {WIN4, 0}, {WIN7, 0}};
  for (auto& c : cases) {
    machine(MODEL_PENTAGON, 128);
    start_at(c.pc);
    emulate_frame();
    EXPECT_EQ(byte_at(COUNT), c.taken) << std::hex << c.pc;
    emulate_frame();  // the next frame's window finds interrupts on
    EXPECT_EQ(byte_at(COUNT), c.taken + 1) << std::hex << c.pc;
  }
}

TEST_F(Frame, EiDelayCarriesAcrossTheFrameBoundary) {
  start_at(EI_EDGE);
  cpu.t = FRAME_T - 4;  // EI is the last instruction of this frame
  emulate_frame();
  EXPECT_EQ(cpu.t, 0u);
  EXPECT_EQ(cpu.ei_t, 0u);
  EXPECT_EQ(byte_at(COUNT), 0);
  emulate_frame();
  EXPECT_EQ(byte_at(COUNT), 1);
  EXPECT_EQ(word_at(RET_ADDR), EI_EDGE + 2);
}

TEST_F(Frame, HaltIsLeftByTheInterrupt) {
  start_at(HALT_EI);
  emulate_frame();
  EXPECT_EQ(byte_at(COUNT), 1);
  EXPECT_EQ(word_at(RET_ADDR), HALT_EI + 2);  // the instruction after HALT
  EXPECT_EQ(cpu.af.h, 0x42);
  EXPECT_EQ(cpu.halted, 0);
}

TEST_F(Frame, Im2ReadsTheVectorThroughTheCurrentPair) {
  start_at(IM2);
  emulate_frame();  // sets I and IM 2, then enables
  emulate_frame();
  EXPECT_EQ(byte_at(IM2_HIT), 1);
}

TEST_F(Frame, AcceptanceCostsAndTargets) {
  struct {
    uint8_t im;
    uint32_t cost;
    uint16_t target;
  } cases[] = {{0, 13, 0x0038}, {1, 13, 0x0038}, {2, 19, ISR2}};
  for (auto& c : cases) {
    start_at(0x1234, 1);
    cpu.im = c.im;
    cpu.ir.h = 0x02;  // vector table at 0x02FF (bus byte 0xFF)
    cpu.t = 10;
    cpu.ei_t = 0xFFFFFFFFu;
    cpu.int_pending = 1;
    cpu.mem = cpu.mem_fast;
    ASSERT_TRUE(accept_interrupt());
    EXPECT_EQ(cpu.t, 10 + c.cost) << int(c.im);
    EXPECT_EQ(cpu.pc.w, c.target) << int(c.im);
    EXPECT_EQ(cpu.memptr.w, c.target);
    EXPECT_EQ(word_at(cpu.sp.w), 0x1234);
    EXPECT_EQ(cpu.iff1 | cpu.iff2 | cpu.int_pending, 0);
    cpu.sp.w = 0xC000;
  }
}

TEST_F(Frame, AcceptanceIsRefused) {
  auto ready = [this] {
    start_at(0x0200, 1);
    cpu.t = 10;
    cpu.ei_t = 0xFFFFFFFFu;
    cpu.int_pending = 1;
  };
  ready();
  cpu.ei_t = 10;  // directly after EI
  EXPECT_FALSE(accept_interrupt());
  ready();
  cpu.iff1 = 0;
  EXPECT_FALSE(accept_interrupt());
  ready();
  cpu.int_pending = 0;
  EXPECT_FALSE(accept_interrupt());
  machine(MODEL_ATM710, 1024);  // ATM 7.10: port 77 bit 5 gates the interrupt
  ready();
  EXPECT_FALSE(accept_interrupt());
  comp.latch_77 = 0x20;
  EXPECT_TRUE(accept_interrupt());
}

TEST_F(Frame, Im2VectorAtTheTopWrapsAndMarksReads) {
  start_at(0x0200, 1);
  cpu.im = 2;
  cpu.ir.h = 0xFF;
  cpu.int_pending = 1;
  cpu.t = 0;
  cpu.ei_t = 0xFFFFFFFFu;
  *cpu.get_mem_ptr(0xFFFF) = 0x34;  // low byte at 0xFFFF, high byte from 0x0000
  cpu.access_map[0xFFFF] = AM_BPR;
  cpu.mem = cpu.mem_debug;
  cpu.break_now = 0;
  ASSERT_TRUE(accept_interrupt());
  EXPECT_EQ(cpu.pc.w, 0xC334);  // 0xC3: the JP at 0x0000 of the fixture
  EXPECT_TRUE(cpu.break_now & AM_BPR);
  cpu.access_map[0xFFFF] = 0;
  cpu.break_now = 0;
  cpu.mem = cpu.mem_fast;
}

TEST_F(Frame, FloatingBusVectorVaries) {
  comp.machine_flags |= MF_FLOATING_BUS;
  bool varied = false;
  uint8_t first = cpu.get_int_vector();
  for (int i = 0; i < 1000 && !varied; ++i) varied = cpu.get_int_vector() != first;
  EXPECT_TRUE(varied);
  comp.machine_flags &= uint8_t(~MF_FLOATING_BUS);
  EXPECT_EQ(cpu.get_int_vector(), 0xFF);
}

TEST_F(Frame, StopMessages) {
  struct {
    uint32_t model;
    uint16_t pc;
    uint8_t latch_77;
    const char* message;
  } cases[] = {
      {MODEL_PENTAGON, HALT_DI, 0, "CPU HALTED"},
      {MODEL_PENTAGON, JR_SELF, 0, "CPU STOPPED"},
      {MODEL_PENTAGON, JP_SELF, 0, "CPU STOPPED"},
      {MODEL_PENTAGON, HALT_EI, 0, ""},  // interrupts come: no message
  };
  for (auto& c : cases) {
    machine(c.model, 128);
    start_at(c.pc);
    emulate_frame();
    EXPECT_STREQ(status_text, c.message) << std::hex << c.pc;
  }
}

TEST_F(Frame, AtmPort77Bit5CountsAsInterruptsOff) {
  machine(MODEL_ATM710, 1024);
  comp.atm_77_addr = 0x300;  // page registers on, DOS off
  for (auto& set : comp.atm_pages) set[0] = 0x300, set[1] = 0x205, set[2] = 0x202, set[3] = 0x200;
  set_banks();
  cpu.pc.w = JR_SELF + 1;  // sits on the JR to itself with IFF1 set
  cpu.iff1 = 1;
  EXPECT_STREQ(cpu_stop_message(), "CPU STOPPED");
  comp.latch_77 = 0x20;
  EXPECT_EQ(cpu_stop_message(), nullptr);
  cpu.halted = 1;
  comp.latch_77 = 0;
  cpu.pc.w = HALT_DI + 1;
  EXPECT_STREQ(cpu_stop_message(), "CPU HALTED");
}

TEST_F(Frame, FrameClock) {
  start_at(JR_SELF);
  cpu.t = 100;
  emulate_frame();
  emulate_frame();
  EXPECT_EQ(comp.frames, 2u);
  EXPECT_EQ(comp.frame_start_t, 2u * FRAME_T);
  EXPECT_LT(cpu.t, 100u + 12);  // the excess of the last instruction carries on
}

TEST_F(Frame, ScorpionMagicNmiWaitsForRam) {
  machine(MODEL_SCORPION, 256);
  ram_page(2)[0] = 0x18, ram_page(2)[1] = 0xFE;  // 0x8000: JR $
  start_at(TO_RAM);
  magic_nmi_pending = 50 * int32_t(FRAME_T);
  cpu.mem = cpu.mem_fast;
  run_cpu_frame();  // the CPU loop alone: the frame end would show "CPU STOPPED"
  EXPECT_EQ(magic_nmi_pending, 0);
  EXPECT_EQ(byte_at(NMI_COUNT), 1);
  EXPECT_EQ(word_at(NMI_RET), 0x8000);  // the first boundary with PC >= 0x4000
  EXPECT_STREQ(status_text, "NMI to TR-DOS");
  // RETN went back to RAM, which left DOS mode again.
  EXPECT_EQ(cpu.pc.w & 0xFFFE, 0x8000);
  EXPECT_EQ(comp.machine_flags & MF_DOS_ROM, 0);
}

TEST_F(Frame, ScorpionMagicNmiLapsesInRom) {
  machine(MODEL_SCORPION, 256);
  start_at(JR_SELF);  // never leaves the ROM
  magic_nmi_pending = 1000;
  emulate_frame();
  EXPECT_EQ(magic_nmi_pending, 0);
  EXPECT_EQ(byte_at(NMI_COUNT), 0);
}

TEST_F(Frame, Atm3MagicNmiAtTheNextWindow) {
  machine(MODEL_ATM3, 4096);
  comp.latch_77 = 0x20;
  comp.atm_77_addr = 0x300;
  for (auto& set : comp.atm_pages) set[0] = 0x300, set[1] = 0x205, set[2] = 0x202, set[3] = 0x200;
  set_banks();
  std::memcpy(ram_page(255), rom_page(0), 0x300);  // the NMI maps RAM 255 at 0x0000
  ram_page(255)[0x66] = 0x76;                      // HALT there, so the frame ends inside the NMI
  ram_page(2)[0] = 0x18, ram_page(2)[1] = 0xFE;
  start_at(0x8000);
  magic_nmi_pending = 1;
  cpu.mem = cpu.mem_fast;
  run_cpu_frame();
  cpu.t -= FRAME_T;
  EXPECT_EQ(magic_nmi_pending, 0);
  EXPECT_EQ(cpu.nmi_active, 1);
  EXPECT_EQ(bank_read[0], ram_page(255));
  EXPECT_EQ(cpu.pc.w, 0x0066);
  EXPECT_STREQ(status_text, "NMI to ???");
  EXPECT_EQ(word_at(cpu.sp.w), 0x8000);
  // The port-BE countdown ends the NMI state two instructions later.
  comp.atm3_be_count = 2;
  ram_page(255)[0x66] = 0x00;
  ram_page(255)[0x67] = 0x18, ram_page(255)[0x68] = 0xFE;
  emulate_frame();
  EXPECT_EQ(cpu.nmi_active, 0);
  EXPECT_EQ(bank_read[0], rom_page(0));
}

TEST_F(Frame, WritesToRomLandInTheTrashPage) {
  const uint8_t before = rom_128[0x10];
  main_fast_write(0x0010, uint8_t(before ^ 0xFF));
  EXPECT_EQ(rom_128[0x10], before);
  EXPECT_EQ(trash_page[0x10], uint8_t(before ^ 0xFF));
  main_fast_write(0x8010, 0x5A);  // and RAM windows where they read
  EXPECT_EQ(ram_page(2)[0x10], 0x5A);
  EXPECT_EQ(read_main_memory(0x18010), 0x5A);  // addresses reduced to 16 bits
}

TEST_F(Frame, GeneralSoundDmaStreamsThroughTheRomWindow) {
  const uint32_t n = 0x1FFFFF;  // the address wraps at 2 MB
  gs_ram[n - 1] = 0xAA, gs_ram[n] = 0xBB, gs_ram[0] = 0xCC;
  gs.dma_on = 1;
  gs.gsdma = n;
  EXPECT_EQ(read_main_memory(0x0123), 0xAA);  // the byte before the address
  EXPECT_EQ(read_main_memory(0x3FFF), 0xBB);
  EXPECT_EQ(gs.gsdma, 1u);
  EXPECT_EQ(read_main_memory(0x4000), 0x00);  // other windows read as mapped
  comp.latch_eff7 = 0x08;                     // RAM at 0: no stream
  set_banks();
  EXPECT_EQ(read_main_memory(0x0000), ram_page(0)[0]);
  EXPECT_EQ(gs.gsdma, 1u);
  main_fast_write(0x0010, 0x77);  // writes stream whatever EFF7 says, and land as mapped
  EXPECT_EQ(gs_ram[1], 0x77);
  EXPECT_EQ(ram_page(0)[0x10], 0x77);
  EXPECT_EQ(gs.gsdma, 2u);
  gs.dma_on = 0;
}

TEST_F(Frame, EvenM1AboveTheRom) {
  temp.even_m1 = 192;
  ram_page(2)[0] = 0x00;  // 0x8000: NOP
  start_at(0x8000);
  cpu.t = 101;
  cpu.mem = cpu.mem_debug;
  step_main_cpu();
  EXPECT_EQ(cpu.t, 106u);  // rounded up to 102, then the NOP
  start_at(EI_NOP + 1);    // in the ROM the fetch is not rounded
  cpu.t = 101;
  step_main_cpu();
  EXPECT_EQ(cpu.t, 105u);
  temp.even_m1 = 0;
}

TEST_F(Frame, DebugAccessorsMarkAndBreak) {
  cpu.access_map[0x8000] = AM_BPW;
  cpu.access_map[0x8001] = AM_BPR;
  cpu.break_now = 0;
  debug_break = 0;
  main_debug_write(0x8000, 1);
  EXPECT_EQ(cpu.access_map[0x8000], AM_BPW | AM_WRITE);
  EXPECT_EQ(cpu.break_now, AM_BPW);
  read_main_memory_debug(0x8001);
  EXPECT_EQ(cpu.access_map[0x8001], AM_BPR | AM_READ);
  EXPECT_EQ(debug_break, AM_BPW | AM_BPR);
  cpu.access_map[0x8000] = cpu.access_map[0x8001] = 0;
  cpu.break_now = 0;
  debug_break = 0;
}

TEST_F(Frame, DebugLoopRunsTheSameProgram) {
  cpu.debug_path = 1;
  start_at(HALT_EI);
  emulate_frame();
  EXPECT_EQ(byte_at(COUNT), 1);
  EXPECT_EQ(word_at(RET_ADDR), HALT_EI + 2);
  EXPECT_TRUE(cpu.access_map[HALT_EI] & AM_EXEC);
  cpu.debug_path = 0;
  std::memset(cpu.access_map, 0, 0x10000);
}

TEST_F(Frame, PentagonEff7Counters) {
  std::memset(eff7_counters, 0, sizeof eff7_counters);
  comp.latch_eff7 = 0x81;
  ram_page(2)[0] = 0x00, ram_page(2)[1] = 0x18, ram_page(2)[2] = 0xFD;  // NOP; JR back
  start_at(0x8000);
  cpu.t = FRAME_T - 8;  // NOP + the first part of the JR, past the window
  emulate_frame();
  EXPECT_EQ(eff7_counters[0], 2);
  EXPECT_EQ(eff7_counters[2], 0);
}

TEST_F(Frame, ProfRomBankSwitchByReads) {
  machine(MODEL_PROFSCORP, 256);
  temp.profrom_mask = 3;
  comp.latch_1ffd = 0x02;  // service ROM: ProfROM switching on
  set_banks();
  ASSERT_TRUE(comp.machine_flags & MF_PROF_ROM);
  // 0x8000: LD A,(0x0104)
  ram_page(2)[0] = 0x3A, ram_page(2)[1] = 0x04, ram_page(2)[2] = 0x01;
  start_at(0x8000);
  cpu.mem = cpu.mem_debug;  // this model always runs the debug path
  step_main_cpu();
  EXPECT_EQ(comp.profrom_bank, 3);
  EXPECT_EQ(rom_128, rom_page(12));
  EXPECT_EQ(rom_dos, rom_page(15));
  EXPECT_EQ(cpu.access_map[0x0104] & AM_READ, 0);  // re-applying the paging clears the mark
}

// Loops at 0x8000 run with the idle fast-forward and without, from the same
// start: every frame must end the same. `skips` says whether the fast-forward
// must take the loop (true) or must leave it alone (false).
TEST_F(Frame, IdleFastForwardIsExact) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t iff;
    uint32_t start_t;
    bool skips;
    uint8_t eff7 = 0;
    uint8_t even_m1 = 0;
  };
  const Case cases[] = {
      // LD HL,9000h; loop: INC (HL); XOR A; JR loop. Only the byte moves.
      {"byte that counts", {0x21, 0x00, 0x90, 0x34, 0xAF, 0x18, 0xFC}, 1, 40, false},
      // LD A,55h; loop: LD (9000h),A; PUSH HL; POP HL; JR loop.
      {"same byte written", {0x3E, 0x55, 0x32, 0x00, 0x90, 0xE5, 0xE1, 0x18, 0xF9}, 1, 40, true},
      // loop: CALL 8008h; CALL 8008h; JR loop; 8008h: RET. The return
      // address on the stack changes and comes back within a pass.
      {"routine called twice", {0xCD, 0x08, 0x80, 0xCD, 0x08, 0x80, 0x18, 0xF8, 0xC9}, 1, 40, true},
      // loop: IN A,(FEh); XOR A; JR loop.
      {"keyboard read", {0xDB, 0xFE, 0xAF, 0x18, 0xFB}, 1, 40, false},
      // LD A,7; loop: OUT (FEh),A; JR loop. The same border and beeper level.
      {"port write", {0x3E, 0x07, 0xD3, 0xFE, 0x18, 0xFC}, 1, 40, false},
      // LD HL,9000h; loop: LD A,(HL); JR loop. A pass of 19 t-states.
      {"odd pass", {0x21, 0x00, 0x90, 0x7E, 0x18, 0xFD}, 1, 41, true},
      // The same with EvenM1: every M1 here waits for an even t-state.
      {"odd pass, EvenM1", {0x21, 0x00, 0x90, 0x7E, 0x18, 0xFD}, 1, 41, true, 0, 192},
      // LD BC,0ABAh; wait: DEC BC; LD A,B; OR C; JR NZ,wait; idle: LD A,(HL);
      // JR idle. The idle loop begins about 200 t-states before the frame end.
      {"idle near the frame end", {0x01, 0xBA, 0x0A, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x7E, 0x18, 0xFD}, 0, 40, true},
      // DI; loop: NOP; JR loop. The frame interrupt must stay out.
      {"interrupts off", {0xF3, 0x00, 0x18, 0xFD}, 1, 40, true},
      // loop: EI; JR loop. The EI stamp moves with every pass.
      {"EI each pass", {0xFB, 0x18, 0xFD}, 0, 40, true},
      {"EI each pass, EI last in the frame", {0xFB, 0x18, 0xFD}, 0, 36, true},
      // loop: EI; HALT; JR loop.
      {"HALT", {0xFB, 0x76, 0x18, 0xFC}, 0, 40, true},
      // DI; HALT.
      {"HALT, interrupts off", {0xF3, 0x76}, 0, 40, true},
      // loop: LD A,R; AND 0; JR loop. LD A,R reads the clock.
      {"LD A,R", {0xED, 0x5F, 0xE6, 0x00, 0x18, 0xFA}, 1, 40, false},
      // XOR A; loop: LD (4000h),A; JR loop. The painter follows the screen.
      {"same screen byte", {0xAF, 0x32, 0x00, 0x40, 0x18, 0xFB}, 1, 40, false},
      // The NOP loop with the Pentagon's M1 counters on.
      {"EFF7 counters", {0xF3, 0x00, 0x18, 0xFD}, 1, 40, false, 0x81},
  };
  make_z80_flag_tables();  // the wait loop ends by its Z flag
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FrameDigest> plain;
    for (const bool skip : {false, true}) {
      clear_cpu_registers();
      machine(MODEL_PENTAGON, 128);
      idle_skip_enabled = skip;
      comp.latch_eff7 = c.eff7;
      temp.even_m1 = c.even_m1;
      std::memset(eff7_counters, 0, sizeof eff7_counters);
      std::memcpy(ram_page(2), c.code.data(), c.code.size());
      start_at(0x8000, c.iff);
      cpu.t = c.start_t;
      const uint32_t skips_before = idle_skips;
      std::vector<FrameDigest> run;
      for (int frame = 0; frame < 3; ++frame) {
        emulate_frame();
        run.push_back(frame_digest());
      }
      if (!skip) {
        plain = run;
        continue;
      }
      EXPECT_EQ(idle_skips != skips_before, c.skips);
      for (size_t frame = 0; frame < run.size(); ++frame) EXPECT_EQ(run[frame], plain[frame]) << "frame " << frame;
    }
  }
  idle_skip_enabled = true;
  comp.latch_eff7 = 0;
  temp.even_m1 = 0;
}

}  // namespace
