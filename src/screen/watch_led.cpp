// ROM and RAM page marks and watch values.
#include "screen/watch_led.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/temp_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "screen/status.h"

namespace {

// Prints the debugger's page marks and watch values downwards from one anchor, moving at.row past
// each block so that the next starts below it. The marks come from bank_trace, which
// draw_watch_led brings up to date, shows and then clears for the next frame.
void draw_rom_label(CellPlace at, const char* name, const uint8_t* page) {
  const unsigned index = page ? page_index(page) : MEMORY_PAGES;
  // A null page gets the index MEMORY_PAGES, and the bound test must come first to keep it out of
  // bank_trace.
  const bool mapped = index < MEMORY_PAGES && bank_trace[index];
  print_osd_text(at, name, mapped ? 12 : 1, 0);
}

}  // namespace

void draw_watch_led() {
  CellPlace at = cell_place(temp.led_cells[LED_OSW]);
  if (trace_ram_banks || trace_rom_banks) {
    // The pages mapped now count too, also when nothing was paged this frame.
    apply_banks();
    if (trace_rom_banks) {
      draw_rom_label(at.at(1, 0), "B48", rom_sos);
      draw_rom_label(at.at(4, 0), "DOS", rom_dos);
      draw_rom_label(at.at(1, 8), "128", rom_128);
      draw_rom_label(at.at(4, 8), "SYS", rom_sys);
      at.row += 16;
    }
    if (trace_ram_banks) {
      // Eight pages a row: ram_size 512 gives 4 rows, and the cap keeps the index below RAM_PAGES.
      const uint32_t groups = std::min<uint32_t>(config.ram_size / 128, RAM_PAGES / 8);
      for (uint32_t g = 0; g < groups; ++g) {
        char text[9];
        for (unsigned j = 0; j < 8; ++j) text[j] = bank_trace[8 * g + j] ? '*' : '-';
        text[8] = 0;
        print_osd_text(at, text, 13, 0);
        at.row += 8;
      }
    }
    std::memset(bank_trace, 0, sizeof bank_trace);
  }
  for (unsigned i = 0; i < WATCH_COUNT; ++i) {
    if (!watch_enabled[i]) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%8X", eval_break_condition(cpu, watch_exprs[i]));
    print_osd_text(at, text, 15, 0);
    at.row += 8;
  }
}
