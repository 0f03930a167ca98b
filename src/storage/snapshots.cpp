// Snapshot loaders and the SNA writer. Every loader validates its file
// first and only then resets the machine and copies the state in.
#include "storage/snapshots.h"

#include <cstring>

#include "config/settings.h"
#include "host/console.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "storage/file_types.h"

namespace {

// Turns the file held in snbuf, snapsize bytes long, into machine state, and machine state back
// into an SNA file. A loader checks the sizes, resets the machine, fills registers, latches and
// RAM pages, and ends with finish_paging so that the memory windows follow the new latches. The
// reset has to come before the copying, or it could undo what was loaded. A refused file returns
// false before the reset. save_sna builds its output in the same snbuf, so a file loaded there is
// overwritten.
constexpr uint32_t SNA48_SIZE = 49179;
// The 48K form is 27 header bytes and three 16K pages, 27 + 49152 = 49179. The 128K form adds four
// bytes: PC, the 7FFD latch and the DOS ROM flag.
constexpr uint32_t SNA128_HEAD = 49183;

uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
void put16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Bit 7 of R is kept apart in r_hi, because the Z80 counts in the low seven bits and leaves bit 7
// alone. save_sna joins the two again.
void set_r(uint8_t r) {
  cpu.ir.l = r;
  cpu.r_hi = r & 0x80;
}

// Has to run after the latches or the model change; until then the windows still show the earlier
// paging.
void finish_paging() {
  if (config.model == MODEL_IGROSOFT) set_banks_igrosoft();
  else set_banks();
}

// Registers and border shared by both SNA forms.
void load_sna_header(const uint8_t *h) {
  cpu.ir.h = h[0];
  cpu.hl_alt.w = u16(h + 1);
  cpu.de_alt.w = u16(h + 3);
  cpu.bc_alt.w = u16(h + 5);
  cpu.af_alt.w = u16(h + 7);
  cpu.hl.w = u16(h + 9);
  cpu.de.w = u16(h + 11);
  cpu.bc.w = u16(h + 13);
  cpu.iy.w = u16(h + 15);
  cpu.ix.w = u16(h + 17);
  cpu.iff1 = h[19] ? 1 : 0;
  set_r(h[20]);
  cpu.af.w = u16(h + 21);
  cpu.sp.w = u16(h + 23);
  cpu.im = h[25];
  comp.latch_fe = h[26];
  comp.border_attr = h[26] & 7;
}

// Returns false so that a loader can return its result directly. Call it before reset_machine, or
// the message would be untrue.
bool refuse(const char *what) {
  print_errorf("%s: the snapshot is refused, the machine is unchanged", what);
  return false;
}

// A checked walk over the memory blocks of a version 2/3 Z80 file.
struct Z80Block {
  uint32_t data;    // offset of the data in snbuf
  uint32_t length;  // bytes of data in the file
  bool raw;         // 16,384 plain bytes
  uint8_t page;
};

// Destination of a Z80 block page, or null when the page is invalid.
uint8_t *z80_page_target(unsigned page, bool is128) {
  // Page numbers are those of the Z80 format. In 128K mode 3 to 10 are RAM pages 0 to 7; in 48K
  // mode 8, 4 and 5 are the RAM at 0x4000, 0x8000 and 0xC000.
  if (page == 0) return rom_sos;
  if (is128) {
    if (page == 1) return rom_dos;
    if (page == 2) return rom_128;
    if (page >= 3 && page <= 10) return ram_page(page - 3);
    return nullptr;
  }
  if (page == 4) return ram_page(2);
  if (page == 5) return ram_page(0);
  if (page == 8) return ram_page(5);
  return nullptr;
}

}  // namespace

// Expands runs of the form ED ED count value: ED ED 05 00 becomes five zero bytes. Other bytes are
// copied as they are, including an ED ED with fewer than four bytes left. Source that ends early
// leaves the rest of the area zero, and source beyond a full area is ignored.
void unpack_z80_block(uint8_t *dest, uint32_t dest_size, const uint8_t *src, uint32_t src_size) {
  std::memset(dest, 0, dest_size);
  uint32_t out = 0, in = 0;
  while (in < src_size && out < dest_size) {
    if (src_size - in >= 4 && src[in] == 0xED && src[in + 1] == 0xED) {
      uint32_t n = src[in + 2];
      const uint8_t b = src[in + 3];
      in += 4;
      if (n > dest_size - out) n = dest_size - out;  // a run never passes the area
      std::memset(dest + out, b, n);
      out += n;
    } else {
      dest[out++] = src[in++];
    }
  }
}

bool load_sna48() {
  if (snapsize != SNA48_SIZE) return refuse("SNA (48K)");
  reset_machine(ROM_MODE_SOS);
  load_sna_header(snbuf);
  // Selects RAM page 0 at 0xC000 and the 48K ROM, and sets the bit that locks paging.
  comp.latch_7ffd = 0x30;
  comp.latch_eff7 |= 0x04;
  std::memcpy(ram_page(5), snbuf + 27, PAGE_SIZE);
  std::memcpy(ram_page(2), snbuf + 27 + PAGE_SIZE, PAGE_SIZE);
  std::memcpy(ram_page(0), snbuf + 27 + 2 * PAGE_SIZE, PAGE_SIZE);
  finish_paging();
  // PC is popped through the windows just set: page 0 at 0xC000, 48K ROM below.
  const uint16_t sp = cpu.sp.w;
  // The 48K form has no field for PC; it lies on the stack. The casts let the address wrap, so
  // with SP at 0xFFFF the high byte comes from 0x0000.
  cpu.pc.w = uint16_t(*cpu.get_mem_ptr(sp) | *cpu.get_mem_ptr(uint16_t(sp + 1)) << 8);
  cpu.sp.w = uint16_t(sp + 2);
  finish_paging();
  return true;
}

bool load_sna128() {
  // The two sizes are the 49183-byte head followed by five or six further pages of 16K.
  if (snapsize != 131103 && snapsize != 147487) return refuse("SNA (128K)");
  const uint8_t port_7ffd = snbuf[49181];
  const unsigned top = port_7ffd & 7;
  config.model = MODEL_PENTAGON;
  config.ram_size = 128;
  // For 128K this gives 127 / 16 = 7, the mask for eight pages.
  temp.ram_mask = uint8_t((config.ram_size - 1) / 16);
  reset_machine(snbuf[49182] ? ROM_MODE_DOS : ROM_MODE_SOS);
  load_sna_header(snbuf);
  cpu.pc.w = u16(snbuf + 49179);
  comp.latch_7ffd = port_7ffd;
  std::memcpy(ram_page(5), snbuf + 27, PAGE_SIZE);
  std::memcpy(ram_page(2), snbuf + 27 + PAGE_SIZE, PAGE_SIZE);
  // The third page in the file is the one paged in at 0xC000. If that is page 2 or 5 it is in the
  // file twice, and the loop below then goes through six pages instead of five.
  std::memcpy(ram_page(top), snbuf + 27 + 2 * PAGE_SIZE, PAGE_SIZE);
  uint32_t at = SNA128_HEAD;
  for (unsigned page : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (page == top) continue;
    // A short file whose 7FFD names page 2 or 5 holds one page less than it
    // names; the missing page is cleared rather than filled with stale bytes.
    if (at + PAGE_SIZE <= snapsize) std::memcpy(ram_page(page), snbuf + at, PAGE_SIZE);
    else std::memset(ram_page(page), 0, PAGE_SIZE);
    at += PAGE_SIZE;
  }
  finish_paging();
  return true;
}

bool load_z80() {
  const uint8_t *h = snbuf;
  if (snapsize < 30) return refuse("Z80: the header is cut short");
  // A PC of zero in the basic header marks the later versions, which keep the real PC in the
  // extended header.
  const bool v1 = u16(h + 6) != 0;
  bool is128 = false;
  uint32_t first_block = 0;
  if (v1) {
    const uint8_t flags = h[12] == 255 ? 1 : h[12];
    // Bit 5 marks packed memory. Its unpacked size is not known here, so just the plain form is
    // checked, which needs 30 + 49152 bytes.
    if (!(flags & 0x20) && snapsize < 30 + 3 * PAGE_SIZE) return refuse("Z80: the memory is cut short");
  } else {
    if (snapsize < 32) return refuse("Z80: the header is cut short");
    const uint32_t extra = u16(h + 30);
    // Four bytes are the least that hold the PC, the hardware mode and the 7FFD value read further
    // down.
    if (extra < 4 || 32 + extra > snapsize) return refuse("Z80: the extended header is cut short");
    is128 = h[34] >= 3;
    first_block = 32 + extra;
    // Check every block before anything is changed.
    for (uint32_t at = first_block; at < snapsize;) {
      if (snapsize - at < 3) return refuse("Z80: a memory block header is cut short");
      const uint32_t len = u16(h + at);
      const unsigned page = h[at + 2];
      // The length 0xFFFF stands for 16384 plain bytes, not for 65535 packed ones.
      const uint32_t data = len == 0xFFFF ? PAGE_SIZE : len;
      if (page > 11 || !z80_page_target(page, is128)) {
        print_errorf("Z80: memory block for page %u is not valid for this machine", page);
        return refuse("Z80");
      }
      // Written as a subtraction from the bytes left; the check above ensures that at least the
      // three header bytes are there, so it cannot go below zero.
      if (data > snapsize - at - 3) return refuse("Z80: a memory block runs past the end of the file");
      at += 3 + data;
    }
  }

  const bool sos = !is128 || (!v1 && (h[35] & 0x10));
  reset_machine(sos ? ROM_MODE_SOS : ROM_MODE_128);
  const uint8_t flags = h[12] == 255 ? 1 : h[12];
  if (v1) {
    static uint8_t work[3 * PAGE_SIZE];
    if (flags & 0x20) unpack_z80_block(work, sizeof work, snbuf + 30, snapsize - 30);
    else std::memcpy(work, snbuf + 30, sizeof work);
    std::memcpy(ram_page(5), work, PAGE_SIZE);
    std::memcpy(ram_page(2), work + PAGE_SIZE, PAGE_SIZE);
    std::memcpy(ram_page(0), work + 2 * PAGE_SIZE, PAGE_SIZE);
  } else {
    // Clears the eight RAM pages in one sweep, which relies on them lying one after another in
    // memory. Pages without a block in the file stay zero.
    std::memset(ram_page(0), 0, 8 * PAGE_SIZE);
    for (uint32_t at = first_block; at < snapsize;) {
      const uint32_t len = u16(h + at);
      // Neither the page nor the length is tested again, since the first pass has refused files
      // with a bad one. Both passes must step through the blocks in the same way.
      uint8_t *dest = z80_page_target(h[at + 2], is128);
      if (len == 0xFFFF) {
        std::memcpy(dest, snbuf + at + 3, PAGE_SIZE);
        at += 3 + PAGE_SIZE;
      } else {
        unpack_z80_block(dest, PAGE_SIZE, snbuf + at + 3, len);
        at += 3 + len;
      }
    }
  }

  cpu.af.h = h[0];
  cpu.af.l = h[1];
  cpu.bc.w = u16(h + 2);
  cpu.hl.w = u16(h + 4);
  cpu.pc.w = v1 ? u16(h + 6) : u16(h + 32);
  cpu.sp.w = u16(h + 8);
  cpu.ir.h = h[10];
  // Bit 7 of R is stored in bit 0 of the flags: 0x25 with that bit set gives 0xA5.
  set_r(uint8_t((h[11] & 0x7F) | (flags & 1) << 7));
  cpu.de.w = u16(h + 13);
  cpu.bc_alt.w = u16(h + 15);
  cpu.de_alt.w = u16(h + 17);
  cpu.hl_alt.w = u16(h + 19);
  cpu.af_alt.h = h[21];
  cpu.af_alt.l = h[22];
  cpu.iy.w = u16(h + 23);
  cpu.ix.w = u16(h + 25);
  // Some writers store 0xFF for "on"; the CPU keeps its flip-flops as 0 or 1.
  cpu.iff1 = h[27] ? 1 : 0;
  cpu.iff2 = h[28] ? 1 : 0;
  cpu.im = h[29] & 3;
  // The border colour is in bits 1 to 3, so flags of 0x0E give colour 7.
  comp.latch_fe = comp.border_attr = (flags >> 1) & 7;
  comp.latch_7ffd = is128 ? h[35] : 0x30;
  // Offset 86 is the last byte of a 55-byte extended header (32 + 55 = 87); shorter ones do not
  // contain it.
  if (!v1 && u16(h + 30) == 55) comp.latch_1ffd = h[86];
  if (!is128) comp.latch_eff7 |= 0x04;
  finish_paging();
  return true;
}

bool load_sp() {
  // The file must be exactly the 38-byte header plus the length stored in it. The size test comes
  // first so that the length is read from a complete header.
  if (snapsize < 38 || u16(snbuf + 2) + 38u != snapsize) return refuse("SP");
  const uint8_t *h = snbuf;
  reset_machine(ROM_MODE_SOS);
  cpu.bc.w = u16(h + 6);
  cpu.de.w = u16(h + 8);
  cpu.hl.w = u16(h + 10);
  cpu.af.w = u16(h + 12);
  cpu.ix.w = u16(h + 14);
  cpu.iy.w = u16(h + 16);
  cpu.bc_alt.w = u16(h + 18);
  cpu.de_alt.w = u16(h + 20);
  cpu.hl_alt.w = u16(h + 22);
  cpu.af_alt.w = u16(h + 24);
  set_r(h[26]);
  cpu.ir.h = h[27];
  cpu.sp.w = u16(h + 28);
  cpu.pc.w = u16(h + 30);
  const uint16_t status = u16(h + 36);
  cpu.iff1 = status & 1;
  // Bit 1 chooses between interrupt modes 2 and 1; mode 0 cannot be expressed. A status of 7 means
  // both flip-flops on and mode 2.
  cpu.im = status & 2 ? 2 : 1;
  cpu.iff2 = (status >> 2) & 1;
  comp.latch_fe = h[34];
  comp.border_attr = h[34] & 7;
  comp.latch_7ffd = 0x30;
  comp.latch_eff7 |= 0x04;
  const uint32_t length = u16(h + 2), start = u16(h + 4);
  // The address wraps at 64K: a block of two bytes starting at 0xFFFF ends at 0x0000.
  for (uint32_t i = 0; i < length; ++i) *cpu.get_mem_ptr((start + i) & 0xFFFF) = h[38 + i];
  finish_paging();
  return true;
}

bool save_sna(std::FILE *file) {
  uint8_t *h = snbuf;
  h[0] = cpu.ir.h;
  put16(h + 1, cpu.hl_alt.w);
  put16(h + 3, cpu.de_alt.w);
  put16(h + 5, cpu.bc_alt.w);
  put16(h + 7, cpu.af_alt.w);
  put16(h + 9, cpu.hl.w);
  put16(h + 11, cpu.de.w);
  put16(h + 13, cpu.bc.w);
  put16(h + 15, cpu.iy.w);
  put16(h + 17, cpu.ix.w);
  h[19] = cpu.iff1 ? 0xFF : 0x00;
  h[20] = uint8_t((cpu.ir.l & 0x7F) + cpu.r_hi);
  put16(h + 21, cpu.af.w);
  put16(h + 23, cpu.sp.w);
  h[25] = cpu.im;
  h[26] = comp.latch_fe;
  comp.border_attr = comp.latch_fe & 7;
  // These four bytes lie just behind the three pages, so the page copies below leave them intact.
  // The 48K form stops before them.
  put16(h + 49179, cpu.pc.w);
  h[49181] = comp.latch_7ffd;
  h[49182] = comp.machine_flags & MF_DOS_ROM ? 1 : 0;

  // This is the exact latch value load_sna48 sets; any other value is saved in the 128K form.
  const bool form48 = comp.latch_7ffd == 0x30;
  if (form48) {
    // PC goes onto the machine's own stack, as a real interrupt would push
    // it; writes to a ROM window land in the trash page, not in the ROM.
    const uint16_t sp = uint16_t(cpu.sp.w - 2);
    put16(h + 23, sp);
    // The push must come before the pages are copied, or the saved RAM would lack the PC. cpu.sp
    // itself stays as it was, while the two bytes below the stack of the running machine do
    // change.
    bank_write[sp >> 14][sp & 0x3FFF] = uint8_t(cpu.pc.w);
    const uint16_t sp1 = uint16_t(sp + 1);
    bank_write[sp1 >> 14][sp1 & 0x3FFF] = uint8_t(cpu.pc.w >> 8);
  }
  const unsigned top = comp.latch_7ffd & 7;
  std::memcpy(h + 27, ram_page(5), PAGE_SIZE);
  std::memcpy(h + 27 + PAGE_SIZE, ram_page(2), PAGE_SIZE);
  std::memcpy(h + 27 + 2 * PAGE_SIZE, ram_page(top), PAGE_SIZE);
  if (form48) return std::fwrite(h, 1, SNA48_SIZE, file) == SNA48_SIZE;
  if (std::fwrite(h, 1, SNA128_HEAD, file) != SNA128_HEAD) return false;
  // Same page order as in load_sna128. With page 2 or 5 on top nothing is skipped and the file has
  // 147487 bytes, otherwise 131103.
  for (unsigned page : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (page == top) continue;
    if (std::fwrite(ram_page(page), 1, PAGE_SIZE, file) != PAGE_SIZE) return false;
  }
  return true;
}

// The save dialog writes snapshots through this hook.
#include "storage/disk_writers.h"
// The comma expression stores the function pointer during static initialisation; the bool exists
// to give that assignment a place to run.
static const bool sna_writer_hooked = (save_snapshot_file = save_sna, true);
