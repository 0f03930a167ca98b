// Host processor identification through cpuid and the time-stamp counter.
#include "host/cpu_info.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "host/console.h"
#include "host/temp_state.h"

// Identifies the processor, measures its counter rate, stores the results in temp and prints them
// as one line. The start-up step reads the name first, then the signature and feature words, then
// the rate, and hands all of them to the printing routine. On other architectures the cpuid and
// counter reads give zeros, which leads to an empty name, absent features and a rate of 0.
void host_cpuid(uint32_t leaf, uint32_t regs[4]) {
#if defined(__x86_64__) || defined(__i386__)
  __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
#else
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
  (void)leaf;
#endif
}

void read_cpu_name(char buffer[49], CpuidFn cpuid) {
  uint32_t regs[4];
  std::memset(buffer, 0, 49);
  cpuid(0x80000000u, regs);
  // Leaf 0x80000000 returns the highest extended leaf. The brand string needs leaves 0x80000002 to
  // 0x80000004, each giving 16 of its 48 characters.
  if (regs[0] >= 0x80000004u) {
    for (uint32_t i = 0; i < 3; ++i) {
      cpuid(0x80000002u + i, regs);
      std::memcpy(buffer + i * 16, regs, 16);
    }
  } else {
    cpuid(0, regs);
    // The vendor string lies in the registers in the order EBX, EDX, ECX, hence indices 1, 3, 2.
    // The bytes after these 12 are still zero from the memset and end the string.
    std::memcpy(buffer + 0, &regs[1], 4);  // EBX, EDX, ECX
    std::memcpy(buffer + 4, &regs[3], 4);
    std::memcpy(buffer + 8, &regs[2], 4);
  }
  buffer[48] = 0;
}

namespace {

uint64_t read_tsc() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return 0;
#endif
}

uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void sleep_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep writes the remaining time back into ts, so the
  // loop sleeps just the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

uint64_t measure_cpu_clock() {
  // The counter is read on both sides of each clock reading and the middle
  // taken, so the clock call's own cost cancels out.
  const uint64_t frequency = 1000000000u;  // the monotonic clock counts nanoseconds
  sleep_ms(20);
  uint64_t t1 = read_tsc();
  uint64_t c1 = monotonic_ns();
  uint64_t t2 = read_tsc();
  sleep_ms(500);
  uint64_t t3 = read_tsc();
  uint64_t c2 = monotonic_ns();
  uint64_t t4 = read_tsc();
  // Counts from the middle of t1..t2 to the middle of t3..t4. With readings 1000, 1200, 5200 and
  // 5400 this is 100 + 4000 + 100 = 4200, the distance from 1100 to 5300.
  uint64_t ticks = (t2 - t1) / 2 + (t3 - t2) + (t4 - t3) / 2;
  uint64_t elapsed = c2 - c1;
  if (elapsed == 0) return 0;
  // The product needs 128 bits: at 3 GHz, ticks times 10^9 would overflow 64 bits if the process
  // were held up for a little over 6 seconds.
  return uint64_t((unsigned __int128)ticks * frequency / elapsed);
}

void print_cpu_line(const char *raw_name, uint32_t signature, uint32_t features, uint64_t hz) {
  char name[49];
  std::snprintf(name, sizeof name, "%s", raw_name);
  // Brand strings are often padded with blanks in front.
  size_t n = std::strlen(name);
  while (n > 0 && std::isspace(static_cast<unsigned char>(name[n - 1]))) name[--n] = 0;
  const char *shown = name;
  while (std::isspace(static_cast<unsigned char>(*shown))) ++shown;

  // Takes just the base fields of the signature: 0x306A9 gives family 6, model 10, stepping 9,
  // printed as "6.10.9".
  unsigned stepping = signature & 15, model = (signature >> 4) & 15, family = (signature >> 8) & 15;
  auto yes_no = [&](int bit) { return (features >> bit) & 1 ? "YES" : "NO"; };
  set_console_color(CON_LABEL);
  std::fputs("cpu: ", stdout);
  set_console_color(CON_VALUE);
  std::printf("%s ", shown);
  set_console_color(CON_LABEL);
  std::printf("%u.%u.%u [MMX:%s,SSE:%s,SSE2:%s] ", family, model, stepping, yes_no(23), yes_no(25), yes_no(26));
  set_console_color(CON_VALUE);
  std::printf("at %llu MHz\n", (unsigned long long)(hz / 1000000u));
  if (!((features >> 26) & 1)) {
    set_console_color(CON_WARNING);
    std::fputs("warning: this is an SSE2 build, recompile or download non-P4 version\n", stdout);
  }
  set_console_color(CON_NORMAL);
  std::fflush(stdout);
}

void report_host_cpu() {
  char name[49];
  read_cpu_name(name);
  uint32_t regs[4];
  host_cpuid(1, regs);
  temp.has_mmx = (regs[3] >> 23) & 1;
  temp.has_sse = (regs[3] >> 25) & 1;
  temp.has_sse2 = (regs[3] >> 26) & 1;
  // Blocks start-up for at least 520 ms, the two sleeps of the measurement.
  temp.cpu_hz = measure_cpu_clock();
  print_cpu_line(name, regs[0], regs[3], temp.cpu_hz);
}
