// SAA1099 stand-in: register file and a silent renderer kept in time.
#include "sound/saa1099.h"

Saa1099Chip saa;

void saa_write_address(uint8_t value) { saa.selected = value & 0x1F; }
void saa_write_data(uint32_t, uint8_t value) { saa.regs[saa.selected] = value; }

void saa_set_timings(uint32_t cpu_clock, uint32_t chip_clock, uint32_t sample_rate) {
  saa.tick_rate = chip_clock / 256 ? chip_clock / 256 : 1;
  saa.cpu_clock = cpu_clock ? cpu_clock : 1;
  saa.chip_ticks_passed = saa.cpu_ticks_passed = 0;
  set_renderer_timings(saa.renderer, saa.tick_rate, sample_rate);
}

void saa_start_frame() { start_renderer_frame(saa.renderer); }

void flush_saa_frame(uint32_t frame_ticks) {
  const uint64_t end = (saa.cpu_ticks_passed + frame_ticks) * saa.tick_rate / saa.cpu_clock;
  const uint32_t ticks = uint32_t(end - saa.chip_ticks_passed);
  end_renderer_frame(saa.renderer, ticks);
  saa.cpu_ticks_passed += frame_ticks;
  saa.chip_ticks_passed += ticks;
}
