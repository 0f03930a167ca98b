// Host keyboard, mouse and joystick into the emulator's key states.
#include "host/host_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "config/settings.h"
#include "host/console.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "host/temp_state.h"
#include "machine/zx_input.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"

// Turns the window's event queue and the device states into pc_key_state, the mouse fields of
// ZxInput and one event code per poll. poll_input drives it: it counts the poll, queues the script
// entries that are due, drains the queue through pump_messages, then reads joystick, mouse and
// keyboard in that order. The drain leaves keys_seen and buttons_seen behind for the mouse and
// keyboard reads to merge in, so it has to run before them.
HostInputState host_input;

namespace {

std::vector<ScriptedKey> script;
// Index of the next entry to push; it only moves forward until set_key_script puts it back to 0.
size_t script_pos;

// Keys and buttons that were down at some moment of the last
// pump_messages: a key pressed and released between two polls, or one let go
// just after the key it was held for (a chord typed quickly), still counts
// as held for the poll that drained it.
uint8_t keys_seen[256];
uint32_t buttons_seen;

// These codes follow the 256 PC key codes in pc_key_state, so the keyboard read does not touch
// them. Joystick button b is 266 + b, which makes 297 the last code for 32 buttons.
enum : unsigned {
  CODE_MOUSE_LEFT = 257,
  CODE_MOUSE_RIGHT = 258,
  CODE_MOUSE_MIDDLE = 259,
  CODE_WHEEL_UP = 260,
  CODE_WHEEL_DOWN = 261,
  CODE_JOY_LEFT = 262,
  CODE_JOY_RIGHT = 263,
  CODE_JOY_UP = 264,
  CODE_JOY_DOWN = 265,
  CODE_JOY_BUTTON0 = 266,
};

// The feed takes the Shift, Ctrl, Alt and lock keys from pc_key_state; they
// are given to it as they stand at this key's message, since the poll reads
// the keyboard only once the queue is drained.
void atm_key(uint8_t pc_code, bool down) {
  if (!config.atm_kbd || !pc_code) return;
  if (!host_input.kbd_ignore && window_active) {
    uint8_t now[256] = {};
    read_keyboard_state(now);
    for (uint8_t c : {0x2A, 0x36, 0x1D, 0x9D, 0x38, 0xB8, 0x3A, 0x45, 0x46}) pc_key_state[c] = now[c];
  }
  // Bit 7 of the PC code moves up to bit 8: 0x9D is passed as 0x11D, while 0x1D stays 0x1D.
  translate_xt_scancode((pc_code & 0x7Fu) | ((pc_code & 0x80u) ? 0x100u : 0u), down ? 1 : 0);
}

// The script's events of this poll go into the window's queue, where a real
// keyboard's would be.
void run_key_script() {
  // Entries with the same poll number go out together, in script order. The loop stops at the
  // first entry not yet due, so it depends on the numbers never going down.
  while (script_pos < script.size() && script[script_pos].poll <= host_input.poll_count) {
    const ScriptedKey &k = script[script_pos++];
    if (k.close) push_close_request(window_id());
    else push_key_event(window_id(), k.scancode, k.down);
  }
}

bool inside_client(int x, int y) {
  return x >= 0 && y >= 0 && uint32_t(x) < temp.client_width && uint32_t(y) < temp.client_height;
}

}  // namespace

// The left shift is done in 64 bits and then narrowed. The other branch divides because a right
// shift would round negative counts down: -5 at scale -1 gives -2, where a shift would give -3.
int32_t scale_mouse(int32_t value, int8_t scale) {
  if (scale >= 0) return int32_t(int64_t(value) << scale);
  return value / (int32_t(1) << -scale);
}

// An inactive or missing window leaves `state` as the caller passed it, which is why atm_key hands
// in a zeroed array.
void read_keyboard_state(uint8_t state[256]) {
  if (!window_active || !window_exists()) return;
  read_pc_keyboard(state);
  const uint32_t locks = lock_key_states();
  // The toggle goes in beside bit 7, so a Caps Lock that is both held and switched on reads 0x81.
  state[0x3A] = uint8_t(state[0x3A] | ((locks & 1) ? 1 : 0));
  state[0x45] = uint8_t(state[0x45] | ((locks & 2) ? 1 : 0));
  state[0x46] = uint8_t(state[0x46] | ((locks & 4) ? 1 : 0));
}

uint32_t pump_messages() {
  uint32_t result = 0;
  // Both sets start from what is down before the drain; press events add to them and release
  // events never take anything out.
  read_pc_keyboard(keys_seen);
  buttons_seen = mouse_totals().buttons;
  uint32_t scancode = 0;
  uint8_t character = 0;
  HostEvent e;
  while (next_host_event(e)) {
    switch (e.kind) {
      case HostEventKind::ButtonDown:
        result = e.button == 1 ? CODE_MOUSE_LEFT : e.button == 3 ? CODE_MOUSE_RIGHT : CODE_MOUSE_MIDDLE;
        // X fills the low word and Y the high one: a right click at x 10, y 5 is stored as
        // 0x8005000A.
        host_input.last_click = (uint32_t(e.y & 0xFFFF) << 16) | uint32_t(e.x & 0xFFFF);
        if (e.button != 1) host_input.last_click |= 0x80000000u;
        buttons_seen |= e.button == 1 ? 1u : e.button == 3 ? 2u : 4u;
        // The last event of the drain wins, so a click also wipes the scancode and character of a
        // key seen before it.
        scancode = character = 0;
        handle_window_event(e);
        break;
      case HostEventKind::Wheel:
        if (e.wheel && inside_client(e.x, e.y)) {
          result = e.wheel > 0 ? CODE_WHEEL_UP : CODE_WHEEL_DOWN;
          scancode = character = 0;
        }
        break;
      case HostEventKind::KeyDown:
        keys_seen[e.pc_code] = 0x80;
        atm_key(e.pc_code, true);
        // A key without a virtual-key code still counts as held and still reaches atm_key, but
        // does not become the poll's event.
        if (e.vk_code) {
          result = e.vk_code;
          scancode = e.scancode;
          character = e.character;
        }
        break;
      case HostEventKind::KeyUp: atm_key(e.pc_code, false); break;
      default:
        // A dialog's own window is the dialog layer's business.
        if (!e.window || e.window == window_id()) handle_window_event(e);
        break;
    }
  }
  host_input.last_scancode = scancode;
  host_input.last_char = character;
  return result;
}

void read_mouse_into(ZxInput &in, MouseTotals m) {
  in.strobe_t = 0;
  // Exchanges bits 0 and 1 and keeps the rest: left plus middle, 5, becomes right plus middle, 6.
  if (config.swap_mouse) m.buttons = (m.buttons & ~3u) | ((m.buttons & 1) << 1) | ((m.buttons >> 1) & 1);
  const int8_t scale = int8_t(config.mouse_scale);
  in.kempston_x = scale_mouse(m.x, scale);
  in.kempston_y = scale_mouse(-m.y, scale);
  if (m.buttons & 1) in.mouse_buttons &= ~1u, pc_key_state[CODE_MOUSE_LEFT] = 0x80;
  if (m.buttons & 2) in.mouse_buttons &= ~2u, pc_key_state[CODE_MOUSE_RIGHT] = 0x80;
  if (m.buttons & 4) in.mouse_buttons &= ~4u, pc_key_state[CODE_MOUSE_MIDDLE] = 0x80;
  // m.z is a running total, so the turn is its difference from the last call. Just the sign is
  // used below: three notches within one poll count as one step.
  const int32_t step = m.z - host_input.wheel_prev;
  host_input.wheel_prev = m.z;
  if (config.wheel == WHEEL_KEYBOARD) {
    if (step > 0) pc_key_state[CODE_WHEEL_UP] = 0x80;
    if (step < 0) pc_key_state[CODE_WHEEL_DOWN] = 0x80;
  } else if (config.wheel == WHEEL_KEMPSTON) {
    // The counter wraps within its byte, from 0xF0 up to 0x00 and from 0x00 down to 0xF0.
    if (step > 0) host_input.wheel_nibble = uint8_t(host_input.wheel_nibble + 16);
    if (step < 0) host_input.wheel_nibble = uint8_t(host_input.wheel_nibble - 16);
    in.mouse_buttons = uint8_t((in.mouse_buttons & 0x0F) | (host_input.wheel_nibble & 0xF0));
  }
}

bool poll_input(ZxInput &in) {
  ++host_input.poll_count;
  // Counted down before the drain, so a count of 20 set by an event in this poll's queue covers
  // this poll and the next 19.
  if (host_input.kbd_ignore) --host_input.kbd_ignore;
  if (host_input.mouse_ignore) --host_input.mouse_ignore;

  // The queue first, so that the states read below are those its messages
  // leave: a key-down seen now is also a key held now.
  run_key_script();
  const uint32_t event = pump_messages();

  for (unsigned c = CODE_JOY_LEFT; c < CODE_JOY_BUTTON0 + 32; ++c) pc_key_state[c] = 0;
  if (window_active) {
    int x = 0, y = 0;
    uint32_t buttons = 0;
    if (joystick_read(x, y, buttons)) {
      if (x < 0) pc_key_state[CODE_JOY_LEFT] = 0x80;
      if (x > 0) pc_key_state[CODE_JOY_RIGHT] = 0x80;
      if (y < 0) pc_key_state[CODE_JOY_UP] = 0x80;
      if (y > 0) pc_key_state[CODE_JOY_DOWN] = 0x80;
      for (unsigned b = 0; b < 32; ++b)
        if (buttons & (1u << b)) pc_key_state[CODE_JOY_BUTTON0 + b] = 0x80;
    }
  }

  // Saved before read_mouse_into overwrites the counters; when the mouse is not read, both pairs
  // are equal and show no movement.
  in.prev_kempston_x = in.kempston_x;
  in.prev_kempston_y = in.kempston_y;
  in.mouse_buttons = 0xFF;
  for (unsigned c = CODE_MOUSE_LEFT; c <= CODE_WHEEL_DOWN; ++c) pc_key_state[c] = 0;
  if ((config.full_scr || config.mouse_locked) && !host_input.mouse_ignore) {
    MouseTotals m{0, 0, 0, 0};
    if (window_active) {
      m = mouse_totals();
      m.buttons |= buttons_seen;
    }
    read_mouse_into(in, m);
  }

  if (host_input.kbd_ignore) {
    // This clears the mouse and joystick codes set above as well as the keys.
    std::memset(pc_key_state, 0, sizeof pc_key_state);
  } else if (window_active) {
    read_keyboard_state(pc_key_state);
    for (unsigned c = 0; c < 256; ++c) pc_key_state[c] |= keys_seen[c];
  }

  host_input.last_event = event;
  return event != 0;
}

// Entries are appended as the lines are read, so after a failure `keys` holds the good lines
// before the bad one. Text with nothing but blanks and comments succeeds with no entries.
bool parse_key_script(const std::string &text, std::vector<ScriptedKey> &keys, std::string &error) {
  std::istringstream lines(text);
  std::string line;
  unsigned number = 0;
  keys.clear();
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line.erase(0, start);
    char *end = nullptr;
    const unsigned long poll = std::strtoul(line.c_str(), &end, 10);
    const size_t name_start = size_t(end - line.c_str());
    auto bad = [&](const char *why) {
      error = "key script line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (name_start == 0) return bad("no poll number");
    std::string rest = line.substr(name_start);
    rest.erase(0, rest.find_first_not_of(" \t"));
    ScriptedKey k{uint32_t(poll), 0, true, false};
    if (rest == "close") {
      k.close = true;
    } else {
      // The last blank is the divider because key names may contain blanks: "Left Alt down" splits
      // into "Left Alt" and "down".
      const size_t space = rest.find_last_of(" \t");
      if (space == std::string::npos) return bad("expected a key name and down or up");
      const std::string how = rest.substr(space + 1);
      std::string name = rest.substr(0, space);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      if (how != "down" && how != "up") return bad("expected down or up");
      k.down = how == "down";
      k.scancode = scancode_from_name(name.c_str());
      // A PC code is required too, since pump_messages records held keys by it.
      if (!k.scancode || !pc_code_of_scancode(k.scancode)) return bad(("unknown key '" + name + "'").c_str());
    }
    if (!keys.empty() && k.poll < keys.back().poll) return bad("poll numbers must not go down");
    keys.push_back(k);
  }
  return true;
}

// The poll counter is not reset, so entries numbered at or below the current count all go out on
// the next poll.
void set_key_script(const std::vector<ScriptedKey> &keys) {
  script = keys;
  script_pos = 0;
}

void load_key_script_from_environment() {
  const char *path = std::getenv("VANTOR_KEY_SCRIPT");
  if (!path || !*path) return;
  std::ifstream file(path);
  if (!file) {
    print_errorf("cannot read the key script %s", path);
    return;
  }
  std::stringstream text;
  text << file.rdbuf();
  std::vector<ScriptedKey> keys;
  std::string error;
  // The script in use is replaced only after the whole text has parsed.
  if (!parse_key_script(text.str(), keys, error)) {
    print_error(error.c_str());
    return;
  }
  set_key_script(keys);
}
