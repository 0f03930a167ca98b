// Host input: the key table, the mouse scale, the test key script and how
// polls see the events it pushes into the queue (held keys, keys pressed and
// released between two polls, the keyboard-ignore count after a focus
// change, the ATM key feed, a click), and the window events that act on
// input (JoyMouse zones, the click that locks the mouse, focus loss, the
// window scale).
#include <gtest/gtest.h>

#include "host/host_input.h"
#include "host_fixture.h"
#include "machine/zx_input.h"
#include "platform/dialog_view.h"
#include "platform/sdl_input.h"

using namespace host_test;

namespace {

// Keys with an E0 prefix carry bit 7 in the PC code: Right Ctrl is 0x1D + 0x80 = 0x9D, Right Alt
// 0x38 + 0x80 = 0xB8.
TEST(HostKeys, PlatformKeysGiveDirectInputAndVirtualKeyCodes) {
  struct Row {
    const char *name;
    uint8_t pc, vk;
  } rows[] = {
      {"Escape", 0x01, 0x1B},     {"1", 0x02, '1'},
      {"A", 0x1E, 'A'},           {"Return", 0x1C, 0x0D},
      {"Left Shift", 0x2A, 0x10}, {"Right Shift", 0x36, 0x10},
      {"Left Ctrl", 0x1D, 0x11},  {"Right Ctrl", 0x9D, 0x11},
      {"Left Alt", 0x38, 0x12},   {"Right Alt", 0xB8, 0x12},
      {"CapsLock", 0x3A, 0x14},   {"F10", 0x44, 0x79},
      {"F11", 0x57, 0x7A},        {"Keypad Enter", 0x9C, 0x0D},
      {"Keypad /", 0xB5, 0x6F},   {"PrintScreen", 0xB7, 0x2C},
      {"Up", 0xC8, 0x26},         {"Left", 0xCB, 0x25},
      {"Delete", 0xD3, 0x2E},     {"Space", 0x39, 0x20},
  };
  use_headless_video();
  ASSERT_TRUE(video_start());
  for (const Row &r : rows) {
    const uint32_t s = scancode_from_name(r.name);
    // Zero is the answer for an unknown name, so a row with a bad name stops the test here instead
    // of comparing codes of no key.
    ASSERT_NE(0u, s) << r.name;
    EXPECT_EQ(r.pc, pc_code_of_scancode(s)) << r.name;
    EXPECT_EQ(r.vk, vk_code_of_scancode(s)) << r.name;
    // The way back is checked from the PC code only. The virtual key code is not unique: both
    // Shifts give 0x10, and Return and Keypad Enter both give 0x0D.
    EXPECT_EQ(s, scancode_of_pc_code(r.pc)) << r.name;
  }
}

// A positive scale multiplies by a power of two and a negative one divides, dropping the fraction:
// -5 at scale -2 is -5 / 4 = -1. A plain arithmetic right shift would round down and give -2.
TEST(HostKeys, MouseScaleIsAPowerOfTwoTowardsZero) {
  struct Row {
    int32_t value;
    int8_t scale;
    int32_t result;
  } rows[] = {{3, -1, 1}, {3, 1, 6}, {-3, -1, -1}, {-5, -2, -1}, {7, 0, 7}, {-2, 2, -8}};
  for (const Row &r : rows) EXPECT_EQ(r.result, scale_mouse(r.value, r.scale)) << r.value << " " << int(r.scale);
}

TEST(KeyScript, ParsesPollsKeyNamesAndTheCloseBox) {
  use_headless_video();
  ASSERT_TRUE(video_start());
  std::vector<ScriptedKey> keys;
  std::string error;
  // Covers a comment line, leading blanks, an empty line, a trailing comment and a key name with a
  // space in it. In "Left Alt down" the last word is the state and all between it and the poll
  // number is the name.
  ASSERT_TRUE(parse_key_script("# comment\n 10 A down\n12 A up\n\n20 Left Alt down # held\n30 close\n", keys, error))
      << error;
  // Six lines give four entries; the comment line and the empty line leave none.
  ASSERT_EQ(4u, keys.size());
  EXPECT_EQ(10u, keys[0].poll);
  EXPECT_TRUE(keys[0].down);
  EXPECT_FALSE(keys[1].down);
  EXPECT_EQ(0x38, pc_code_of_scancode(keys[2].scancode));
  EXPECT_TRUE(keys[3].close);
}

TEST(KeyScript, RefusesBadLinesWithTheirNumber) {
  use_headless_video();
  ASSERT_TRUE(video_start());
  struct Row {
    const char *text;
    const char *message;
  } rows[] = {
      {"A down\n", "line 1: no poll number"},
      {"1 A down\n2 Nokey down\n", "line 2: unknown key 'Nokey'"},
      {"1 A pressed\n", "line 1: expected down or up"},
      {"5 A down\n4 A up\n", "line 2: poll numbers must not go down"},
      {"3 down\n", "line 1: expected a key name and down or up"},
  };
  for (const Row &r : rows) {
    // Fresh for each row, so a message left by an earlier row cannot satisfy the check below.
    std::vector<ScriptedKey> keys;
    std::string error;
    EXPECT_FALSE(parse_key_script(r.text, keys, error)) << r.text;
    EXPECT_NE(std::string::npos, error.find(r.message)) << error;
  }
}

// Opens a headless window for each test and drives poll_input with scripted keys. A key scripted
// for poll n enters the queue for the nth poll_input call of the test, counting from 1.
class Polls : public ::testing::Test {
 protected:
  void SetUp() override {
    open_host(FILTER_NORMAL, DRIVER_GDI);
    std::memset(pc_key_state, 0, sizeof pc_key_state);
    // The input state is global, so an ignore count or last event from an earlier test would carry
    // over. Clearing it after open_host also drops whatever opening the window left there.
    host_input = HostInputState{};
  }
  void TearDown() override {
    // The script and the ATM keyboard switch outlive the window, so both are reset here for the
    // tests that follow.
    set_key_script({});
    config.atm_kbd = 0;
    close_host();
  }
  // The last field marks a close-box entry and is off for keys. The name has to be one that
  // scancode_from_name knows, as the result is not checked here.
  static ScriptedKey key(uint32_t poll, const char *name, bool down) {
    return {poll, scancode_from_name(name), down, false};
  }
};

// A goes down in poll 2 and up in poll 4, yet five polls read up, down, down, down, up: the
// release shows one poll after the drain that took it.
TEST_F(Polls, ScriptedKeyIsHeldFromItsPollToItsRelease) {
  set_key_script({key(2, "A", true), key(4, "A", false)});
  EXPECT_FALSE(poll_input(input));
  EXPECT_EQ(0, pc_key_state[0x1E]);
  EXPECT_TRUE(poll_input(input)) << "a key going down is the poll's event";
  EXPECT_EQ(uint32_t('A'), host_input.last_event);
  EXPECT_EQ(0x80, pc_key_state[0x1E]) << "and held in the same poll";
  EXPECT_FALSE(poll_input(input)) << "held, no new event";
  EXPECT_EQ(0x80, pc_key_state[0x1E]);
  poll_input(input);
  EXPECT_EQ(0x80, pc_key_state[0x1E]) << "down until its release during the drain";
  poll_input(input);
  EXPECT_EQ(0, pc_key_state[0x1E]);
}

TEST_F(Polls, KeyPressedAndReleasedBetweenPollsCountsForOnePoll) {
  // Press and release arrive in one drain, so reading the key state only after the drain would
  // miss F5 altogether. F5 is 0x74 as an event and 0x3F as a PC code.
  set_key_script({key(1, "F5", true), key(1, "F5", false), key(3, "Left Alt", true), key(3, "Q", true),
                  key(3, "Q", false), key(3, "Left Alt", false)});
  EXPECT_TRUE(poll_input(input));
  EXPECT_EQ(0x74u, host_input.last_event);
  EXPECT_EQ(0x80, pc_key_state[0x3F]) << "F5 came up before the poll, yet its press is seen";
  EXPECT_FALSE(poll_input(input));
  EXPECT_EQ(0, pc_key_state[0x3F]);
  EXPECT_TRUE(poll_input(input));
  EXPECT_EQ(uint32_t('Q'), host_input.last_event) << "the last key-down of the drain is the event";
  EXPECT_EQ(0x80, pc_key_state[0x38]);
  EXPECT_EQ(0x80, pc_key_state[0x10]);
  poll_input(input);
  EXPECT_EQ(0, pc_key_state[0x38]);
  EXPECT_EQ(0, pc_key_state[0x10]);
}

TEST_F(Polls, ModifierLetGoWithItsKeyStillHoldsForThatPoll) {
  // A chord typed quickly: Alt goes down in one poll, F5 goes down and both
  // come up before the next.
  set_key_script({key(1, "Left Alt", true), key(2, "F5", true), key(2, "F5", false), key(2, "Left Alt", false)});
  poll_input(input);
  // This drain takes F5's press and both releases. If Alt were cleared at once, the poll would
  // show F5 alone and the chord would be lost.
  EXPECT_TRUE(poll_input(input));
  EXPECT_EQ(0x74u, host_input.last_event);
  EXPECT_EQ(0x80, pc_key_state[0x38]) << "Alt was down when F5 went down";
  EXPECT_EQ(0x80, pc_key_state[0x3F]);
  poll_input(input);
  EXPECT_EQ(0, pc_key_state[0x38]);
}

TEST_F(Polls, KeyboardIsIgnoredAfterTheFocusComesBack) {
  HostEvent focus{};
  focus.kind = HostEventKind::FocusGained;
  // The event goes straight to the window handler, without the queue, so no poll has yet used up
  // any of the count.
  handle_window_event(focus);
  EXPECT_EQ(20, host_input.kbd_ignore);
  // Return goes down during the ignore and stays down; A is typed and let go.
  set_key_script({key(1, "Return", true), key(3, "A", true), key(5, "A", false)});
  // With a count of 20, polls 1 to 19 show no key, and the call after the loop is the 20th, the
  // first to show the keyboard again.
  for (int i = 1; i < 20; ++i) {
    poll_input(input);
    ASSERT_EQ(0, pc_key_state[0x1C]) << "poll " << i;
  }
  EXPECT_FALSE(poll_input(input)) << "the presses were seen while ignored";
  EXPECT_EQ(0x80, pc_key_state[0x1C]) << "a key still held reads as held once the ignore ends";
  EXPECT_EQ(0, pc_key_state[0x1E]);
}

// A release is the press code with bit 7 set: 0x1E becomes 0x9E. Right Ctrl has the PC code 0x9D,
// which here would read as a release of 0x1D, so its press has to arrive without bit 7.
TEST_F(Polls, AtmKeyboardGetsXtScanCodesOfPressAndRelease) {
  config.atm_kbd = 1;
  input.atm_kbd.mode = 0;
  set_key_script({key(1, "A", true), key(2, "A", false), key(3, "Right Ctrl", true), key(4, "Right Ctrl", false)});
  poll_input(input);
  EXPECT_EQ(0x1E, input.atm_kbd.last_code);
  poll_input(input);
  EXPECT_EQ(0x9E, input.atm_kbd.last_code) << "released: bit 7 set";
  poll_input(input);
  EXPECT_EQ(0x1D, input.atm_kbd.last_code) << "the E0 key sends its scan code";
  poll_input(input);  // let go, so that later tests do not type with Ctrl held
}

TEST_F(Polls, AtmKeyboardSeesTheShiftPressedJustBeforeTheKey) {
  config.atm_kbd = 1;
  input.atm_kbd.mode = 0;
  set_key_script({key(1, "Left Shift", true), key(1, "A", true), key(1, "A", false), key(1, "Left Shift", false),
                  key(2, "B", true)});
  poll_input(input);
  EXPECT_EQ(0xAA, input.atm_kbd.last_code) << "Shift's release came last";
  // The flags keep the state at the last key press, not at the end of the drain. Shift was already
  // up by then, and its release, 0x2A + 0x80 = 0xAA, was the last code sent.
  EXPECT_EQ(1, input.atm_kbd.kbd_flags & 1) << "Shift was down at A's message";
  poll_input(input);
  EXPECT_EQ(0x30, input.atm_kbd.last_code);
  EXPECT_EQ(0, input.atm_kbd.kbd_flags & 1) << "and up again before B's";
}

TEST_F(Polls, KeyDownCarriesTheCharacterItTyped) {
  // The script types as a US keyboard does; the text input rides on the key.
  set_key_script({key(1, "Left Shift", true), key(1, "9", true), key(1, "9", false), key(1, "Left Shift", false),
                  key(2, "A", true), key(2, "A", false), key(3, "Left Ctrl", true), key(3, "A", true),
                  key(3, "A", false), key(3, "Left Ctrl", false), key(4, "F5", true), key(4, "F5", false)});
  // One row for each of polls 1 to 4. The event names the key and the character what it typed, so
  // Shift+9 is event '9' with '('. Ctrl+A types nothing, and its 0 shows that the 'a' of the poll
  // before does not linger.
  const struct {
    uint32_t event;
    uint8_t character;
    const char *key;
  } polls[] = {{'9', '(', "9"}, {'A', 'a', "A"}, {'A', 0, "A"}, {0x74, 0, "F5"}};
  for (const auto &p : polls) {
    EXPECT_TRUE(poll_input(input));
    EXPECT_EQ(p.event, host_input.last_event);
    EXPECT_EQ(p.character, host_input.last_char) << p.key;
    EXPECT_EQ(scancode_from_name(p.key), host_input.last_scancode);
  }
}

TEST_F(Polls, KeyPutBackInFrontComesOnceMore) {
  set_key_script({key(1, "7", true), key(1, "7", false)});
  EXPECT_TRUE(poll_input(input));
  // The key goes back with its character as well as its scancode, so whoever reads it next sees
  // the same key-down as the first reader did.
  push_front_key_down(window_id(), host_input.last_scancode, host_input.last_char);
  EXPECT_EQ(uint32_t('7'), pump_messages());
  EXPECT_EQ('7', host_input.last_char);
  // Zero means that no key-down was waiting, so the key put back was used up by the pump above.
  EXPECT_EQ(0u, pump_messages()) << "once";
}

TEST_F(Polls, ClickBetweenPollsReachesTheKempstonButtonsOnce) {
  // In a window the buttons are read only while the mouse is locked. The fixture does not restore
  // this setting, so the test clears it at its end.
  config.mouse_locked = 1;
  dialog_view_inject_click(10, 10);  // pointer motion, button down, button up
  EXPECT_TRUE(poll_input(input));
  EXPECT_EQ(257u, host_input.last_event);
  EXPECT_EQ(0xFE, input.mouse_buttons) << "the left button, active low";
  // The mouse buttons share the key state table, placed from index 257 on, past the 256 keyboard
  // codes.
  EXPECT_EQ(0x80, pc_key_state[257]);
  EXPECT_FALSE(poll_input(input));
  EXPECT_EQ(0xFF, input.mouse_buttons);
  config.mouse_locked = 0;
}

TEST_F(Polls, MouseIsReadOnlyWhenLockedOrFullScreen) {
  // A nonzero start value, so that a reset to 0 by the poll would show.
  input.kempston_x = 31;
  config.mouse_locked = 0;
  poll_input(input);
  EXPECT_EQ(31, input.prev_kempston_x);
  EXPECT_EQ(31, input.kempston_x) << "an unlocked mouse in a window stays";
  EXPECT_EQ(0xFF, input.mouse_buttons);
}

TEST(WindowEvents, JoyMouseZonesGiveKempstonDirectionsAndTheButtonFire) {
  open_host(FILTER_NORMAL, DRIVER_GDI);
  config.joy_mouse = 1;
  // The bits are 1 right, 2 left, 4 down and 8 up, and a corner sets two of them: (0, 0) gives 8 +
  // 2 = 10. The middle (160, 120) gives none.
  struct Row {
    int x, y;
    uint8_t bits;
  } rows[] = {{0, 0, 10},    {150, 0, 8}, {310, 5, 9},   {5, 120, 2},  {160, 120, 0},
              {300, 120, 1}, {0, 230, 6}, {160, 239, 4}, {319, 239, 5}};
  // The coordinates in the rows are client pixels, so the zones fit them only if the window is
  // exactly 320 by 240.
  ASSERT_EQ(320u, temp.client_width);
  ASSERT_EQ(240u, temp.client_height);
  for (const Row &r : rows) {
    HostEvent e{};
    e.kind = HostEventKind::MouseMove;
    e.x = r.x;
    e.y = r.y;
    handle_window_event(e);
    EXPECT_EQ(r.bits, input.joymouse_bits & 0x0F) << r.x << "," << r.y;
    EXPECT_EQ(r.bits, input.kjoy & 0x0F) << r.x << "," << r.y;
  }
  // Button 1 is the fire bit, 16. Only that bit is compared, as the direction bits still hold the
  // last row's zone.
  HostEvent b{};
  b.kind = HostEventKind::ButtonDown;
  b.button = 1;
  handle_window_event(b);
  EXPECT_EQ(16, input.kjoy & 16);
  b.kind = HostEventKind::ButtonUp;
  handle_window_event(b);
  EXPECT_EQ(0, input.kjoy & 16);
  EXPECT_EQ(0, config.mouse_locked) << "JoyMouse clicks do not lock the mouse";
  config.joy_mouse = 0;
  close_host();
}

TEST(WindowEvents, ClickLocksTheMouseAndFocusLossUnlocksIt) {
  open_host(FILTER_NORMAL, DRIVER_GDI);
  config.joy_mouse = 0;
  config.mouse_locked = 0;
  HostEvent click{};
  click.kind = HostEventKind::ButtonDown;
  click.button = 1;
  handle_window_event(click);
  EXPECT_EQ(1, config.mouse_locked);
  EXPECT_EQ(20, host_input.mouse_ignore) << "the click must not move the emulated mouse";
  EXPECT_STREQ("mouse locked", status_text);
  HostEvent lost{};
  lost.kind = HostEventKind::FocusLost;
  handle_window_event(lost);
  EXPECT_EQ(0, config.mouse_locked);
  EXPECT_EQ(0, window_active);
  // Focus loss has left the mouse unlocked, so the first call locks it and the second unlocks it
  // again, which leaves the unlock message in the status line.
  toggle_mouse_lock();
  toggle_mouse_lock();
  EXPECT_STREQ("mouse unlocked", status_text);
  EXPECT_EQ(30u, status_frames);
  close_host();
}

TEST(WindowEvents, WindowScaleStatusCountsTheFilterFactor) {
  open_host(FILTER_DOUBLE, DRIVER_GDI);
  set_window_scale(3);
  // The filter already doubles the picture, so window scale 3 shows 3 * 2 = 6 screen pixels for
  // each source pixel. The client size below uses a factor of 3 alone because out_width and
  // out_height include the doubling.
  EXPECT_STREQ("scale: 6x", status_text);
  EXPECT_EQ(50u, status_frames);
  EXPECT_EQ(3 * temp.out_width, temp.client_width);
  EXPECT_EQ(3 * temp.out_height, temp.client_height);
  // Only the setting changes; the real window stays as it is, so its size can still be compared
  // after the refused call.
  config.full_scr = 1;
  // Emptied so that the text checked below can only come from the second call.
  status_text[0] = 0;
  set_window_scale(2);
  EXPECT_STREQ("impossible in fullscreen mode", status_text);
  EXPECT_EQ(3 * temp.out_width, temp.client_width) << "the window stays as it was";
  config.full_scr = 0;
  close_host();
}

}  // namespace

namespace {

// Feeds read_mouse_into with literal mouse states, without a window or a queue. The four values
// are the x step, the y step, the wheel total and the button bits. Resetting host_input also puts
// the remembered wheel total back to zero.
class MouseStep : public ::testing::Test {
 protected:
  void SetUp() override {
    host_input = HostInputState{};
    config.mouse_scale = 0;
    config.swap_mouse = 0;
    config.wheel = WHEEL_NONE;
    fresh();
  }
  // Puts the buttons and wheel codes back to released before a step: 0xFF because the buttons are
  // active low, 257 to 259 for the buttons and 260 and 261 for wheel up and down. Without it a
  // press from the step before could still show.
  void fresh() {
    input.mouse_buttons = 0xFF;
    for (unsigned c = 257; c <= 261; ++c) pc_key_state[c] = 0;
  }
};

TEST_F(MouseStep, ScaleAppliesToBothAxesAndYGrowsUpwards) {
  // The setting is stored unsigned, so -1 is held as 0xFF and has to be read back as a signed
  // number.
  config.mouse_scale = uint8_t(-1);
  read_mouse_into(input, {3, 3, 0, 0});
  EXPECT_EQ(1, input.kempston_x) << "3 counts at scale -1";
  EXPECT_EQ(-1, input.kempston_y);
  config.mouse_scale = 1;
  // Each call sets the step and does not add to the last one: x becomes 3 * 2 = 6, not 7. Host y
  // grows downwards, so -3 turns into +6.
  read_mouse_into(input, {3, -3, 0, 0});
  EXPECT_EQ(6, input.kempston_x);
  EXPECT_EQ(6, input.kempston_y);
}

TEST_F(MouseStep, ButtonsAreActiveLowAndSwapMouseExchangesLeftAndRight) {
  // Bits 1 and 4 are the left and the third button; clearing them from 0xFF leaves 0xFA. With the
  // buttons swapped, bit 0 clears bit 1 instead and leaves 0xFD.
  read_mouse_into(input, {0, 0, 0, 1 | 4});
  EXPECT_EQ(0xFA, input.mouse_buttons);
  EXPECT_EQ(0x80, pc_key_state[257]);
  EXPECT_EQ(0, pc_key_state[258]);
  EXPECT_EQ(0x80, pc_key_state[259]);
  fresh();
  config.swap_mouse = 1;
  read_mouse_into(input, {0, 0, 0, 1});
  EXPECT_EQ(0xFD, input.mouse_buttons) << "the left button reads as the right";
  EXPECT_EQ(0x80, pc_key_state[258]);
}

TEST_F(MouseStep, KempstonWheelCyclesTheHighNibbleThroughSixteenValues) {
  config.wheel = WHEEL_KEMPSTON;
  int32_t z = 0;
  std::vector<uint8_t> seen;
  for (int notch = 0; notch < 16; ++notch) {
    // Sets the whole byte to 0xFF, high nibble included, so the wheel count has to be kept outside
    // mouse_buttons to go on from notch to notch.
    fresh();
    // The wheel value is a running total of 120 per notch, and the step comes from its change
    // since the last call. The nibble therefore runs 1, 2 and so on up to 15, then 0.
    z += 120;
    read_mouse_into(input, {0, 0, z, 0});
    seen.push_back(uint8_t(input.mouse_buttons >> 4));
    EXPECT_EQ(0x0F, input.mouse_buttons & 0x0F);
  }
  EXPECT_EQ(uint8_t(1), seen.front());
  EXPECT_EQ(uint8_t(0), seen.back()) << "sixteen notches come round again";
  fresh();
  // One notch less than the last total takes the nibble from 0 back round to 15.
  read_mouse_into(input, {0, 0, z - 120, 0});
  EXPECT_EQ(0xF, input.mouse_buttons >> 4) << "down one step";
  fresh();
  read_mouse_into(input, {0, 0, z - 120, 0});
  EXPECT_EQ(0xF, input.mouse_buttons >> 4) << "no turn, no step";
}

TEST_F(MouseStep, KeyboardWheelGivesTheUpAndDownCodes) {
  config.wheel = WHEEL_KEYBOARD;
  read_mouse_into(input, {0, 0, 240, 0});
  EXPECT_EQ(0x80, pc_key_state[260]);
  EXPECT_EQ(0, pc_key_state[261]);
  fresh();
  // The total is still above zero but lower than the 240 before it, so this counts as a turn down:
  // the change decides, not the sign.
  read_mouse_into(input, {0, 0, 120, 0});
  EXPECT_EQ(0, pc_key_state[260]);
  EXPECT_EQ(0x80, pc_key_state[261]);
  EXPECT_EQ(0xFF, input.mouse_buttons) << "the keyboard wheel leaves the button byte";
}

}  // namespace
