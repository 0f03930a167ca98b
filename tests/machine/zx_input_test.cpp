// ZX input: the key tables against the keyboard they describe, the matrix
// built from host keys (ghosting, sticky keys, autofire, PC mode, AltLock),
// the text typer's timing and code page, the mice and the ATM PS/2
// keyboard controller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/port_machine.h"
#include "config/rom_sets.h"
#include "machine/zx_input.h"
#include "machine/zx_key_tables.h"

namespace {

// ---------------------------------------------------------------------------
// The ZX keyboard as a user sees it, written down independently of the
// tables: the keys of each half-row (column 0 first) and, per key, the
// character that Symbol Shift gives in the typer (0 = none used).
// '^' is Caps Shift, '#' Symbol Shift, '\n' Enter.
const char *const zx_rows[8] = {"^ZXCV", "ASDFG", "QWERT", "12345", "09876", "POIUY", "\nLKJH", " #MNB"};
const char *const zx_symbols[8] = {"\0:`?/", "~|\\{}", "\0\0\0<>", "!@#$%", "_)('&", "\";\0][", "\0=+-^", "\0\0.,*"};

// ZX key code of a character according to the keyboard above, or 0.
uint8_t keyboard_code(char c) {
  for (uint8_t row = 0; row < 8; row++)
    for (uint8_t col = 0; col < 5; col++) {
      const uint8_t key = uint8_t(row << 4 | (col + 1));
      const char legend = zx_rows[row][col];
      if (legend == c && c != '^' && c != '#') return key;  // digits, space, upper-case legend
      if (c >= 'a' && c <= 'z' && legend == c - 32) return key;
      if (zx_symbols[row][col] == c) return key | ZX_KEY_SYMBOL_SHIFT;
    }
  return 0;
}

// What the typer must press for a character: capitals take Caps Shift.
uint8_t typed_code(char c) {
  const uint8_t key = keyboard_code(c);
  return (c >= 'A' && c <= 'Z') ? key | ZX_KEY_CAPS_SHIFT : key;
}

TEST(KeyTables, AsciiTableMatchesTheKeyboardLegends) {
  for (int c = 0x20; c < 0x7F; c++) EXPECT_EQ(ascii_zx_keys[c - 0x20], typed_code(char(c))) << "character " << char(c);
  // DEL has no legend: the typer sends Symbol Shift + 7.
  EXPECT_EQ(ascii_zx_keys[0x7F - 0x20], 0xC4);
}

// A US PC keyboard by scan code: the unshifted and shifted characters.
struct UsKey {
  uint8_t scan;
  char plain, shifted;
};
std::vector<UsKey> us_keyboard() {
  std::vector<UsKey> keys;
  auto row = [&](uint8_t first, const char *plain, const char *shifted) {
    for (size_t i = 0; plain[i]; i++) keys.push_back({uint8_t(first + i), plain[i], shifted[i]});
  };
  row(0x02, "1234567890-=", "!@#$%^&*()_+");
  row(0x10, "qwertyuiop[]", "QWERTYUIOP{}");
  row(0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~");
  row(0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?");
  return keys;
}

TEST(KeyTables, PcModeKeysTypeTheUsCharacters) {
  const std::vector<UsKey> us = us_keyboard();
  for (const PcModeKey &k : pc_mode_keys) {
    const UsKey *key = nullptr;
    for (const UsKey &u : us)
      if (u.scan == k.pc_key) key = &u;
    ASSERT_NE(key, nullptr) << int(k.pc_key);
    EXPECT_EQ(k.code, typed_code(key->plain)) << "key " << key->plain;
    EXPECT_EQ(k.shifted, typed_code(key->shifted)) << "key " << key->shifted;
  }
  // The brackets and the backquote key are left to the layout mapping.
  for (const PcModeKey &k : pc_mode_keys) EXPECT_TRUE(k.pc_key != 0x1A && k.pc_key != 0x1B && k.pc_key != 0x29);
}

TEST(KeyTables, CyrillicLettersFollowKoi7) {
  // KOI-7 puts the Cyrillic letters on 0x60-0x7E in this order (0x7F is the
  // hard sign); the typer's Russian mode takes them with the Latin case
  // exchanged, so capital A stands for capital Cyrillic A.
  const char32_t koi7[] = U"ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧ";
  for (int i = 0; i < 31; i++) {
    const char32_t upper = koi7[i];
    const uint8_t cp1251_upper = uint8_t(0xC0 + (upper - U'А'));
    EXPECT_EQ(cyrillic_to_latin[cp1251_upper - 0xC0], 0x40 + i) << int(cp1251_upper);
    EXPECT_EQ(cyrillic_to_latin[cp1251_upper + 0x20 - 0xC0], 0x60 + i) << int(cp1251_upper);
  }
  // The hard sign keeps its KOI-7 place for the capital and 0x5F for the small letter.
  EXPECT_EQ(cyrillic_to_latin[0xDA - 0xC0], 0x7F);
  EXPECT_EQ(cyrillic_to_latin[0xFA - 0xC0], 0x5F);
}

TEST(KeyTables, XtScanCodesPressTheKeysOfTheirLegends) {
  auto expect_row = [](unsigned first, const char *legends) {
    for (unsigned i = 0; legends[i]; i++)
      EXPECT_EQ(xt_scan_zx_keys[first + i - 1], keyboard_code(legends[i])) << "scan " << first + i;
  };
  expect_row(2, "1234567890-=");
  expect_row(16, "qwertyuiop[]");
  expect_row(30, "asdfghjkl;");
  expect_row(44, "zxcvbnm,./");
  // Function keys F1-F10 are Symbol Shift with the digit keys.
  const char *digits = "1234567890";
  for (unsigned i = 0; i < 10; i++)
    EXPECT_EQ(xt_scan_zx_keys[59 + i - 1], keyboard_code(digits[i]) | ZX_KEY_SYMBOL_SHIFT);
  struct Named {
    unsigned scan;
    uint8_t code;
  };
  const Named named[] = {
      {1, 0x39},
      {14, 0x49},
      {28, 0x61},
      {29, 0x88},
      {42, 0x08},
      {54, 0x80},
      {57, 0x71},
      {58, 0x3A},
      {72, 0x4C},
      {75, 0x3D},
      {77, 0x4B},
      {80, 0x4D},
      {83, 0x49},
      {55, keyboard_code('*')},
      {74, keyboard_code('-')},
      {78, keyboard_code('+')},
      {69, 0},
      {70, 0},
      {91, 0},
  };
  for (const Named &n : named) EXPECT_EQ(xt_scan_zx_keys[n.scan - 1], n.code) << "scan " << n.scan;
}

TEST(KeyTables, XtCharactersAreTheUsLegends) {
  auto expect_row = [](unsigned first, const char *legends, uint8_t flags) {
    for (unsigned i = 0; legends[i]; i++) {
      EXPECT_EQ(xt_characters[first + i - 1].character, uint8_t(legends[i])) << "scan " << first + i;
      EXPECT_EQ(xt_characters[first + i - 1].flags, flags) << "scan " << first + i;
    }
  };
  expect_row(2, "1234567890-=", 0);
  expect_row(16, "QWERTYUIOP[]", 0);
  expect_row(30, "ASDFGHJKL;'`", 0);
  expect_row(43, "\\ZXCVBNM,.", 0);
  expect_row(59, "abcdefghij", 0);  // F1-F10
  expect_row(71, "789-456+1230.", 0x80);
  expect_row(87, "kl", 0);
  struct Special {
    unsigned scan;
    uint8_t character, flags;
  };
  const Special special[] = {{1, 0x1B, 0},  {14, 0x08, 0},   {15, 0x09, 0}, {28, 0x0D, 0xC0}, {29, 0, 0x02},
                             {42, 0, 0x03}, {53, '/', 0x40}, {54, 0, 0x03}, {55, 0xAA, 0},    {56, 0, 0x01},
                             {57, ' ', 0},  {58, 0, 0x04},   {69, 0, 0x08}, {70, 0, 0x0C},    {84, 0, 0},
                             {85, 0, 0},    {86, 0, 0x30}};
  for (const Special &s : special) {
    EXPECT_EQ(xt_characters[s.scan - 1].character, s.character) << "scan " << s.scan;
    EXPECT_EQ(xt_characters[s.scan - 1].flags, s.flags) << "scan " << s.scan;
  }
  // Extended keypad keys (Home, Up, PgUp, grey minus, Left, 5, Right, grey
  // plus, End, Down, PgDn, Ins, Del).
  const uint8_t extended[13] = {0x76, 0x70, 0x74, 0xAD, 0x72, 0xB5, 0x73, 0xAB, 0x77, 0x71, 0x75, 0x78, 0x79};
  EXPECT_EQ(0, std::memcmp(xt_extended_characters, extended, 13));
}

// ---------------------------------------------------------------------------
// The matrix from host keys.

enum : unsigned { PC_A = 0x1E, PC_S = 0x1F, PC_Q = 0x10, PC_LSHIFT = 0x2A, PC_LALT = 0x38, PC_6 = 0x07 };

class KeyMatrix : public testing::Test {
 protected:
  void SetUp() override {
    reset_port_machine(MODEL_PENTAGON);
    std::memset(pc_key_state, 0, sizeof pc_key_state);
    clear_pc_key_map();
  }
  void TearDown() override { std::memset(pc_key_state, 0, sizeof pc_key_state); }

  // Maps a PC key to matrix row `row`, column `col` (first half).
  static void map(unsigned pc, unsigned row, unsigned col, unsigned half = 0) {
    pc_key_map[pc].half[half] = {&input.matrix[row], uint8_t(~(1u << col))};
  }
  static void down(unsigned pc) { pc_key_state[pc] = 0x80; }
  static void up(unsigned pc) { pc_key_state[pc] = 0; }
};

TEST_F(KeyMatrix, MappedKeysAndBothHalves) {
  map(PC_A, 1, 0);
  map(PC_LSHIFT, 0, 0);
  pc_key_map[PC_Q].half[0] = {&input.matrix[2], 0xFE};
  pc_key_map[PC_Q].half[1] = {&input.kjoy, 0xEF};  // Q also fires
  down(PC_A);
  down(PC_LSHIFT);
  down(PC_Q);
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[0], 0xFE);
  EXPECT_EQ(input.matrix[1], 0xFE);
  EXPECT_EQ(input.matrix[2], 0xFE);
  for (int r = 3; r < 16; r++) EXPECT_EQ(input.matrix[r], 0xFF);
  EXPECT_EQ(input.kjoy, 0x10);  // active high once built
  up(PC_A);
  up(PC_LSHIFT);
  up(PC_Q);
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[1], 0xFF);
  EXPECT_EQ(input.kjoy, 0x00);
}

TEST_F(KeyMatrix, AltLockMasksTheHostKeys) {
  map(PC_A, 1, 0);
  down(PC_A);
  down(PC_LALT);
  config.alt_lock = 1;
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[1], 0xFF);
  config.alt_lock = 0;
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[1], 0xFE);
}

TEST_F(KeyMatrix, GhostingReachesAFixedPoint) {
  // Keys: row 5 columns 0 and 1, row 6 columns 1 and 2, row 0 column 2. Rows
  // 0 and 6 share column 2, rows 5 and 6 column 1: all three rows end up
  // with columns 0-2, which takes a second sweep for row 0.
  const unsigned keys[][2] = {{5, 0}, {5, 1}, {6, 1}, {6, 2}, {0, 2}};
  unsigned pc = 0x10;
  for (const auto &k : keys) {
    map(pc, k[0], k[1]);
    down(pc++);
  }
  config.matrix = 1;
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[0], 0xF8);
  EXPECT_EQ(input.matrix[5], 0xF8);
  EXPECT_EQ(input.matrix[6], 0xF8);
  EXPECT_EQ(input.matrix[1], 0xFF);
  // The picture of the keyboard shows the keys really held.
  EXPECT_EQ(input.prev_matrix[0], 0xFB);
  EXPECT_EQ(input.prev_matrix[5], 0xFC);
}

TEST_F(KeyMatrix, ClassicGhostKey) {
  map(PC_A, 1, 0);
  map(PC_Q, 2, 0);
  map(PC_S, 1, 1);
  down(PC_A);
  down(PC_Q);
  down(PC_S);
  config.matrix = 1;
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[2], 0xFC);  // W reads as pressed
  config.matrix = 0;
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[2], 0xFE);
}

TEST_F(KeyMatrix, StickyKeysToggleWithDebounce) {
  map(PC_A, 1, 0);
  input.typer_state = TYPER_STICKY;
  down(PC_A);
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[1], 0xFE);
  EXPECT_EQ(input.sticky_debounce, 10);
  for (int f = 0; f < 10; f++) {  // held: the host key is ignored for 10 frames
    build_key_matrix(input);
    EXPECT_EQ(input.matrix[1], 0xFE);
  }
  up(PC_A);
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[1], 0xFE);  // stays down after release
  down(PC_A);
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[1], 0xFF);  // a second press releases it
}

TEST_F(KeyMatrix, AutofireFlipsEveryFireRateFrames) {
  ZxKeyEntry fire{"KFIRE", &input.kjoy, 0xEF};
  ZxKeyLayout layout{"test", &fire, 1};
  config.zx_layout = &layout;
  config.fire_key = 0;
  config.autofire_on = 1;
  config.fire_rate = 2;
  input.autofire_count = 1;
  std::string phases;
  for (int f = 0; f < 8; f++) {
    build_key_matrix(input);
    phases += (input.kjoy & 0x10) ? 'F' : '.';
  }
  EXPECT_EQ(phases, "FF..FF..");
  config.zx_layout = nullptr;
}

TEST_F(KeyMatrix, PcModeTakesTheFirstKeyAndItsShiftedCode) {
  map(PC_A, 1, 0);
  config.keyb_pc_mode = 1;
  down(PC_6);
  down(PC_A);
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[4], 0xEF);  // 6
  EXPECT_EQ(input.matrix[1], 0xFF);  // no other key is mapped
  down(PC_LSHIFT);
  build_key_matrix(input);  // Shift + 6 = '^' = Symbol Shift + H
  EXPECT_EQ(input.matrix[7], 0xFD);
  EXPECT_EQ(input.matrix[6], 0xEF);
  EXPECT_EQ(input.matrix[4], 0xFF);
  up(PC_6);
  up(PC_LSHIFT);
  build_key_matrix(input);  // no PC-mode key down: the map applies
  EXPECT_EQ(input.matrix[1], 0xFE);
}

TEST_F(KeyMatrix, JoystickFromTheMouse) {
  input.joymouse_bits = 0x03;
  config.joy_mouse = 1;
  build_key_matrix(input);
  EXPECT_EQ(input.kjoy, 0x03);
  config.joy_mouse = 0;
  build_key_matrix(input);
  EXPECT_EQ(input.kjoy, 0x00);
}

// ---------------------------------------------------------------------------
// Text typer.

class Typer : public KeyMatrix {
 protected:
  // One character per frame: '.' nothing, 'C' Caps Shift only, 'S' Symbol
  // Shift only, otherwise the key's legend (lower case; upper case = with
  // Caps Shift; '\n' Enter). '?' anything else.
  static char frame_picture() {
    char key = 0;
    bool caps = false, sym = false;
    for (unsigned row = 0; row < 8; row++)
      for (unsigned col = 0; col < 5; col++) {
        if (input.matrix[row] & (1u << col)) continue;
        const char legend = zx_rows[row][col];
        if (legend == '^') caps = true;
        else if (legend == '#') sym = true;
        else if (key) return '?';
        else key = legend;
      }
    if (!key) return caps ? (sym ? 'X' : 'C') : sym ? 'S' : '.';
    if (sym) return '?';
    if (key >= 'A' && key <= 'Z') return caps ? key : char(key + 32);
    return caps ? '?' : key;
  }
  static std::string run(int frames) {
    std::string s;
    for (int f = 0; f < frames; f++) {
      build_key_matrix(input);
      s += frame_picture();
    }
    return s;
  }
  void SetUp() override {
    KeyMatrix::SetUp();
    config.hold_delay = 2;
    config.release_delay = 3;
    config.newline_delay = 5;
    russian_mode = 0;
  }
};

TEST_F(Typer, HoldAndReleaseTimes) {
  paste_text_utf8(input, "Aa");
  // The first frames count the paste's start delay and take the character.
  EXPECT_EQ(run(17), "..AAA....aaa.....");
  EXPECT_EQ(input.typer_state, TYPER_NORMAL);
  EXPECT_EQ(input.paste_buffer, nullptr);
}

TEST_F(Typer, CrLfIsOneEnterWithTheNewlineDelay) {
  paste_text_utf8(input, "\r\nb");
  EXPECT_EQ(run(17), "..\n\n\n.........bbb");
}

TEST_F(Typer, HostNewlineBecomesEnter) {
  paste_text_utf8(input, "\nb");
  EXPECT_EQ(run(17), "..\n\n\n.........bbb");
}

TEST_F(Typer, RussianLetterCostsThreeStrokes) {
  paste_text_utf8(input, "Д");  // Cyrillic capital De: D in Russian mode
  // Layout switch (Caps Shift + 1 shows as '?'), the letter with Caps Shift, switch back.
  const std::string frames = run(2 + 3 * 7);
  EXPECT_EQ(frames, "..???....DDD....???....");
  EXPECT_EQ(russian_mode, 0);
}

TEST_F(Typer, YoIsTypedAsLatinE) {
  paste_text_utf8(input, "Ё");
  EXPECT_EQ(run(5), "..EEE");
}

TEST_F(Typer, UntypableCharactersOnlyWait) {
  paste_text_utf8(input, "\tb");
  // The tab types nothing but still takes its hold time of frames.
  EXPECT_EQ(run(9), ".....bbb.");
}

TEST_F(Typer, Utf8IsConvertedToTheTypersCodePage) {
  paste_text_utf8(input, "10 REM \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC\xD0\x81\xD1\x91\n");
  const std::string expected = "10 REM \xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8\r";
  ASSERT_NE(input.paste_buffer, nullptr);
  EXPECT_EQ(std::string(input.paste_buffer), expected);  // the euro sign has no place
  EXPECT_EQ(input.paste_size, expected.size() + 1);
  clear_paste_text(input);
}

TEST_F(Typer, BrokenUtf8IsSkipped) {
  paste_text_utf8(input,
                  "a\xC0\xFF"
                  "b\xD0");
  EXPECT_EQ(std::string(input.paste_buffer), "ab");
  clear_paste_text(input);
}

// ---------------------------------------------------------------------------
// Mice.

TEST(Mice, AyMouseCountsFromTheStrobe) {
  reset_port_machine(MODEL_PENTAGON);
  cpu.frame_t = 1000;
  input.prev_kempston_x = 31;
  input.kempston_x = 47;  // moved 16 this frame
  input.mouse_buttons = 0x0E;
  input.ay_strobe = 0x40;
  cpu.t = 0;
  strobe_ay_mouse(0x00);  // X axis, base 8 from t = 0
  cpu.t = 500;
  EXPECT_EQ(read_ay_mouse(), ((8 + 8) & 0x0F) | 0xC0 | 0xE0);
  input.prev_kempston_y = 85;
  input.kempston_y = 69;  // moved -16
  strobe_ay_mouse(0x40);
  cpu.t = 750;  // 750 * 16 / 1000 - 0 = 12, negative direction
  EXPECT_EQ(read_ay_mouse(), ((8 - 12) & 0x0F) | 0xC0 | 0xE0);
}

TEST(Mice, KempstonInterpolationDoesNotOverflow) {
  reset_port_machine(MODEL_PENTAGON);
  cpu.frame_t = 71680;
  input.prev_kempston_x = -1000000;
  input.kempston_x = 1000000;
  cpu.t = 71680 / 2;
  EXPECT_EQ(read_kempston_x(), 0);
  cpu.t = 71680;
  EXPECT_EQ(read_kempston_x(), uint8_t(1000000));
}

// ---------------------------------------------------------------------------
// ATM PS/2 keyboard controller.

AtmClockTime fixed_clock() { return {58, 59, 23, 31, 12, 2026}; }

class AtmKeyboardController : public testing::Test {
 protected:
  void SetUp() override {
    reset_port_machine(MODEL_ATM710);
    std::memset(pc_key_state, 0, sizeof pc_key_state);
    atm_keyboard_clock = fixed_clock;
  }
  void TearDown() override { atm_keyboard_clock = saved_clock; }
  static uint8_t command(uint8_t cmd) {
    EXPECT_EQ(read_atm_keyboard(0x55, 0xFF), 0xAA);
    return read_atm_keyboard(cmd, 0xFF);
  }
  AtmClockTime (*saved_clock)() = atm_keyboard_clock;
};

TEST_F(AtmKeyboardController, VersionAndTimeCommands) {
  struct Case {
    uint8_t command, answer;
  };
  const Case cases[] = {
      {0x01, 6},    {0x41, 0},  {0x81, 1},  {0xC1, 0},   // version bytes
      {0x10, 58},   {0x50, 59}, {0x90, 23}, {0xD0, 31},  // seconds .. day
      {0x12, 31},   {0x52, 12}, {0x92, 26}, {0xD2, 20},  // day .. century
      {0x3F, 0xFF},                                      // unknown
  };
  for (const Case &c : cases) EXPECT_EQ(command(c.command), c.answer) << std::hex << int(c.command);
  EXPECT_EQ(input.atm_kbd.proto_state, 0);
}

TEST_F(AtmKeyboardController, IdleReadsByMode) {
  input.atm_kbd.kbd_matrix[1] = 0xFE;
  input.atm_kbd.kbd_matrix[7] = 0xF7;
  EXPECT_EQ(read_atm_keyboard(0xFD, 0xBF), 0xBE);  // mode 0: the controller's matrix
  EXPECT_EQ(read_atm_keyboard(0x7F, 0xFF), 0xF7);

  EXPECT_EQ(command(0x08), 8);  // set mode: the next byte is the mode
  EXPECT_EQ(read_atm_keyboard(0x01, 0xFF), 0xFF);
  EXPECT_EQ(input.atm_kbd.mode, 1);
  input.atm_kbd.char_code = 'Q';
  EXPECT_EQ(read_atm_keyboard(0x00, 0xFF), 'Q');  // mode 1: the character, once
  EXPECT_EQ(read_atm_keyboard(0x00, 0xFF), 0);

  command(0x08);
  read_atm_keyboard(0x02, 0xFF);
  input.atm_kbd.kbd_flags = 0x11;
  input.atm_kbd.rshift = 1;
  input.atm_kbd.char_flags = 0x40;
  input.atm_kbd.char_code = 'Z';
  EXPECT_EQ(read_atm_keyboard(0x40, 0xFF), 0x11);
  EXPECT_EQ(read_atm_keyboard(0xBF, 0xFF), 1);
  EXPECT_EQ(read_atm_keyboard(0xC0, 0xFF), 0x40);
  EXPECT_EQ(read_atm_keyboard(0x3F, 0xFF), 'Z');
  EXPECT_EQ(input.atm_kbd.char_code, 0);

  command(0x08);
  read_atm_keyboard(0x03, 0xFF);
  input.atm_kbd.last_code = 0x9E;
  EXPECT_EQ(read_atm_keyboard(0x00, 0xFF), 0x9E);
  EXPECT_EQ(read_atm_keyboard(0x00, 0xFF), 0);
}

TEST_F(AtmKeyboardController, FlagAndMatrixCommands) {
  input.atm_kbd.rshift = 1;
  EXPECT_EQ(command(0x09), 1);
  command(0x0A);
  EXPECT_EQ(input.atm_kbd.kbd_flags & 0x80, 0x80);
  command(0x0B);
  EXPECT_EQ(input.atm_kbd.kbd_flags & 0x80, 0);
  input.atm_kbd.kbd_matrix[3] = 0x00;
  command(0x07);
  EXPECT_EQ(input.atm_kbd.kbd_matrix[3], 0xFF);
}

TEST_F(AtmKeyboardController, CommandsWithAnArgumentSwallowOneByte) {
  for (uint8_t cmd : {uint8_t(0x11), uint8_t(0x13)}) {
    EXPECT_EQ(command(cmd), 0xFF);
    EXPECT_EQ(read_atm_keyboard(0x55, 0xFF), 0xFF);  // the argument, even if it is 55
    EXPECT_EQ(read_atm_keyboard(0x55, 0xFF), 0xAA);  // idle again: a new command starts
    read_atm_keyboard(0x3F, 0xFF);
  }
}

TEST_F(AtmKeyboardController, ResetCommandResetsTheMachine) {
  cpu.pc.w = 0x1234;
  cpu.im = 2;
  cpu.iff1 = 1;
  comp.latch_7ffd = 0x10;
  comp.latch_77 = 0x23;
  comp.atm_77_addr = 0x4300;
  cpu.atm_int_enable = 1;
  input.atm_kbd.mode = 3;
  command(0x0D);
  EXPECT_EQ(cpu.pc.w, 0);
  EXPECT_EQ(cpu.im, 0);
  EXPECT_EQ(cpu.iff1, 0);
  EXPECT_EQ(comp.latch_7ffd, 0);
  EXPECT_EQ(comp.latch_77, 0);
  EXPECT_EQ(comp.atm_77_addr, 0u);
  EXPECT_EQ(cpu.atm_int_enable, 0);
  EXPECT_EQ(input.atm_kbd.mode, 0);
  EXPECT_EQ(bank_read[0], rom_page(temp.rom_mask));  // page registers off
}

TEST_F(AtmKeyboardController, HostKeysThroughTheXtTranslation) {
  translate_xt_scancode(30, 1);  // A
  EXPECT_EQ(input.atm_kbd.kbd_matrix[1], 0xFE);
  EXPECT_EQ(input.atm_kbd.last_code, 30);
  EXPECT_EQ(input.atm_kbd.char_code, 'A');
  translate_xt_scancode(30, 0);
  EXPECT_EQ(input.atm_kbd.kbd_matrix[1], 0xFF);
  EXPECT_EQ(input.atm_kbd.last_code, 0x9E);

  pc_key_state[0x36] = 0x80;  // right Shift held, Caps Lock on
  pc_key_state[0x3A] = 0x01;
  translate_xt_scancode(0x36, 1);
  EXPECT_EQ(input.atm_kbd.kbd_flags, 0x11);
  EXPECT_EQ(input.atm_kbd.rshift, 1);
  EXPECT_EQ(input.atm_kbd.char_flags, 0x03);
  EXPECT_EQ(input.atm_kbd.prev_char, 'A');

  translate_xt_scancode(58, 1);  // Caps Lock: flags 4 leave the character flags
  EXPECT_EQ(input.atm_kbd.char_flags, 0x03);

  struct Key {
    unsigned scan;
    uint8_t character;
  };
  const Key keys[] = {
      {71, 0xB7},                              // keypad 7
      {0x100 | 71, 0x76},                      // Home
      {0x100 | 53, 0xAF},                      // keypad /
      {53, '/'},          {0x100 | 28, 0x00},  // keypad Enter
  };
  for (const Key &k : keys) {
    translate_xt_scancode(k.scan, 1);
    EXPECT_EQ(input.atm_kbd.char_code, k.character) << std::hex << k.scan;
  }
  translate_xt_scancode(86, 1);  // flags 0x30 release the whole matrix
  input.atm_kbd.kbd_matrix[2] = 0;
  translate_xt_scancode(86, 1);
  EXPECT_EQ(input.atm_kbd.kbd_matrix[2], 0xFF);
}

TEST_F(AtmKeyboardController, MatrixLeftAloneOutsideMode0) {
  input.atm_kbd.mode = 1;
  translate_xt_scancode(30, 1);
  EXPECT_EQ(input.atm_kbd.kbd_matrix[1], 0xFF);
  EXPECT_EQ(input.atm_kbd.char_code, 'A');
}

}  // namespace
