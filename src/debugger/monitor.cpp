// The monitor loop, entering and leaving it, and its run control.
#include "debugger/monitor.h"

#include <unistd.h>

#include <cstring>

#include "config/key_bindings.h"
#include "config/settings.h"
#include "debugger/debug_prompts.h"
#include "debugger/debug_screen.h"
#include "debugger/debug_services.h"
#include "debugger/disasm_panel.h"
#include "debugger/disassembler.h"
#include "debugger/info_panels.h"
#include "debugger/labels.h"
#include "debugger/memory_panel.h"
#include "debugger/register_panel.h"
#include "host/console.h"
#include "host/host_input.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "machine/main_cpu.h"
#include "machine/zx_input.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "screen/filters.h"
#include "screen/frame.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/video_buffer.h"
#include "sound/sound_frame.h"
#include "storage/file_loader.h"

namespace {

// Holds emulation still while the user inspects a CPU: run_monitor stops the sound, switches the
// window to the monitor's picture and calls handle_one_event until an action clears debug_break,
// then leave_monitor undoes both. Each pass redraws, waits for input and offers a key first to the
// active panel's action table, then to the panel itself. The actions work on shown_cpu(), so
// debug_cpu must be set before they run. Those that resume only set run targets and flags; the
// CPU's own loop goes on once run_monitor has returned.
bool poll_window() { return poll_input(input); }
void sleep_ms(unsigned ms) { usleep(ms * 1000u); }

void show_on_window(const uint8_t *pixels) {
  window_surface_blit_image(pixels, DEBUG_WIDTH, DEBUG_WIDTH, DEBUG_HEIGHT, PixelLayout::Index8, int(temp.image_x),
                            int(temp.image_y));
  window_surface_update();
}

constexpr uint32_t MONITOR_RENDER_FLAGS = RF_GDI | RF_2X | RF_640X480;

// The monitor's own picture: GDI, 640 x 480, the window at scale 1.
void set_monitor_video() {
  // The user's scale has to be saved before it is overwritten with 1. A second call without
  // restoring temp.winscale in between would save the 1 and lose the user's scale, which is why
  // show_screen_view restores it first.
  temp.winscale_saved = temp.winscale;
  temp.render_flags = MONITOR_RENDER_FLAGS;
  temp.winscale = 1;
  video_mode_setter();
  build_palette();
}

void load_dropped_file() {
  // The first character doubles as the pending flag; it is cleared after loading, so that a
  // dropped file loads once.
  if (!dropped_file_name[0]) return;
  load_drive = 0;
  load_any_file(dropped_file_name);
  dropped_file_name[0] = 0;
}

ActionRecord *panel_actions() {
  switch (debug_panel) {
    case PANEL_MEMORY: return mem_actions;
    case PANEL_REGISTERS: return reg_actions;
    default: return cpu_actions;
  }
}

// Redraws until the cursor line is on the screen, then paints.
void redraw_and_paint() {
  Z80Cpu &s = shown_cpu();
  // The fields are signed and wider than an address: a cursor moved up from 0 to -1 becomes 0xFFFF
  // here.
  s.dbg_top &= 0xFFFF;
  s.dbg_cursor &= 0xFFFF;
  redraw_monitor();
  // The check needs the line addresses left by the first redraw. With the top at 0x8000 and the
  // cursor at 0x7FFF, the top moves to 0x7FFF and a second redraw follows; there is never a third.
  if (s.dbg_cursor < s.dbg_top || uint32_t(s.dbg_cursor) >= s.shown_lines[21] || disasm_cursor_line < 0) {
    s.dbg_top = s.dbg_cursor;
    redraw_monitor();
  }
  if (window_active) paint_debug_screen();
}

// True when an input event came; false when a pending clear_frames asks
// for a redraw first.
bool wait_for_event() {
  load_dropped_file();
  bool event = monitor_host.poll();
  while (!event) {
    if (host_input.last_click) handle_monitor_click();
    // Counts the redraws still owed. run_monitor sets 1, so a wait without input returns false
    // once, the picture is painted again, and after that the loop only polls and sleeps.
    if (clear_frames) {
      --clear_frames;
      return false;
    }
    monitor_host.sleep(20);
    // Ctrl+C in the console: the host loop would ask now, and it waits for
    // the monitor.
    if (poll_console_interrupt() && exit_flag) {
      exit_flag = 0;
      request_exit();
    }
    load_dropped_file();
    event = monitor_host.poll();
  }
  return true;
}

// A key no action took, offered to the active panel.
bool panel_takes_key() {
  switch (debug_panel) {
    case PANEL_REGISTERS:
      if (!is_hex_digit_key(host_input.last_event)) return false;
      edit_reg_field();
      return true;
    case PANEL_DISASM: return start_inline_asm();
    default: return memory_panel_takes_key();
  }
}

// One pass: redraw, wait, dispatch; repeated without a redraw while keys
// do nothing.
void handle_one_event() {
  bool redraw = true;
  for (;;) {
    if (redraw) redraw_and_paint();
    // Set again on each turn, so that a false return from wait_for_event repaints; only a key
    // nobody took skips the redraw.
    redraw = true;
    if (!wait_for_event()) continue;
    if (match_action_keys(panel_actions())) return;
    if (panel_takes_key()) return;
    if (clear_frames) {
      --clear_frames;
      return;
    }
    redraw = false;
  }
}

void leave_monitor() {
  Z80Cpu &s = shown_cpu();
  // Saved on the way out, so that the next entry highlights what changed while the machine ran. It
  // goes to the CPU shown now, which need not be the one that entered.
  prev_regs[debug_cpu & 1] = register_block(s);
  s.mark_stop();
  temp.winscale = temp.winscale_saved;
  apply_video_filter();
  restart_sound();
}

// Interrupt acceptance after a single step, through the CPU's memory pair.
void accept_step_interrupt(Z80Cpu &s) {
  // When t equals ei_t the step just run was an EI, and a Z80 accepts no interrupt until the
  // instruction after it is done.
  if (!s.int_pending || !s.iff1 || s.t == s.ei_t || !s.atm_int_enable) return;
  const uint8_t vector = s.get_int_vector();
  uint16_t target = 0x0038;
  // In mode 2 the handler's address is read from a table: with I = 0x3B and vector 0xFF, the low
  // byte comes from 0x3BFF and the high byte from 0x3C00. The other modes go to 0x0038.
  if (s.im == 2) {
    const uint16_t at = uint16_t(s.ir.h << 8 | vector);
    target = uint16_t(s.mem->read(at) | s.mem->read(uint16_t(at + 1)) << 8);
  }
  if (*s.get_mem_ptr(s.pc.w) == 0x76) s.pc.w++;
  s.t += s.im == 2 ? 19 : 13;
  // Pushes PC high byte first: with SP at 0x8000, the high byte lands at 0x7FFF and the low byte
  // at 0x7FFE.
  s.sp.w--;
  s.mem->write(s.sp.w, s.pc.h);
  s.sp.w--;
  s.mem->write(s.sp.w, s.pc.l);
  s.pc.w = target;
  s.memptr.w = target;
  s.halted = 0;
  s.iff1 = s.iff2 = 0;
  s.int_pending = 0;
}

// Leaves the monitor with the CPU on the debug path (a run-to target set).
void resume_to_target(Z80Cpu &s) {
  s.break_now = 0;
  debug_break = 0;
  // Keeps this CPU on the checked path even without breakpoints, or run_to would not be noticed.
  // monitor_resume decides this per CPU instead.
  s.debug_path = 1;
}

void show_screen_view(int8_t view) {
  temp.winscale = temp.winscale_saved;
  apply_video_filter();
  // The view is drawn over video_buffer, so slot 0 of the frame ring keeps the emulated picture
  // until it is copied back below.
  std::memcpy(frame_ring_slot(0), video_buffer, VIDEO_BUFFER_SIZE);
  draw_screen_view(view);
  if (!temp.minimized) {
    present_frame();
    if (config.noflic) present_frame();
  }
  std::memcpy(video_buffer, frame_ring_slot(0), VIDEO_BUFFER_SIZE);
  while (!monitor_host.pump()) monitor_host.sleep(20);
  set_monitor_video();
}

}  // namespace

const MonitorHost window_monitor_host = {poll_window, pump_messages, sleep_ms, show_on_window};
// A copy, so tests can replace its members and still restore them from window_monitor_host.
MonitorHost monitor_host = window_monitor_host;

uint32_t debug_panel = PANEL_DISASM;
// All zero until the first save, so at the first entry every nonzero register shows as changed.
RegisterBlock prev_regs[2];

RegisterBlock register_block(const Z80Cpu &c) {
  // Positional: the order must match RegisterBlock, and many neighbours share a type, so a swap
  // would still compile.
  return RegisterBlock{c.t,  c.pc, c.sp, c.ir,     c.r_hi,   c.iff1,   c.iff2,   c.halted, c.bc,   c.de,     c.hl,
                       c.af, c.ix, c.iy, c.bc_alt, c.de_alt, c.hl_alt, c.af_alt, c.memptr, c.ei_t, c.halt_t, c.im};
}

Z80Cpu &shown_cpu() {
  Z80Cpu *c = cpu_by_index[debug_cpu & 1];
  return c ? *c : cpu;
}

void run_monitor(Z80Cpu &c) {
  stop_sound();
  clear_frames = 1;
  debug_break = 1;
  set_monitor_video();
  debug_cpu = c.cpu_index;
  c.dbg_cursor = c.pc.w;
  // Drops targets left from an earlier run; -1 lies outside the 16-bit addresses and so matches
  // none.
  c.run_to = -1;
  c.step_sp = -1;
  host_input.last_click = 0;
  while (debug_break) {
    if (show_labels) poll_label_file();
    handle_one_event();
  }
  leave_monitor();
}

uint32_t wait_monitor_key() {
  for (;;) {
    const uint32_t key = monitor_host.pump();
    clear_frames = 0;
    // Tested before the key, so a click wins when both arrive; last_click stays set for the
    // caller.
    if (host_input.last_click) return 0;
    if (key) return key;
    if (window_active) paint_debug_screen();
    monitor_host.sleep(20);
  }
}

void repost_last_key() { push_front_key_down(window_id(), host_input.last_scancode, host_input.last_char); }

void monitor_step() {
  Z80Cpu &s = shown_cpu();
  s.mark_stop();
  // Taken before the step, so the panel highlights what this one instruction changed, including an
  // interrupt accepted right after it.
  prev_regs[debug_cpu & 1] = register_block(s);
  // The interrupt request lasts only for the first intlen T-states of a frame; a later step must
  // not accept it.
  if (s.t >= config.intlen) s.int_pending = 0;
  s.step();
  accept_step_interrupt(s);
  s.check_frame_end();
  s.dbg_cursor = s.pc.w;
}

void monitor_step_over() {
  Z80Cpu &s = shown_cpu();
  if (s.branch_info & BR_CALL) {
    // The return address alone is ambiguous, since a recursive call can reach it at a deeper stack
    // level; the stack pointer before the call tells the two apart.
    s.step_sp = s.sp.w;
    s.run_to = int32_t(s.next_pc);
    resume_to_target(s);
  } else if (s.branch_info & BR_REPEAT) {
    s.run_to = int32_t(s.next_pc);
    resume_to_target(s);
  } else {
    monitor_step();
  }
}

void monitor_run_to_cursor() {
  Z80Cpu &s = shown_cpu();
  s.run_to = s.dbg_cursor;
  resume_to_target(s);
}

void monitor_step_out() {
  Z80Cpu &s = shown_cpu();
  // Takes the word on top of the stack as the return address, so it fits only while the routine
  // has nothing else pushed. Bytes 0x34, 0x12 at SP give 0x1234.
  s.run_to = *s.get_mem_ptr(s.sp.w) | *s.get_mem_ptr(uint16_t(s.sp.w + 1)) << 8;
  resume_to_target(s);
}

void monitor_resume() {
  for (Z80Cpu *c : cpu_by_index) {
    if (!c) continue;
    c->debug_path = needs_debug_path(*c);
    c->break_now = 0;
  }
  debug_break = 0;
}

void monitor_switch_cpu() {
  // The card's CPU has memory to show only while the card runs at the Z80
  // level.
  if (!cpu_by_index[1] || config.gs_type != GS_Z80) return;
  shown_cpu().break_now = 0;
  debug_cpu = (debug_cpu + 1) % 2;
  Z80Cpu &s = shown_cpu();
  // -1 marks a position not set yet. It must be replaced before redraw_and_paint masks it to
  // 0xFFFF.
  if (s.dbg_cursor == -1) s.dbg_cursor = s.pc.w;
  if (s.dbg_top == -1) s.dbg_top = s.pc.w;
  if (s.dbg_column == -1) s.dbg_column = 0;
  redraw_monitor();
  if (window_active) paint_debug_screen();
}

void monitor_next_panel() {
  // Indexed by the current panel: disassembly, memory, registers, then disassembly again. prev in
  // monitor_prev_panel is the exact inverse, so change both together.
  static constexpr uint32_t next[4] = {PANEL_DISASM, PANEL_REGISTERS, PANEL_MEMORY, PANEL_DISASM};
  debug_panel = next[debug_panel & 3];
}

void monitor_prev_panel() {
  static constexpr uint32_t prev[4] = {PANEL_DISASM, PANEL_DISASM, PANEL_REGISTERS, PANEL_MEMORY};
  debug_panel = prev[debug_panel & 3];
}

void monitor_screen() { show_screen_view(0); }
void monitor_alt_screen() { show_screen_view(1); }
void monitor_ray_screen() { show_screen_view(2); }
