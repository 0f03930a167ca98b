// The Z80 instruction table and its name tables. Order matters: the first
// matching row wins, so the exact rows come before the groups that also
// cover their bytes ("in (c)" before IN r,(C), HALT before LD r,r', NOP and
// EX AF,AF' before the relative jumps, the catch-all ED row last of the ED
// rows).
#include "debugger/z80_templates.h"

namespace {

// The operand codes as string pieces, so a row's text reads as it prints.
#define NN "\x09"
#define N "\x0A"
#define E "\x1B"
// Keep each code in a literal of its own. A hex escape takes in all the hex digits after it, so
// "\x89a" would be read as one oversized escape, while LD "a,(bc)" is joined only after the
// escapes have been converted.
#define LD "\x89"
#define RP "\x8A"
#define R53 "\x8B"
#define CB "\x8C"
#define JR "\x8D"
// Stands for HL where an index prefix can turn it into IX or IY. Rows that spell "hl" out, such as
// "ex de,hl" and "sbc hl,", keep HL under any prefix.
#define HL "\x8E"
#define R20 "\x8F"
#define ALU "\x90"
#define CC "\x91"
// Separate from RP because register pair code 3 means AF in push and pop but SP elsewhere: 0xF5 is
// "push af", 0x33 is "inc sp".
#define PP "\x92"
#define DST "\x9D"
#define SRC "\x9E"

// Ties the string pieces to the TPL_ constants, so that changing one side alone stops the build.
// The cast matters where char is signed: there "\x89"[0] is -119 and would not equal 0x89.
static_assert(uint8_t(NN[0]) == TPL_NN && uint8_t(N[0]) == TPL_N && uint8_t(E[0]) == TPL_REL);
static_assert(uint8_t(LD[0]) == TPL_LD && uint8_t(RP[0]) == TPL_RP && uint8_t(R53[0]) == TPL_R53);
static_assert(uint8_t(CB[0]) == TPL_CB && uint8_t(JR[0]) == TPL_JR && uint8_t(HL[0]) == TPL_HL);
static_assert(uint8_t(R20[0]) == TPL_R20 && uint8_t(ALU[0]) == TPL_ALU && uint8_t(CC[0]) == TPL_CC);
static_assert(uint8_t(PP[0]) == TPL_PP && uint8_t(DST[0]) == TPL_DST && uint8_t(SRC[0]) == TPL_SRC);

}  // namespace

// A row holds the number of opcode bytes, their values, their masks and the text; it matches when
// each byte ANDed with its mask equals the value. For ED 78, 0x78 & 0xC7 is 0x40, which selects
// the "in" row, and bits 5-3 give 7, register a. Mask 0xDF makes ED 46 and ED 66 both "im 0", and
// mask 0x00 lets "nop*" take any ED opcode left over. The extra row of length 0 marks the end and
// must stay last.
const InstructionTemplate instruction_templates[INSTRUCTION_TEMPLATE_COUNT + 1] = {
    {2, {0xED, 0x70}, {0xFF, 0xFF}, "in (c)"},
    {2, {0xED, 0x71}, {0xFF, 0xFF}, "out (c),0"},
    {2, {0xED, 0x40}, {0xFF, 0xC7}, "in " R53 ",(c)"},
    {2, {0xED, 0x41}, {0xFF, 0xC7}, "out (c)," R53},
    {1, {0xCB}, {0xFF}, CB},
    {1, {0x00}, {0xFF}, "nop"},
    {1, {0x08}, {0xFF}, "ex af,af'"},
    {1, {0x02}, {0xFF}, LD "(bc),a"},
    {1, {0x12}, {0xFF}, LD "(de),a"},
    {1, {0x0A}, {0xFF}, LD "a,(bc)"},
    {1, {0x1A}, {0xFF}, LD "a,(de)"},
    {1, {0x03}, {0xCF}, "inc " RP},
    {1, {0x0B}, {0xCF}, "dec " RP},
    {1, {0x04}, {0xC7}, "inc " R53},
    {1, {0x05}, {0xC7}, "dec " R53},
    {1, {0x07}, {0xFF}, "rlca"},
    {1, {0x17}, {0xFF}, "rla"},
    {1, {0x27}, {0xFF}, "daa"},
    {1, {0x37}, {0xFF}, "scf"},
    {1, {0x0F}, {0xFF}, "rrca"},
    {1, {0x1F}, {0xFF}, "rra"},
    {1, {0x2F}, {0xFF}, "cpl"},
    {1, {0x3F}, {0xFF}, "ccf"},
    {1, {0x00}, {0xC7}, JR E},
    {1, {0x09}, {0xCF}, "add " HL "," RP},
    {1, {0x32}, {0xFF}, LD "(" NN "),a"},
    {1, {0x3A}, {0xFF}, LD "a,(" NN ")"},
    {1, {0x22}, {0xFF}, LD "(" NN ")," HL},
    {1, {0x2A}, {0xFF}, LD HL ",(" NN ")"},
    {1, {0x76}, {0xFF}, "halt"},
    {1, {0x40}, {0xC0}, LD DST "," SRC},
    {1, {0x80}, {0xC0}, ALU R20},
    {1, {0xC0}, {0xC7}, "ret " CC},
    {1, {0xC2}, {0xC7}, "jp " CC "," NN},
    {1, {0xC4}, {0xC7}, "call " CC "," NN},
    {1, {0xC6}, {0xC7}, ALU N},
    {1, {0xC1}, {0xCF}, "pop " PP},
    {1, {0xC5}, {0xCF}, "push " PP},
    {1, {0xC3}, {0xFF}, "jp " NN},
    {1, {0xD3}, {0xFF}, "out (" N "),a"},
    {1, {0xE3}, {0xFF}, "ex (sp)," HL},
    {1, {0xF3}, {0xFF}, "di"},
    {1, {0xC9}, {0xFF}, "ret"},
    {1, {0xD9}, {0xFF}, "exx"},
    {1, {0xE9}, {0xFF}, "jp (" HL ")"},
    {1, {0xF9}, {0xFF}, LD "sp," HL},
    {1, {0xDB}, {0xFF}, "in a,(" N ")"},
    {1, {0xEB}, {0xFF}, "ex de,hl"},
    {1, {0xFB}, {0xFF}, "ei"},
    {1, {0xCD}, {0xFF}, "call " NN},
    {1, {0xC7}, {0xFF}, "rst 0"},
    {1, {0xCF}, {0xFF}, "rst 8"},
    {1, {0xD7}, {0xFF}, "rst 10"},
    {1, {0xDF}, {0xFF}, "rst 18"},
    {1, {0xE7}, {0xFF}, "rst 20"},
    {1, {0xEF}, {0xFF}, "rst 28"},
    {1, {0xF7}, {0xFF}, "rst 30"},
    {1, {0xFF}, {0xFF}, "rst 38"},
    {2, {0xED, 0x42}, {0xFF, 0xCF}, "sbc hl," RP},
    {2, {0xED, 0x4A}, {0xFF, 0xCF}, "adc hl," RP},
    {2, {0xED, 0x43}, {0xFF, 0xCF}, LD "(" NN ")," RP},
    {2, {0xED, 0x4B}, {0xFF, 0xCF}, LD RP ",(" NN ")"},
    {2, {0xED, 0x44}, {0xFF, 0xC7}, "neg"},
    {2, {0xED, 0x45}, {0xFF, 0xCF}, "retn"},
    {2, {0xED, 0x4D}, {0xFF, 0xCF}, "reti"},
    {2, {0xED, 0x46}, {0xFF, 0xDF}, "im 0"},
    {2, {0xED, 0x56}, {0xFF, 0xDF}, "im 1"},
    {2, {0xED, 0x5E}, {0xFF, 0xDF}, "im 2"},
    {2, {0xED, 0x4E}, {0xFF, 0xDF}, "im 0/1"},
    {2, {0xED, 0x47}, {0xFF, 0xFF}, LD "i,a"},
    {2, {0xED, 0x57}, {0xFF, 0xFF}, LD "a,i"},
    {2, {0xED, 0x67}, {0xFF, 0xFF}, "rrd"},
    {2, {0xED, 0x4F}, {0xFF, 0xFF}, LD "r,a"},
    {2, {0xED, 0x5F}, {0xFF, 0xFF}, LD "a,r"},
    {2, {0xED, 0x6F}, {0xFF, 0xFF}, "rld"},
    {2, {0xED, 0xA0}, {0xFF, 0xFF}, "ldi"},
    {2, {0xED, 0xA1}, {0xFF, 0xFF}, "cpi"},
    {2, {0xED, 0xA2}, {0xFF, 0xFF}, "ini"},
    {2, {0xED, 0xA3}, {0xFF, 0xFF}, "outi"},
    {2, {0xED, 0xA8}, {0xFF, 0xFF}, "ldd"},
    {2, {0xED, 0xA9}, {0xFF, 0xFF}, "cpd"},
    {2, {0xED, 0xAA}, {0xFF, 0xFF}, "ind"},
    {2, {0xED, 0xAB}, {0xFF, 0xFF}, "outd"},
    {2, {0xED, 0xB0}, {0xFF, 0xFF}, "ldir"},
    {2, {0xED, 0xB1}, {0xFF, 0xFF}, "cpir"},
    {2, {0xED, 0xB2}, {0xFF, 0xFF}, "inir"},
    {2, {0xED, 0xB3}, {0xFF, 0xFF}, "otir"},
    {2, {0xED, 0xB8}, {0xFF, 0xFF}, "lddr"},
    {2, {0xED, 0xB9}, {0xFF, 0xFF}, "cpdr"},
    {2, {0xED, 0xBA}, {0xFF, 0xFF}, "indr"},
    {2, {0xED, 0xBB}, {0xFF, 0xFF}, "otdr"},
    {2, {0xED, 0x00}, {0xFF, 0x00}, "nop*"},
    {1, {0x01}, {0xCF}, LD RP "," NN},
    {1, {0x06}, {0xC7}, LD R53 "," N},
    {0, {}, {}, ""},
};

// Indexed by bits 5-3 of the opcode: 0x90 gives 2, "sub ". The names carry their own space or
// comma, because the operand follows them directly in the ALU rows.
const char *const alu_names[8] = {"add a,", "adc a,", "sub ", "sbc a,", "and ", "xor ", "or ", "cp "};

// Indexed by the upper five bits of the byte after CB, while its low three bits choose the
// register: 0x46 >> 3 is 8, "bit 0,", and register code 6 is (hl).
const char *const cb_names[32] = {
    "rlc ",   "rrc ",   "rl ",    "rr ",    "sla ",   "sra ",   "sli ",   "srl ",   "bit 0,", "bit 1,", "bit 2,",
    "bit 3,", "bit 4,", "bit 5,", "bit 6,", "bit 7,", "res 0,", "res 1,", "res 2,", "res 3,", "res 4,", "res 5,",
    "res 6,", "res 7,", "set 0,", "set 1,", "set 2,", "set 3,", "set 4,", "set 5,", "set 6,", "set 7,",
};

// Indexed by bits 5-3: 0xDA gives 3, so it prints "jp c,". There is no separator in these names,
// since "ret " CC ends with the condition while the jp and call rows add their own comma.
const char *const cond_names[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};

// 00 and 08 have rows of their own; their slots are never printed.
const char *const jr_names[8] = {"xxxxxx", "xxxxxx", "djnz ", "jr ", "jr nz,", "jr z,", "jr nc,", "jr c,"};

// The first index is the prefix in force, none, IX or IY, and the second the Z80's three-bit
// register code. The order is fixed by the opcodes: 0x78 has target 7 and source 0, hence "ld
// a,b". Code 6 is the memory operand, not a register.
const char *const reg8_names[3][8] = {
    {"b", "c", "d", "e", "h", "l", "(hl)", "a"},
    {"b", "c", "d", "e", "xh", "xl", "(1x)", "a"},
    {"b", "c", "d", "e", "yh", "yl", "(1y)", "a"},
};

// Same first index as reg8_names; the second is bits 5-4 of the opcode. Only slot 2 differs
// between the rows, so 0x29 prints "add hl,hl" plain and "add ix,ix" in the IX row.
const char *const reg16_names[3][4] = {
    {"bc", "de", "hl", "sp"},
    {"bc", "de", "ix", "sp"},
    {"bc", "de", "iy", "sp"},
};
