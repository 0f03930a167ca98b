// Test support for the debugger: a CPU on cleared 64 KB of flat RAM whose
// bytes the machine's windows also show, so label names reach it as they
// reach paged memory. The windows are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "machine/memory.h"
#include "machine/z80_flat_cpu.h"

class FlatMemoryTest : public ::testing::Test {
 protected:
  FlatRamCpu cpu;
  uint8_t *saved_windows[4] = {};

  void SetUp() override {
    std::memset(flat_ram, 0, sizeof flat_ram);
    for (unsigned w = 0; w < 4; ++w) {
      saved_windows[w] = bank_read[w];
      bank_read[w] = flat_ram + w * PAGE_SIZE;
    }
  }
  void TearDown() override {
    for (unsigned w = 0; w < 4; ++w) bank_read[w] = saved_windows[w];
  }

  void poke(unsigned address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) flat_ram[address++ & 0xFFFF] = b;
  }
};
