// The stage meter: see stage_meter.h.
#include "host/stage_meter.h"

#include <sys/resource.h>
#include <x86intrin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/sound_out.h"

bool stage_meter_on;

namespace {

const char *const STAGE_NAMES[STAGE_COUNT] = {"other", "emulation", "picture", "presentation",
                                              "sound", "waiting",   "input"};

std::string totals_path;
Stage running = Stage::Other;
uint64_t stage_ns[STAGE_COUNT];
uint64_t frames;

// A thread CPU clock read is a system call, too dear for every switch (it
// would weigh on the figures it takes). So a frame's stages are split by the
// cycle counter, and the frame's own CPU time, read once at its end, is
// shared out by those cycles. Only the pacing wait, which sleeps, is timed on
// the CPU clock itself.
uint64_t switched_tsc;
uint64_t frame_cycles[STAGE_COUNT];
uint64_t frame_start_cpu_ns;
uint64_t wait_start_cpu_ns;
uint64_t frame_waiting_ns;

uint64_t thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

uint64_t wall_ns() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void write_totals() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const uint64_t process_us = uint64_t(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000000u +
                              uint64_t(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
  const std::string temp_path = totals_path + ".tmp";
  FILE *f = std::fopen(temp_path.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "frames %llu\nwall_ns %llu\nprocess_cpu_us %llu\nvoluntary_switches %ld\n",
               (unsigned long long)frames, (unsigned long long)wall_ns(), (unsigned long long)process_us, use.ru_nvcsw);
  std::fprintf(f, "involuntary_switches %ld\nsound_consumed %llu\n", use.ru_nivcsw,
               (unsigned long long)sound_output_consumed());
  for (unsigned s = 0; s < STAGE_COUNT; ++s)
    std::fprintf(f, "%s_ns %llu\n", STAGE_NAMES[s], (unsigned long long)stage_ns[s]);
  const bool written = std::fclose(f) == 0;
  if (!written || std::rename(temp_path.c_str(), totals_path.c_str()) != 0) std::remove(temp_path.c_str());
}

}  // namespace

void start_stage_meter() {
  const char *path = std::getenv("VANTOR_STAGE_TIMES");
  stage_meter_on = path && *path;
  if (!stage_meter_on) return;
  totals_path = path;
  running = Stage::Other;
  switched_tsc = __rdtsc();
  frame_start_cpu_ns = thread_cpu_ns();
}

Stage switch_stage_metered(Stage next) {
  const uint64_t now = __rdtsc();
  const Stage ran = running;
  if (ran == Stage::Waiting) frame_waiting_ns += thread_cpu_ns() - wait_start_cpu_ns;
  else frame_cycles[unsigned(ran)] += now - switched_tsc;
  if (next == Stage::Waiting) wait_start_cpu_ns = thread_cpu_ns();
  switched_tsc = now;
  running = next;
  return ran;
}

void stage_frame_done(uint32_t frames_per_second) {
  if (!stage_meter_on) return;
  if (running == Stage::Waiting) return;  // not from inside a wait
  switch_stage_metered(running);
  const uint64_t cpu = thread_cpu_ns();
  const uint64_t spent = cpu - frame_start_cpu_ns;
  const uint64_t busy = spent > frame_waiting_ns ? spent - frame_waiting_ns : 0;
  uint64_t cycles = 0;
  for (uint64_t c : frame_cycles) cycles += c;
  for (unsigned s = 0; s < STAGE_COUNT; ++s) {
    if (cycles) stage_ns[s] += uint64_t((unsigned __int128)busy * frame_cycles[s] / cycles);
    frame_cycles[s] = 0;
  }
  stage_ns[unsigned(Stage::Waiting)] += frame_waiting_ns;
  frame_waiting_ns = 0;
  frame_start_cpu_ns = cpu;
  ++frames;
  if (frames % (frames_per_second ? frames_per_second : 50) == 0) write_totals();
}
