// The monitor's register panel: every register of the shown CPU, changed
// values in bright ink, a selected field moved with the cursor keys and
// edited in place (hex values, the interrupt mode, the flip-flops, single
// flag bits).
#pragma once

#include <cstdint>

inline constexpr unsigned REG_FIELD_COUNT = 26;

// Field kinds: 8- and 16-bit values, the interrupt mode, a flip-flop, and
// flag bit n of F as REG_KIND_FLAG + n.
enum : uint8_t { REG_KIND_FLIPFLOP = 1, REG_KIND_IM = 2, REG_KIND_BYTE = 8, REG_KIND_WORD = 16, REG_KIND_FLAG = 30 };

// The registers a field shows.
enum class RegId : uint8_t { A, F, BC, DE, HL, AF2, BC2, DE2, HL2, SP, PC, IX, IY, I, R, IM, IFF1, IFF2 };

struct RegField {
  RegId reg;
  uint8_t kind;
  uint8_t column, row;  // drawn at (column + 1, row + 1)
  uint8_t left, right, up, down;
};
extern const RegField reg_fields[REG_FIELD_COUNT];
extern uint32_t reg_field;  // the selected row

void draw_register_panel();
// Edits the selected field; a hex digit that started it is its first key.
void edit_reg_field();

// The "reg." actions.
void reg_left();
void reg_right();
void reg_up();
void reg_down();
void reg_edit();
void reg_code_jump();
void reg_data_jump();
// Selects a field and edits it; `forget_key` drops the key that ran the
// action first, so that a letter key (reg.a) does not type itself.
void select_reg_field(unsigned row, bool forget_key);
template <unsigned Row, bool ForgetKey>
void reg_select() {
  select_reg_field(Row, ForgetKey);
}
