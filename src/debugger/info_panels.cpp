// The monitor screen's redraw.
#include "debugger/info_panels.h"

#include <cstring>

#include "debugger/debug_screen.h"
#include "debugger/disasm_panel.h"
#include "debugger/register_panel.h"
#include "host/host_input.h"

namespace {
constexpr uint8_t kBackgroundChar = 0xB1;
constexpr uint8_t kBackgroundAttr = 0x50;
}  // namespace

void redraw_monitor() {
  std::memset(debug_screen.chars, kBackgroundChar, sizeof debug_screen.chars);
  std::memset(debug_screen.attrs, kBackgroundAttr, sizeof debug_screen.attrs);
  debug_screen.frame_count = 0;
  // The register, disassembly, memory and watch panels; then the stack, AY
  // and pages; then the ports, Beta 128 and time.
  draw_register_panel();
  draw_disasm_panel();
}

void handle_monitor_click() { host_input.last_click = 0; }
