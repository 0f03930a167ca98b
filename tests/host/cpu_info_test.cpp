// The processor line from cpuid facts, through a stand-in cpuid.
#include "host/cpu_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// A processor whose extended leaves end at `max_extended`.
uint32_t max_extended;
const char brand[49] = "        Intel(R) Pentium(R) 4 CPU 2.40GHz       ";

void fake_cpuid(uint32_t leaf, uint32_t regs[4]) {
  std::memset(regs, 0, 16);
  if (leaf == 0) {
    regs[0] = 2;
    std::memcpy(&regs[1], "Genu", 4);  // EBX, EDX, ECX
    std::memcpy(&regs[3], "ineI", 4);
    std::memcpy(&regs[2], "ntel", 4);
  } else if (leaf == 0x80000000u) {
    regs[0] = max_extended;
  } else if (leaf >= 0x80000002u && leaf <= 0x80000004u && leaf <= max_extended) {
    std::memcpy(regs, brand + (leaf - 0x80000002u) * 16, 16);
  }
}

TEST(CpuInfo, NameFromBrandOrVendor) {
  char name[49];
  max_extended = 0x80000004u;
  read_cpu_name(name, fake_cpuid);
  EXPECT_STREQ(name, brand);
  max_extended = 0x80000003u;  // no third brand leaf: the vendor alone
  read_cpu_name(name, fake_cpuid);
  EXPECT_STREQ(name, "GenuineIntel");
}

TEST(CpuInfo, ProcessorLine) {
  const uint32_t mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26;
  CaptureStdout();
  // Family 15, model 2, stepping 9; the extended fields above bit 11 are not used.
  print_cpu_line(brand, 0x0FF00F29u, mmx | sse | sse2, 2400123456ull);
  print_cpu_line("GenuineIntel", 0x0673u, mmx | sse, 999999ull);
  EXPECT_EQ(GetCapturedStdout(),
            "cpu: Intel(R) Pentium(R) 4 CPU 2.40GHz 15.2.9 [MMX:YES,SSE:YES,SSE2:YES] at 2400 MHz\n"
            "cpu: GenuineIntel 6.7.3 [MMX:YES,SSE:YES,SSE2:NO] at 0 MHz\n"
            "warning: this is an SSE2 build, recompile or download non-P4 version\n");
}

TEST(CpuInfo, MeasuredCounterRateIsAPlausibleClock) {
#if defined(__x86_64__)
  uint64_t hz = measure_cpu_clock();
  EXPECT_GT(hz, 100000000ull);    // 100 MHz
  EXPECT_LT(hz, 20000000000ull);  // 20 GHz
#endif
}

}  // namespace
