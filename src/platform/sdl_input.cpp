// Events, keyboard, mouse and joysticks over SDL2. The key and button states
// are those of the events taken from the queue so far, not SDL's own: events
// pushed into the queue (the key script, tests) count as a real keyboard's.
#include "platform/sdl_input.h"

#include <SDL.h>

#include <cstring>
#include <deque>

#include "platform/cp866.h"
#include "platform/key_code_table.h"
#include "platform/sdl_video.h"
#include "platform/x11_connection.h"

namespace {

struct KeyMaps {
  uint8_t pc[SDL_NUM_SCANCODES];
  uint8_t vk[SDL_NUM_SCANCODES];
  uint16_t scancode_of_pc[256];
  KeyMaps() : pc{}, vk{}, scancode_of_pc{} {
    for (unsigned i = 0; i < host_key_code_count; ++i) {
      const HostKeyCode &k = host_key_codes[i];
      pc[k.scancode] = k.pc_code;
      vk[k.scancode] = k.vk_code;
      if (!scancode_of_pc[k.pc_code]) scancode_of_pc[k.pc_code] = uint16_t(k.scancode);
    }
  }
};

const KeyMaps &maps() {
  static const KeyMaps m;
  return m;
}

MouseTotals totals{};
bool key_down[SDL_NUM_SCANCODES];
// key_down in PC key codes, made again only after a key event.
uint8_t pc_keys[256];
bool pc_keys_stale = true;
SDL_Joystick *joystick = nullptr;
std::deque<HostEvent> front_events;

// SDL's event pump reads the X connection at every call: a cost each frame
// pays even when nothing came. The pump is left out while nothing can be
// waiting for it: the connection holds nothing unread, and nothing was
// drawn on the window since the last pump (a drawing waits for the
// server's reply, and events that come before it are read with it). Events
// pushed into SDL's queue (the key script, other threads) are taken without
// a pump. For a while after an event, and once in a while anyway, the pump
// runs in full, for the work SDL does on its own time: a focus change it
// holds back for a moment, the screen saver it keeps off.
constexpr unsigned PUMPS_AFTER_EVENT = 25;
constexpr unsigned LONGEST_QUIET = 50;

struct PumpGate {
  uint32_t epoch = 0;        // window_content_epoch at the last pump
  unsigned busy_left = 0;    // pumps still due after the last event
  unsigned quiet_calls = 0;  // calls since the last pump
};
PumpGate gate;

bool pump_needed() {
  if (gate.busy_left) {
    --gate.busy_left;
    return true;
  }
  if (++gate.quiet_calls >= LONGEST_QUIET || gate.epoch != window_content_epoch()) return true;
  return !window_connection_idle();
}

bool take_sdl_event(SDL_Event &ev) {
  if (!pump_needed()) return SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
  const bool got = SDL_PollEvent(&ev) != 0;
  gate.epoch = window_content_epoch();
  gate.quiet_calls = 0;
  if (got) gate.busy_left = PUMPS_AFTER_EVENT;
  return got;
}

// A key the script pushed has no text input of its own: it types what a US
// layout would with the modifiers down at that moment of the queue.
constexpr uint8_t SCRIPTED_KEY = 0x5C;

// The character a US keyboard types for a scancode, 0 for none.
char us_layout_character(SDL_Scancode s, bool shift) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return char((shift ? 'A' : 'a') + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return (shift ? "!@#$%^&*()" : "1234567890")[s - SDL_SCANCODE_1];
  static const struct {
    SDL_Scancode scancode;
    char plain, shifted;
  } others[] = {
      {SDL_SCANCODE_SPACE, ' ', ' '},       {SDL_SCANCODE_MINUS, '-', '_'},        {SDL_SCANCODE_EQUALS, '=', '+'},
      {SDL_SCANCODE_LEFTBRACKET, '[', '{'}, {SDL_SCANCODE_RIGHTBRACKET, ']', '}'}, {SDL_SCANCODE_BACKSLASH, '\\', '|'},
      {SDL_SCANCODE_SEMICOLON, ';', ':'},   {SDL_SCANCODE_APOSTROPHE, '\'', '"'},  {SDL_SCANCODE_GRAVE, '`', '~'},
      {SDL_SCANCODE_COMMA, ',', '<'},       {SDL_SCANCODE_PERIOD, '.', '>'},       {SDL_SCANCODE_SLASH, '/', '?'},
  };
  for (const auto &o : others)
    if (o.scancode == s) return shift ? o.shifted : o.plain;
  return 0;
}

uint8_t scripted_character(SDL_Scancode s) {
  if (key_down[SDL_SCANCODE_LCTRL] || key_down[SDL_SCANCODE_RCTRL]) return 0;
  return uint8_t(us_layout_character(s, key_down[SDL_SCANCODE_LSHIFT] || key_down[SDL_SCANCODE_RSHIFT]));
}

// The text input that follows a key-down in the queue, as one character of
// code page 866: a key that typed more than one character, or one the code
// page lacks, typed nothing.
uint8_t take_typed_character() {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 || next.type != SDL_TEXTINPUT)
    return 0;
  SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
  size_t length = 0;
  const uint32_t c = utf8_first_code_point(next.text.text, length);
  if (!length || next.text.text[length]) return 0;
  return cp866_from_code_point(c);
}

uint32_t button_bit(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}

void fill_key(HostEvent &e, const SDL_KeyboardEvent &k) {
  e.window = k.windowID;
  e.scancode = k.keysym.scancode;
  e.pc_code = pc_code_of_scancode(k.keysym.scancode);
  e.vk_code = vk_code_of_scancode(k.keysym.scancode);
  e.repeat = k.repeat != 0;
}

}  // namespace

bool window_connection_idle() { return x11_connection_idle(window_x11_connection()); }

uint8_t pc_code_of_scancode(uint32_t scancode) { return scancode < SDL_NUM_SCANCODES ? maps().pc[scancode] : 0; }

uint8_t vk_code_of_scancode(uint32_t scancode) { return scancode < SDL_NUM_SCANCODES ? maps().vk[scancode] : 0; }

uint32_t scancode_of_pc_code(uint8_t pc_code) { return maps().scancode_of_pc[pc_code]; }

uint32_t scancode_from_name(const char *name) {
  const SDL_Scancode s = SDL_GetScancodeFromName(name);
  return s == SDL_SCANCODE_UNKNOWN ? 0 : uint32_t(s);
}

void track_input_event(const void *sdl_event) {
  const SDL_Event &ev = *static_cast<const SDL_Event *>(sdl_event);
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (unsigned(ev.key.keysym.scancode) < SDL_NUM_SCANCODES)
        key_down[ev.key.keysym.scancode] = ev.type == SDL_KEYDOWN;
      pc_keys_stale = true;
      break;
    case SDL_MOUSEBUTTONDOWN: totals.buttons |= button_bit(ev.button.button); break;
    case SDL_MOUSEBUTTONUP: totals.buttons &= ~button_bit(ev.button.button); break;
    default: break;
  }
}

bool next_host_event(HostEvent &e) {
  if (!front_events.empty()) {
    e = front_events.front();
    front_events.pop_front();
    return true;
  }
  SDL_Event ev;
  for (;;) {
    if (!take_sdl_event(ev)) return false;
    track_input_event(&ev);
    std::memset(&e, 0, sizeof e);
    switch (ev.type) {
      case SDL_KEYDOWN:
        e.kind = HostEventKind::KeyDown;
        fill_key(e, ev.key);
        e.character = take_typed_character();
        if (!e.character && ev.key.padding2 == SCRIPTED_KEY) e.character = scripted_character(ev.key.keysym.scancode);
        return true;
      case SDL_KEYUP:
        e.kind = HostEventKind::KeyUp;
        fill_key(e, ev.key);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? HostEventKind::ButtonDown : HostEventKind::ButtonUp;
        e.window = ev.button.windowID;
        e.x = ev.button.x;
        e.y = ev.button.y;
        e.button = ev.button.button == SDL_BUTTON_LEFT ? 1 : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : 3;
        return true;
      case SDL_MOUSEMOTION:
        totals.x += ev.motion.xrel;
        totals.y += ev.motion.yrel;
        e.kind = HostEventKind::MouseMove;
        e.window = ev.motion.windowID;
        e.x = ev.motion.x;
        e.y = ev.motion.y;
        return true;
      case SDL_MOUSEWHEEL: {
        totals.z += ev.wheel.y * 120;
        e.kind = HostEventKind::Wheel;
        e.window = ev.wheel.windowID;
        e.wheel = ev.wheel.y;
        // The pointer position decides whether the wheel turned over the
        // picture.
        SDL_Window *w = SDL_GetWindowFromID(ev.wheel.windowID);
        if (!w || SDL_GetMouseFocus() != w) {
          e.x = e.y = -1;
        } else {
          SDL_GetMouseState(&e.x, &e.y);
        }
        return true;
      }
      case SDL_QUIT: e.kind = HostEventKind::Quit; return true;
      case SDL_DROPFILE:
        e.kind = HostEventKind::DropFile;
        e.window = ev.drop.windowID;
        if (ev.drop.file) {
          std::strncpy(e.file, ev.drop.file, sizeof e.file - 1);
          SDL_free(ev.drop.file);
        }
        return true;
      case SDL_WINDOWEVENT:
        e.window = ev.window.windowID;
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE: e.kind = HostEventKind::CloseRequest; return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = HostEventKind::FocusGained; return true;
          case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = HostEventKind::FocusLost; return true;
          case SDL_WINDOWEVENT_MOVED: e.kind = HostEventKind::Moved; return true;
          case SDL_WINDOWEVENT_SIZE_CHANGED: e.kind = HostEventKind::Resized; return true;
          case SDL_WINDOWEVENT_MINIMIZED: e.kind = HostEventKind::Minimized; return true;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: e.kind = HostEventKind::Restored; return true;
          case SDL_WINDOWEVENT_EXPOSED: e.kind = HostEventKind::Exposed; return true;
          default: break;
        }
        break;
      default: break;
    }
  }
}

void push_front_key_down(uint32_t window, uint32_t scancode, uint8_t character) {
  HostEvent e{};
  e.kind = HostEventKind::KeyDown;
  e.window = window;
  e.scancode = scancode;
  e.pc_code = pc_code_of_scancode(scancode);
  e.vk_code = vk_code_of_scancode(scancode);
  e.character = character;
  front_events.push_front(e);
}

void push_close_request(uint32_t window) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_CLOSE;
  ev.window.windowID = window;
  SDL_PushEvent(&ev);
}

void push_key_event(uint32_t window, uint32_t scancode, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.windowID = window;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.scancode = SDL_Scancode(scancode);
  ev.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
  ev.key.padding2 = SCRIPTED_KEY;
  SDL_PushEvent(&ev);
}

void push_mouse_button(uint32_t window, int x, int y, unsigned button, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  ev.button.windowID = window;
  ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.button.button = uint8_t(button == 1 ? SDL_BUTTON_LEFT : button == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_RIGHT);
  ev.button.clicks = 1;
  ev.button.x = x;
  ev.button.y = y;
  SDL_PushEvent(&ev);
}

void read_pc_keyboard(uint8_t state[256]) {
  if (pc_keys_stale) {
    std::memset(pc_keys, 0, sizeof pc_keys);
    const KeyMaps &m = maps();
    for (unsigned s = 0; s < SDL_NUM_SCANCODES; ++s)
      if (key_down[s] && m.pc[s]) pc_keys[m.pc[s]] = 0x80;
    pc_keys_stale = false;
  }
  std::memcpy(state, pc_keys, sizeof pc_keys);
}

uint32_t lock_key_states() {
  const SDL_Keymod mod = SDL_GetModState();
  return ((mod & KMOD_CAPS) ? 1u : 0u) | ((mod & KMOD_NUM) ? 2u : 0u) | ((mod & KMOD_SCROLL) ? 4u : 0u);
}

MouseTotals mouse_totals() { return totals; }

void set_mouse_relative(bool on) { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }

size_t joystick_count() {
  SDL_JoystickUpdate();  // devices plugged in or out since the last look
  const int n = SDL_NumJoysticks();
  return n > 0 ? size_t(n) : 0;
}

const char *joystick_name(size_t index) {
  const char *n = SDL_JoystickNameForIndex(int(index));
  return n ? n : "joystick";
}

int joystick_instance_id(size_t index) { return SDL_JoystickGetDeviceInstanceID(int(index)); }

bool joystick_counts(size_t index, int &axes, int &buttons, int &hats) {
  SDL_Joystick *j = SDL_JoystickOpen(int(index));
  if (!j) return false;
  axes = SDL_JoystickNumAxes(j);
  buttons = SDL_JoystickNumButtons(j);
  hats = SDL_JoystickNumHats(j);
  if (j != joystick) SDL_JoystickClose(j);
  return true;
}

bool joystick_open(size_t index) {
  joystick_close();
  joystick = SDL_JoystickOpen(int(index));
  return joystick != nullptr;
}

void joystick_close() {
  if (joystick) SDL_JoystickClose(joystick);
  joystick = nullptr;
}

bool joystick_read(int &x, int &y, uint32_t &buttons) {
  x = y = 0;
  buttons = 0;
  if (!joystick || !SDL_JoystickGetAttached(joystick)) return false;
  SDL_JoystickUpdate();
  auto axis = [](int raw) {
    int v = raw * 1000 / 32767;
    if (v > 1000) v = 1000;
    if (v < -1000) v = -1000;
    return (v > -200 && v < 200) ? 0 : v;
  };
  x = axis(SDL_JoystickGetAxis(joystick, 0));
  y = axis(SDL_JoystickGetAxis(joystick, 1));
  const int n = SDL_JoystickNumButtons(joystick);
  for (int b = 0; b < n && b < 32; ++b)
    if (SDL_JoystickGetButton(joystick, b)) buttons |= 1u << b;
  return true;
}
