// ZX keyboard matrix, text typer, sticky keys, autofire, ghosting, the
// Kempston and AY mice and the ATM PS/2 keyboard controller.
#include "machine/zx_input.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "config/rom_sets.h"
#include "config/settings.h"
#include "machine/atm.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/zx_key_tables.h"

namespace {
// Turns host key states, pasted text and mouse counters into the bytes the emulated ports return.
// Once per frame build_key_matrix rebuilds input.matrix and input.kjoy, choosing by typer_state
// between live keys, sticky keys and the text typer, which alternates between holding a key and
// releasing it. The mouse reads interpolate by cpu.t between the previous and current counters.
// The ATM controller is a separate state machine in input.atm_kbd, fed by translate_xt_scancode
// and driven by the high address byte of each port read.
ZxInput initial_input();
}

// Its start values are in place before any code runs; init_input restores them.
ZxInput input = initial_input();
uint8_t russian_mode;
// The halves point into `input` itself, so that object has to stay where it is; init_input assigns
// to it in place, which keeps the pointers valid. A null byte pointer means that the half is
// unused.
PcKeyMapping pc_key_map[PC_KEY_CODES];
// Bit 0 is read as well, for Caps, Num and Scroll Lock, as the state of the lock.
uint8_t pc_key_state[PC_KEY_CODES];

namespace {

// PC key codes the input reads directly.
enum : unsigned {
  // The right Ctrl and Alt codes are the left ones plus 0x80; the two Shift keys have unrelated
  // codes.
  PC_LSHIFT = 0x2A,
  PC_RSHIFT = 0x36,
  PC_LCONTROL = 0x1D,
  PC_RCONTROL = 0x9D,
  PC_LALT = 0x38,
  PC_RALT = 0xB8,
  PC_CAPSLOCK = 0x3A,
  PC_NUMLOCK = 0x45,
  PC_SCROLLLOCK = 0x46,
};

bool pc_down(unsigned code) { return pc_key_state[code] & 0x80; }

// Code 0x61 (Enter) clears bit 0 of row 6; 0x39 clears bit 0 of row 3 and, through Caps Shift, bit
// 0 of row 0. Code 0 changes nothing.
void press_zx_code(uint8_t *rows, uint8_t code) {
  if (code & 7) rows[(code >> 4) & 7] &= uint8_t(~(1u << ((code & 7) - 1)));
  if (code & ZX_KEY_CAPS_SHIFT) rows[0] &= 0xFE;
  if (code & ZX_KEY_SYMBOL_SHIFT) rows[7] &= 0xFD;
}

void release_zx_code(uint8_t *rows, uint8_t code) {
  if (code & 7) rows[(code >> 4) & 7] |= uint8_t(1u << ((code & 7) - 1));
  if (code & ZX_KEY_CAPS_SHIFT) rows[0] |= 0x01;
  if (code & ZX_KEY_SYMBOL_SHIFT) rows[7] |= 0x02;
}

// PC keyboard mode: the first PC-mode key that is down; false when none is.
bool press_pc_mode_key(ZxInput &in) {
  const bool shift = pc_down(PC_LSHIFT) || pc_down(PC_RSHIFT);
  for (const PcModeKey &k : pc_mode_keys) {
    if (pc_down(k.pc_key)) {
      press_zx_code(in.matrix, shift ? k.shifted : k.code);
      return true;
    }
  }
  return false;
}

// ANDing lets several PC keys share a byte in any order. The target bytes must have been set to
// 0xFF earlier in the frame, or old presses would remain.
void apply_pc_key_map() {
  for (unsigned k = 0; k < PC_KEY_CODES; k++) {
    if (!pc_down(k)) continue;
    for (const PcKeyHalf &h : pc_key_map[k].half)
      if (h.byte) *h.byte &= h.mask;
  }
}

// Runs after the host keys are applied and only adds a press. With fire_rate 3 the key is down for
// three frames, then left alone for three.
void autofire(ZxInput &in) {
  if (!config.autofire_on) return;
  if (--in.autofire_count == 0) {
    in.autofire_count = config.fire_rate;
    in.autofire_phase ^= 1;
  }
  const ZxKeyLayout *layout = config.zx_layout;
  if (in.autofire_phase && layout && config.fire_key < layout->key_count) {
    const ZxKeyEntry &key = layout->keys[config.fire_key];
    if (key.byte) *key.byte &= key.mask;
  }
}

// XOR with the inverted mask flips just the bits that the mask would clear: mask 0xFE flips bit 0,
// so one press latches the key and the next lets it go. A mask of 0xFF flips nothing.
void toggle_sticky_keys() {
  for (unsigned k = 0; k < PC_KEY_CODES; k++) {
    if (!pc_down(k)) continue;
    for (const PcKeyHalf &h : pc_key_map[k].half)
      if (h.byte) *h.byte ^= uint8_t(~h.mask);
  }
}

// The ZX key for the next character of the pasted text (code page 1251),
// or 0 when the character types nothing.
uint8_t next_typed_key(ZxInput &in) {
  // Read as unsigned, since codes from 0x80 up would be negative where char is signed and fail the
  // range tests below.
  const uint8_t *text = reinterpret_cast<const uint8_t *>(in.paste_buffer);
  const uint8_t c = text[in.paste_index];
  if (c == '\r') {
    in.paste_index++;
    if (in.paste_index < in.paste_size && text[in.paste_index] == '\n') in.paste_index++;
    return ZX_KEY_ENTER;
  }
  if (c == 0xA8) {  // Ё
    in.paste_index++;
    return ascii_zx_keys['E' - 0x20];
  }
  // One letter takes three calls, with russian_mode going 0, 1, 2 and back to 0. paste_index moves
  // only on the third, so each call sees the same character.
  if (c >= 0xC0 || c == 0xB8) {  // Russian letters: switch, letter, switch back
    switch (russian_mode) {
      case 0: russian_mode = 1; return ZX_KEY_LAYOUT_SWITCH;
      case 1: {
        russian_mode = 2;
        const uint8_t latin = c == 0xB8 ? '&' : cyrillic_to_latin[c - 0xC0];
        return ascii_zx_keys[latin - 0x20];
      }
      default:
        russian_mode = 0;
        in.paste_index++;
        return ZX_KEY_LAYOUT_SWITCH;
    }
  }
  in.paste_index++;
  if (c >= 0x20 && c <= 0x7F) return ascii_zx_keys[c - 0x20];
  return 0;
}

void take_next_character(ZxInput &in) {
  // paste_size counts the final zero byte, so the normal end of the text is found by the zero
  // test. Clearing also gives the matrix back to the host keys.
  if (!in.paste_buffer || in.paste_index >= in.paste_size || in.paste_buffer[in.paste_index] == 0) {
    clear_paste_text(in);
    return;
  }
  // Set even if the character types nothing: the state then stays TYPER_KEY_RELEASED and the next
  // character is tried after this many frames.
  in.typer_count = config.hold_delay;
  const uint8_t key = next_typed_key(in);
  if (key) {
    in.typer_key = key;
    in.typer_state = TYPER_KEY_HELD;
  }
}

// Keys that share a column with a pressed key in another row read as
// pressed there too; repeated until nothing changes.
void ghost_matrix(uint8_t *m) {
  // A zero bit in the OR of two rows is a column pressed in both, and the rows then take each
  // other's keys: FC and FE both become FC. Bits are only ever cleared, so the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (unsigned p = 0; p < 16; p++)
      for (unsigned q = p + 1; q < 16; q++)
        if ((m[p] | m[q]) != 0xFF && m[p] != m[q]) {
          m[p] = m[q] = m[p] & m[q];
          changed = true;
        }
  }
}

// The counter between its value at the frame start and now, by cpu.t; in
// 64 bits, since t times a counter passes 32 bits easily.
uint8_t interpolate(int32_t current, int32_t previous) {
  const int64_t frame = cpu.frame_t;
  // A frame length of zero would divide by zero below, so the current counter is returned
  // unchanged.
  if (frame == 0) return uint8_t(current);
  const int64_t t = cpu.t;
  // With a frame of 100, t = 25, previous 40 and current 80 this gives (2000 + 3000) / 100 = 50.
  // Only the low byte is kept, so the counter wraps at 256.
  return uint8_t((t * current + (frame - t) * previous) / frame);
}

// Appends one code point as code page 1251 (what the typer reads).
// Characters the typer cannot type are dropped; a lone LF becomes the CR
// that ends a BASIC line (after a CR the typer skips it itself).
void append_cp1251(char *out, size_t &n, uint32_t u) {
  uint8_t c;
  // The n == 0 test must come first, as it keeps out[n - 1] inside the buffer.
  if (u == '\n' && (n == 0 || out[n - 1] != '\r')) {
    c = '\r';
  } else if (u < 0x80) {
    c = uint8_t(u);
  } else if (u >= 0x410 && u <= 0x44F) {
    // The 64 letters from U+0410 to U+044F keep their order in code page 1251, so an offset is
    // enough: U+0430 becomes 0xE0.
    c = uint8_t(0xC0 + (u - 0x410));
  } else if (u == 0x401) {
    c = 0xA8;
  } else if (u == 0x451) {
    c = 0xB8;
  } else {
    return;
  }
  out[n++] = char(c);
}

AtmClockTime host_clock() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // std::tm counts months from 0 and years from 1900, hence the two additions.
  return {unsigned(tm.tm_sec),  unsigned(tm.tm_min),     unsigned(tm.tm_hour),
          unsigned(tm.tm_mday), unsigned(tm.tm_mon + 1), unsigned(tm.tm_year + 1900)};
}

// Controller command 13: resets the controller and the machine.
void atm_keyboard_machine_reset() {
  reset_atm_keyboard();
  cpu.pc.w = 0;
  cpu.ir.w = 0;
  cpu.r_hi = cpu.iff1 = cpu.iff2 = cpu.halted = 0;
  cpu.im = 0;
  comp.machine_flags = 0;
  comp.latch_7ffd = 0;
  // This test and the video mode test below need the old latch_77, so it is cleared only after
  // both.
  if ((comp.latch_77 & 1) && config.atm_mem_swap) swap_ram_lines();
  if (comp.latch_77 & 7) switch_atm_video_mode(0);
  comp.latch_77 = 0;
  comp.atm_77_addr = 0;
  cpu.atm_int_enable = 0;
  apply_banks();
  apply_banks();
}

enum : uint8_t { ATM_KBD_IDLE = 0, ATM_KBD_COMMAND = 1, ATM_KBD_ARGUMENT = 2 };

// The low six bits of h are the command and the high two a variant: 0x50 is command 16, variant 1,
// the minutes. The state goes back to idle first, so a command ends with this read unless its case
// asks for an argument.
uint8_t atm_keyboard_command(AtmKeyboard &k, uint8_t h) {
  k.command = h;
  k.proto_state = ATM_KBD_IDLE;
  const unsigned variant = h >> 6;
  switch (h & 0x3F) {
    case 1: {
      static constexpr uint8_t version[4] = {6, 0, 1, 0};
      return version[variant];
    }
    case 7: std::memset(k.kbd_matrix, 0xFF, sizeof k.kbd_matrix); return 0xFF;
    case 8: k.proto_state = ATM_KBD_ARGUMENT; return 8;
    case 9: return k.rshift;
    // Commands 10 and 11 own bit 7 of kbd_flags; translate_xt_scancode preserves it when it
    // rebuilds the other bits.
    case 10: k.kbd_flags |= 0x80; return 0xFF;
    case 11: k.kbd_flags &= 0x7F; return 0xFF;
    case 13: atm_keyboard_machine_reset(); return 0xFF;
    case 16: {  // the high two bits choose the field
      const AtmClockTime now = atm_keyboard_clock();
      const unsigned field[4] = {now.second, now.minute, now.hour, now.day};
      return uint8_t(field[variant]);
    }
    case 18: {
      const AtmClockTime now = atm_keyboard_clock();
      // The year is split into two bytes: 1999 reads as 99 for variant 2 and 19 for variant 3.
      const unsigned field[4] = {now.day, now.month, now.year % 100, now.year / 100};
      return uint8_t(field[variant]);
    }
    case 17:
    // These commands take one more read as their argument, which changes nothing, since
    // read_atm_keyboard acts on an argument only after command 8.
    case 19: k.proto_state = ATM_KBD_ARGUMENT; return 0xFF;
    default: return 0xFF;
  }
}

}  // namespace

AtmClockTime (*atm_keyboard_clock)() = host_clock;

void reset_key_matrix() { std::memset(input.matrix, 0xFF, sizeof input.matrix); }

// kbd_flags, rshift, char_flags and command are left alone, so the lock bits and the bit set by
// command 10 survive a reset.
void reset_atm_keyboard() {
  AtmKeyboard &k = input.atm_kbd;
  k.proto_state = ATM_KBD_IDLE;
  k.last_code = 0;
  k.mode = 0;
  k.char_code = 0;
  k.prev_char = 0;
  std::memset(k.kbd_matrix, 0xFF, sizeof k.kbd_matrix);
}

void clear_pc_key_map() {
  // Mask 0xFF is neutral both for the AND of normal keys and for the XOR of sticky keys, so an
  // emptied entry has no effect.
  for (PcKeyMapping &m : pc_key_map)
    for (PcKeyHalf &h : m.half) h = {&input.kjoy, 0xFF};
}

namespace {

ZxInput initial_input() {
  ZxInput in{};
  // Previous and current counters start equal, so interpolation reports no movement until the
  // mouse moves.
  in.kempston_x = in.prev_kempston_x = in.ay_mouse_x = 31;
  in.kempston_y = in.prev_kempston_y = in.ay_mouse_y = 85;
  in.mouse_buttons = 0xFF;
  in.led_rows = 0xFF;
  // One makes the first autofire step count down to 0 and load fire_rate.
  in.autofire_count = 1;
  std::memset(in.matrix, 0xFF, sizeof in.matrix);
  std::memset(in.prev_matrix, 0xFF, sizeof in.prev_matrix);
  std::memset(in.atm_kbd.kbd_matrix, 0xFF, sizeof in.atm_kbd.kbd_matrix);
  return in;
}

}  // namespace

void init_input() {
  // The paste buffer has to be freed first, because the assignment below overwrites the only
  // pointer to it.
  clear_paste_text(input);
  input = initial_input();
}

// Expects one call per frame, because the typing, sticky and autofire delays are counted in calls.
// The joystick byte is rebuilt in each state, and the keys are collected active low until the end.
void build_key_matrix(ZxInput &in) {
  const bool alt = config.alt_lock && (pc_down(PC_LALT) || pc_down(PC_RALT));
  in.kjoy = 0xFF;  // built active low, inverted below

  switch (in.typer_state) {
    case TYPER_NORMAL:
      std::memset(in.matrix, 0xFF, sizeof in.matrix);
      // In PC keyboard mode a key found in pc_mode_keys replaces the normal map for the frame;
      // without one the map still applies. With alt_lock on, holding Alt keeps both from the
      // machine.
      if (!alt && !(config.keyb_pc_mode && press_pc_mode_key(in))) apply_pc_key_map();
      autofire(in);
      break;
    case TYPER_STICKY:
      // Latched keys live in prev_matrix, so the frame starts from the last result instead of from
      // released rows.
      std::memcpy(in.matrix, in.prev_matrix, sizeof in.matrix);
      if (in.sticky_debounce > 0) {
        in.sticky_debounce--;
      } else if (!alt) {
        toggle_sticky_keys();
      }
      // After a change the host is ignored for ten frames, so a short press toggles once. A key
      // still down on the eleventh frame toggles again. Only the eight ZX rows are compared.
      if (std::memcmp(in.matrix, in.prev_matrix, 8) != 0) in.sticky_debounce = 10;
      break;
    case TYPER_KEY_HELD:
      std::memset(in.matrix, 0xFF, sizeof in.matrix);
      press_zx_code(in.matrix, in.typer_key);
      // The key is also pressed in the frame that finds the count at 0, so hold_delay = 2 holds it
      // for three frames.
      if (in.typer_count > 0) {
        in.typer_count--;
      } else {
        in.typer_count = config.release_delay;
        if (in.typer_key == ZX_KEY_ENTER) in.typer_count += config.newline_delay;
        in.typer_state = TYPER_KEY_RELEASED;
      }
      break;
    case TYPER_KEY_RELEASED:
      std::memset(in.matrix, 0xFF, sizeof in.matrix);
      if (in.typer_count > 0) in.typer_count--;
      else take_next_character(in);
      break;
    default: break;
  }

  // Inverted only after the key map and autofire have cleared their bits; joymouse_bits are
  // already active high and join afterwards.
  in.kjoy = uint8_t(~in.kjoy);
  if (config.joy_mouse) in.kjoy |= in.joymouse_bits;
  // Saved before ghosting, otherwise sticky mode would latch the ghost keys as if they had been
  // pressed.
  std::memcpy(in.prev_matrix, in.matrix, sizeof in.matrix);
  if (config.matrix) ghost_matrix(in.matrix);
}

// Also leaves sticky mode, since the state returns to TYPER_NORMAL. The buffer is released with
// free, so it must come from malloc.
void clear_paste_text(ZxInput &in) {
  std::free(in.paste_buffer);
  in.paste_buffer = nullptr;
  in.paste_index = in.paste_size = 0;
  in.typer_state = TYPER_NORMAL;
}

void paste_text_utf8(ZxInput &in, const char *text) {
  // The old buffer is freed before `text` is read, so `text` must not point into it.
  clear_paste_text(in);
  if (!text) return;
  const size_t len = std::strlen(text);
  // Each code point takes at least one byte of input and gives at most one of output, so len + 1
  // also covers the final zero.
  char *out = static_cast<char *>(std::malloc(len + 1));
  if (!out) return;
  size_t n = 0;
  const auto *s = reinterpret_cast<const uint8_t *>(text);
  for (size_t i = 0; i < len;) {
    uint32_t u = s[i];
    size_t extra = u < 0x80 ? 0 : (u & 0xE0) == 0xC0 ? 1 : (u & 0xF0) == 0xE0 ? 2 : (u & 0xF8) == 0xF0 ? 3 : 0;
    if (u >= 0x80 && extra == 0) {  // a stray continuation or invalid lead byte
      i++;
      continue;
    }
    // The text decoded so far is kept and still typed.
    if (extra && i + extra >= len) break;  // a sequence cut short at the end
    u &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
    bool ok = true;
    for (size_t j = 1; j <= extra; j++) {
      if ((s[i + j] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      u = (u << 6) | (s[i + j] & 0x3F);
    }
    if (!ok) {
      // Only the lead byte is skipped, so the byte that broke the sequence is tried as a new
      // start: C3 41 still types A.
      i++;
      continue;
    }
    i += extra + 1;
    // For D0 90 the bits join to (0x10 << 6) | 0x10 = 0x410, which is stored as 0xC0.
    append_cp1251(out, n, u);
  }
  out[n] = 0;
  in.paste_buffer = out;
  in.paste_size = uint32_t(n + 1);
  in.paste_index = 0;
  in.typer_count = 1;
  // Starting in the released state gives one frame with no key down before the first character is
  // taken.
  in.typer_state = TYPER_KEY_RELEASED;
}

void set_zx_key(uint8_t *matrix, unsigned scan_code, int pressed) {
  if (scan_code < 1 || scan_code > 91) return;
  const uint8_t code = xt_scan_zx_keys[scan_code - 1];
  if (pressed) press_zx_code(matrix, code);
  else release_zx_code(matrix, code);
}

uint8_t read_kempston_x() { return interpolate(input.kempston_x, input.prev_kempston_x); }
uint8_t read_kempston_y() { return interpolate(input.kempston_y, input.prev_kempston_y); }

uint8_t read_ay_mouse() {
  const bool y = input.ay_strobe & 0x40;
  const int64_t cur = y ? input.kempston_y : input.kempston_x;
  const int64_t prev = y ? input.prev_kempston_y : input.prev_kempston_x;
  const int64_t base = y ? input.ay_mouse_y : input.ay_mouse_x;
  const int64_t d = cur - prev;
  const int64_t ad = d < 0 ? -d : d;
  const int64_t frame = cpu.frame_t ? cpu.frame_t : 1;
  // The part of this frame's movement made since the strobe. With a frame of 100, movement 20,
  // strobe_t 25 and t 75 it is 15 - 5 = 10; added to a base of 8 that makes 18, read as 2 in four
  // bits.
  const int64_t c = (int64_t(cpu.t) * ad) / frame - (int64_t(input.strobe_t) * ad) / frame;
  const int64_t moved = d < 0 ? -c : c;
  // The low four bits are the count, bits 4 and 5 the first two button bits, and bits 6 and 7 read
  // as 1.
  return uint8_t(((moved + base) & 0x0F) | 0xC0 | (input.mouse_buttons << 4));
}

void strobe_ay_mouse(uint8_t value) {
  // Only a fall of bit 6 restarts the counts, for both axes at once. They restart at 8, the middle
  // of the four-bit range, which leaves room for movement either way.
  if ((input.ay_strobe & 0x40) && !(value & 0x40)) {
    input.ay_mouse_x = input.ay_mouse_y = 8;
    input.strobe_t = cpu.t;
  }
  input.ay_strobe = value;
}

uint8_t read_key_rows(uint8_t high) {
  uint8_t v = 0xFF;
  for (unsigned row = 0; row < 8; row++)
    if (!(high & (1u << row))) v &= input.matrix[8 + row];
  input.led_rows &= high;
  return v;
}

// Setting mode 2 takes three reads, with h = 0x55 (answer 0xAA), 0x08 (answer 8) and 0x02 (answer
// 0xFF). The two waiting states are tested before 0x55, so that value can also serve as a command
// or an argument.
uint8_t read_atm_keyboard(uint8_t h, uint8_t value) {
  AtmKeyboard &k = input.atm_kbd;
  if (k.proto_state == ATM_KBD_COMMAND) return atm_keyboard_command(k, h);
  if (k.proto_state == ATM_KBD_ARGUMENT) {
    k.proto_state = ATM_KBD_IDLE;
    if ((k.command & 0x3F) == 8) {
      k.mode = h;
      k.char_code = 0;
    }
    return 0xFF;
  }
  if (h == 0x55) {
    k.proto_state = ATM_KBD_COMMAND;
    return 0xAA;
  }
  switch (k.mode & 3) {
    case 0: {
      // The upper three bits come from the ordinary port value; the five key columns start
      // released and are cleared by the selected rows.
      uint8_t v = value | 0x1F;
      for (unsigned row = 0; row < 8; row++)
        if (!(h & (1u << row))) v &= k.kbd_matrix[row];
      return v;
    }
    case 1: {
      const uint8_t c = k.char_code;
      // Reading takes the character away, so the next read gives 0 until another key is
      // translated.
      k.char_code = 0;
      return c;
    }
    case 2: {
      // In this mode the top two bits of h choose the answer; below 0x40 it is the character.
      if (h >= 0x40 && h <= 0x7F) return k.kbd_flags;
      if (h >= 0x80 && h <= 0xBF) return k.rshift;
      if (h >= 0xC0) return k.char_flags;
      const uint8_t c = k.char_code;
      k.char_code = 0;
      return c;
    }
    default: {
      const uint8_t c = k.last_code;
      k.last_code = 0;
      return c;
    }
  }
}

void translate_xt_scancode(unsigned scan_code, int pressed) {
  AtmKeyboard &k = input.atm_kbd;
  const unsigned s = scan_code & 0xFF;
  const bool extended = scan_code & 0x100;
  // Only mode 0 reads the matrix, so the other modes leave it untouched. This happens for releases
  // as well, before the early return below.
  if ((k.mode & 3) == 0) set_zx_key(k.kbd_matrix, s, pressed);
  if (!pressed) {
    k.last_code = uint8_t(s | 0x80);
    return;
  }
  k.last_code = uint8_t(s);
  // The modifiers are taken from pc_key_state and not from this event, so that array has to be up
  // to date before the call.
  k.kbd_flags = uint8_t((k.kbd_flags & 0x80) | ((pc_down(PC_LSHIFT) || pc_down(PC_RSHIFT)) ? 0x01 : 0) |
                        ((pc_down(PC_LCONTROL) || pc_down(PC_RCONTROL)) ? 0x02 : 0) |
                        ((pc_down(PC_LALT) || pc_down(PC_RALT)) ? 0x04 : 0) | ((pc_key_state[PC_CAPSLOCK] & 1) << 4) |
                        ((pc_key_state[PC_NUMLOCK] & 1) << 5) | ((pc_key_state[PC_SCROLLLOCK] & 1) << 6));
  k.rshift = pc_down(PC_RSHIFT) ? 1 : 0;
  if (s < 1 || s > 88) return;
  k.prev_char = k.char_code;
  uint8_t c = xt_characters[s - 1].character;
  const uint8_t f = xt_characters[s - 1].flags;
  // Entries with both of these bits release the whole matrix, including the key pressed by
  // set_zx_key above.
  if ((f & 0x30) == 0x30) std::memset(k.kbd_matrix, 0xFF, sizeof k.kbd_matrix);
  if (extended && (f & 0x40)) c |= 0x80;
  if (f & 0x80) {
    if (!extended) c |= 0x80;
    else c = (s >= 71 && s <= 83) ? xt_extended_characters[s - 71] : 0;
  }
  k.char_code = c;
  // Entries with bit 2 or 3 set keep the char_flags of the previous key.
  if (!(f & 0x0C)) k.char_flags = f;
}
