// Host processor identification: the "cpu: " start-up line, the vector
// instruction sets (temp.has_mmx, has_sse, has_sse2) and the measured rate of
// the time-stamp counter (temp.cpu_hz).
#pragma once

#include <cstdint>

// One cpuid query: regs = {eax, ebx, ecx, edx} of `leaf`.
using CpuidFn = void (*)(uint32_t leaf, uint32_t regs[4]);
void host_cpuid(uint32_t leaf, uint32_t regs[4]);

// The 48-character brand string when the highest extended leaf is at least
// 0x80000004, else the 12-character vendor string; always NUL-terminated.
void read_cpu_name(char buffer[49], CpuidFn cpuid = host_cpuid);

// Time-stamp counter ticks per second, measured over half a second.
uint64_t measure_cpu_clock();

// Prints the processor line for these facts (name as cpuid gives it,
// signature and feature words of leaf 1, counter rate) and the SSE2 warning
// when the feature word lacks it.
void print_cpu_line(const char *raw_name, uint32_t signature, uint32_t features, uint64_t hz);

// The whole start-up step: name, features into temp, measured rate, line.
void report_host_cpu();
