// Snapshot loaders and the SNA writer on the booted Pentagon: field layout,
// page placement, the ED ED expansion, refused files that leave the machine
// untouched, and round trips through our own writer and an outside converter.
#include "storage/snapshots.h"

#include <gtest/gtest.h>

#include "machine/models.h"
#include "storage/file_loader.h"
#include "storage_fixture.h"

namespace {

using namespace storage_test;

// Distinctive register values so a field read from the wrong offset shows.
void set_registers() {
  cpu.af.w = 0x1234, cpu.bc.w = 0x2345, cpu.de.w = 0x3456, cpu.hl.w = 0x4567;
  cpu.ix.w = 0x5678, cpu.iy.w = 0x6789, cpu.af_alt.w = 0x789A, cpu.bc_alt.w = 0x89AB;
  cpu.de_alt.w = 0x9ABC, cpu.hl_alt.w = 0xABCD, cpu.sp.w = 0x8000, cpu.pc.w = 0x6000;
  // The Z80 counts R in its low seven bits and leaves bit 7 alone, so bit 7 has a field of its
  // own. Setting it in both ir.l and r_hi makes R read back as 0x85.
  cpu.ir.h = 0x3F, cpu.ir.l = 0x85, cpu.r_hi = 0x80;  // R = 0x85
  cpu.iff1 = cpu.iff2 = 1, cpu.im = 1;
  comp.latch_fe = 0x05;
}

// Marks pages 0 to 7 so that a page loaded into the wrong place shows. The high hex digit of a
// mark is the page and the low one is i % 13, which stays below 16: page 3 at offset 97 gets 48 +
// 6 = 54. Bytes between the marks keep what they held.
void fill_pages() {
  for (unsigned p = 0; p < 8; ++p)
    for (unsigned i = 0; i < PAGE_SIZE; i += 97) ram_page(p)[i] = uint8_t(p * 16 + i % 13);
}

class Snapshots : public MachineTest {};

TEST_F(Snapshots, Sna48TakesPcFromTheTopOfMemory) {
  // 27 header bytes and 48K of memory from 0x4000 up, so address A lies at 27 + A - 0x4000. The
  // format has no PC field: PC is the word that SP points at.
  Bytes f(49179, 0);
  f[0] = 0x3F;                    // I
  put16(f, 9, 0x1122);            // HL
  put16(f, 17, 0x3344);           // IX
  f[19] = 0x04;                   // interrupts on
  f[20] = 0x9A;                   // R with bit 7
  put16(f, 21, 0xA5C3);           // AF
  put16(f, 23, 0xFFFE);           // SP
  f[25] = 2;                      // IM 2
  f[26] = 0x1D;                   // whole FE latch
  f[27] = 0x55;                   // first byte of page 5
  put16(f, 27 + 0xBFFE, 0x8123);  // PC at 0xFFFE in page 0
  stage(f);
  ASSERT_TRUE(load_sna48());
  EXPECT_EQ(cpu.pc.w, 0x8123);
  // Taking PC off the stack adds 2 to SP, and 0xFFFE + 2 wraps to 0 in 16 bits.
  EXPECT_EQ(cpu.sp.w, 0x0000);
  EXPECT_EQ(cpu.hl.w, 0x1122);
  EXPECT_EQ(cpu.ix.w, 0x3344);
  EXPECT_EQ(cpu.af.w, 0xA5C3);
  EXPECT_EQ(cpu.r(), 0x9A);
  EXPECT_EQ(cpu.ir.h, 0x3F);
  EXPECT_EQ(cpu.iff1, 1);
  EXPECT_EQ(cpu.im, 2);
  EXPECT_EQ(comp.latch_fe, 0x1D);
  // The border is the low three bits of the latch: 0x1D & 7 = 5.
  EXPECT_EQ(comp.border_attr, 5);
  // A 48K file carries no 7FFD byte, so the loader supplies one: page 0 at the top, the 48K BASIC
  // ROM (bit 4) and paging locked (bit 5).
  EXPECT_EQ(comp.latch_7ffd, 0x30);
  EXPECT_EQ(ram_page(5)[0], 0x55);
  EXPECT_EQ(bank_read[0], rom_sos);
  EXPECT_EQ(bank_read[3], ram_page(0));
}

TEST_F(Snapshots, Sna128WithPage5SelectedPlacesEveryPage) {
  // 27 + 3 pages + 4 bytes + 6 pages = 147487. The third page is the one selected at 0xC000. With
  // page 5 selected it is stored twice, so six other pages follow instead of the usual five, and
  // the later copy has to win.
  Bytes f(147487, 0);
  f[27] = 0xA5;                  // first part: page 5, replaced below
  f[27 + PAGE_SIZE] = 0xA2;      // page 2
  f[27 + 2 * PAGE_SIZE] = 0xB5;  // the selected page = page 5 again
  put16(f, 49179, 0x1234);       // PC
  f[49181] = 0x05;               // 7FFD: page 5 at 0xC000
  f[49182] = 0;
  const unsigned rest[] = {0, 1, 3, 4, 6, 7};
  for (unsigned k = 0; k < 6; ++k) f[49183 + k * PAGE_SIZE] = uint8_t(0xC0 + rest[k]);
  config.model = MODEL_PENTAGON;
  stage(f);
  ASSERT_TRUE(load_sna128());
  EXPECT_EQ(ram_page(5)[0], 0xB5);
  EXPECT_EQ(ram_page(2)[0], 0xA2);
  for (unsigned p : rest) EXPECT_EQ(ram_page(p)[0], 0xC0 + p) << "page " << p;
  EXPECT_EQ(cpu.pc.w, 0x1234);
  EXPECT_EQ(comp.latch_7ffd, 0x05);
  EXPECT_EQ(config.model, unsigned(MODEL_PENTAGON));
  EXPECT_EQ(config.ram_size, 128u);
  EXPECT_EQ(bank_read[3], ram_page(5));
}

TEST_F(Snapshots, SnaRoundTripThroughOurWriter) {
  struct Case {
    const char *label;
    uint8_t latch_7ffd;
    long size;
  };
  // Latch 0x30 makes the writer choose the short form. 0x13 leaves paging unlocked with page 3 at
  // the top, which needs the long form: 49179 + 4 + 5 * 16384 = 131103.
  for (const Case c : {Case{"48K form", 0x30, 49179}, Case{"128K form", 0x13, 131103}}) {
    SCOPED_TRACE(c.label);
    reset_to_default();
    set_registers();
    fill_pages();
    comp.latch_7ffd = c.latch_7ffd;
    set_banks();
    const std::string file = path("round.sna");
    std::FILE *out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(save_sna(out));
    // Closing flushes the buffered bytes; measured before that, the file could come out short.
    std::fclose(out);
    EXPECT_EQ(long(std::filesystem::file_size(file)), c.size);
    const MachineImage before = MachineImage::take();  // after the writer pushed PC (48K form)
    if (c.latch_7ffd == 0x30) {
      // PC 0x6000 pushed below SP 0x8000, at 0x7FFE in page 5.
      EXPECT_EQ(ram_page(5)[0x3FFE], 0x00);
      EXPECT_EQ(ram_page(5)[0x3FFF], 0x60);
    }
    // The reset comes first so that matching registers are the loader's work and not values still
    // standing. The 48K form stores pages 5, 2 and 0, yet all eight are compared, so the other
    // five must come through reset and load unchanged.
    reset_to_default();
    ASSERT_EQ(load_any_file(file.c_str()), 1);
    const MachineImage after = MachineImage::take();
    // SNA carries no IFF2; the loader keeps the reset's value.
    MachineImage want = before;
    want.iff2 = after.iff2;
    EXPECT_TRUE(want == after) << describe_difference(want, after);
  }
}

TEST_F(Snapshots, ShortWriteIsReported) {
  // On Linux this device accepts an open but fails writes with "no space left".
  std::FILE *full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Without a buffer the failure reaches the write calls inside save_sna. With one, a small write
  // could seem to succeed and fail at fclose, after the result was returned.
  std::setvbuf(full, nullptr, _IONBF, 0);
  comp.latch_7ffd = 0x30;
  EXPECT_FALSE(save_sna(full));
  // With bit 5 clear the writer takes its 128K path, so both forms are checked for reporting the
  // error.
  comp.latch_7ffd = 0x10;
  EXPECT_FALSE(save_sna(full));
  std::fclose(full);
}

TEST_F(Snapshots, OutsideConverterZ80LoadsToTheSameState) {
  if (!have_tool("snapconv")) GTEST_SKIP() << "fuse-emulator-utils is not installed";
  for (const uint8_t latch : {uint8_t(0x30), uint8_t(0x14)}) {
    SCOPED_TRACE(latch == 0x30 ? "48K" : "128K");
    reset_to_default();
    set_registers();
    fill_pages();
    comp.latch_7ffd = latch;
    set_banks();
    const std::string sna = path("ours.sna"), z80 = path("theirs.z80");
    std::FILE *out = std::fopen(sna.c_str(), "wb");
    ASSERT_TRUE(save_sna(out));
    std::fclose(out);
    // Taken after the save, because the 48K form leaves the pushed PC in memory and the converted
    // file will contain it.
    const MachineImage want = MachineImage::take();
    // Removes the output of the previous pass, so that the load below cannot pick up a stale file.
    std::filesystem::remove(z80);
    ASSERT_EQ(std::system(("snapconv '" + sna + "' '" + z80 + "' >/dev/null 2>&1").c_str()), 0);
    reset_to_default();
    ASSERT_EQ(load_any_file(z80.c_str()), 1);
    const MachineImage got = MachineImage::take();
    if (latch == 0x30) {
      // A 48K Z80 holds pages 5, 2 and 0 only.
      MachineImage w = want, g = got;
      for (unsigned p : {1u, 3u, 4u, 6u, 7u}) {
        // Blanks the pages the file cannot carry in both images, leaving registers, latches and
        // pages 0, 2 and 5 to be compared.
        std::fill_n(w.pages.begin() + p * PAGE_SIZE, PAGE_SIZE, 0);
        std::fill_n(g.pages.begin() + p * PAGE_SIZE, PAGE_SIZE, 0);
      }
      EXPECT_TRUE(w == g) << describe_difference(w, g);
    } else {
      // IFF2 is not masked as in the SNA round trip, since the Z80 format has a byte for it.
      EXPECT_TRUE(want == got) << describe_difference(want, got);
    }
  }
}

TEST(UnpackZ80, EdEdRuns) {
  struct Case {
    const char *label;
    Bytes src;
    uint32_t dest_size;
    Bytes want;
  };
  // ED ED n v stands for n copies of v, and a run is recognised only with all four bytes present.
  // That is why {0xED, 0xED, 0x00} at the end of the source is copied as plain bytes while the
  // area has room. Output stops when the area is full, and whatever the source does not fill
  // becomes 0.
  const Case cases[] = {
      {"plain bytes", {1, 2, 3}, 4, {1, 2, 3, 0}},
      {"one run", {9, 0xED, 0xED, 3, 7, 9}, 6, {9, 7, 7, 7, 9, 0}},
      {"run of zero writes nothing", {0xED, 0xED, 0, 7, 5}, 2, {5, 0}},
      {"run cut at the end of the area", {0xED, 0xED, 200, 1}, 3, {1, 1, 1}},
      {"end marker behind full data", {4, 4, 0x00, 0xED, 0xED, 0x00}, 2, {4, 4}},
      {"end marker copied while room is left", {4, 0x00, 0xED, 0xED, 0x00}, 6, {4, 0, 0xED, 0xED, 0, 0}},
      {"fewer than four bytes left", {0xED, 0xED, 5}, 4, {0xED, 0xED, 5, 0}},
  };
  for (const Case &c : cases) {
    // The 0xAA fill shows that the zeros after short data are written by the unpacker. The four
    // extra bytes lie behind the area, and the first of them serves as the overrun check.
    Bytes dest(c.dest_size + 4, 0xAA);
    unpack_z80_block(dest.data(), c.dest_size, c.src.data(), uint32_t(c.src.size()));
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + c.dest_size), c.want) << c.label;
    EXPECT_EQ(dest[c.dest_size], 0xAA) << c.label << ": wrote past the area";
  }
}

Bytes z80_v1(uint8_t flags) {
  // A nonzero PC at offset 6 is what marks version 1: a 30-byte header followed directly by 48K of
  // memory, without block headers.
  Bytes f(30 + 49152, 0);
  put16(f, 6, 0x4321);  // PC (version 1)
  put16(f, 8, 0x9000);
  f[11] = 0x12;
  f[12] = flags;
  f[27] = f[28] = 1;
  f[29] = 1;
  f[30] = 0x77;  // first byte of page 5
  return f;
}

TEST_F(Snapshots, Z80Version1FlagByte255CountsAsOne) {
  // Taken literally, 255 would give border 7 (bits 1 to 3) and packed memory (bit 5). Read as 1 it
  // sets just bit 7 of R: 0x12 | 0x80 = 0x92.
  stage(z80_v1(255));
  ASSERT_TRUE(load_z80());
  EXPECT_EQ(cpu.pc.w, 0x4321);
  EXPECT_EQ(cpu.r(), 0x92);  // bit 7 from flag bit 0
  EXPECT_EQ(comp.border_attr, 0);
  EXPECT_EQ(ram_page(5)[0], 0x77);  // not expanded: bit 5 was clear
  EXPECT_EQ(comp.latch_7ffd, 0x30);
}

Bytes z80_v2(uint8_t hardware, std::initializer_list<std::pair<uint8_t, Bytes>> blocks) {
  // Offsets 6 and 7 stay 0, which announces an extended header. The word at 30 gives its length,
  // 23 for version 2, counted from offset 32, so the blocks start at 55.
  Bytes f(32 + 23, 0);
  put16(f, 30, 23);
  put16(f, 32, 0x5B00);
  f[34] = hardware;
  for (const auto &[page, data] : blocks) {
    // The block's start has to be noted before resize moves the end; its three-byte header holds
    // the packed length and the page number.
    const size_t at = f.size();
    f.resize(at + 3);
    put16(f, at, uint32_t(data.size()));
    f[at + 2] = page;
    f.insert(f.end(), data.begin(), data.end());
  }
  return f;
}

TEST_F(Snapshots, Z80Version2BlocksGoToTheirPages) {
  // The load overwrites a ROM page shared with other tests, so its contents are saved here and put
  // back at the end.
  const Bytes saved_rom(rom_sos, rom_sos + PAGE_SIZE);
  stage(z80_v2(0, {{8, {0xED, 0xED, 4, 0x11}}, {0, {0x22}}}));
  ASSERT_TRUE(load_z80());
  EXPECT_EQ(ram_page(5)[3], 0x11);
  EXPECT_EQ(ram_page(5)[4], 0x00);
  EXPECT_EQ(rom_sos[0], 0x22);  // page 0 replaces the 48K BASIC ROM page
  EXPECT_EQ(cpu.pc.w, 0x5B00);
  std::copy(saved_rom.begin(), saved_rom.end(), rom_sos);
}

TEST_F(Snapshots, RefusedFilesLeaveTheMachineAsItWas) {
  struct Case {
    const char *label;
    bool (*loader)();
    Bytes file;
  };
  // One byte less than the block header promises.
  Bytes truncated_block = z80_v2(3, {{3, Bytes(100, 1)}});
  truncated_block.resize(truncated_block.size() - 1);
  Bytes short_v1 = z80_v1(0);
  short_v1.resize(short_v1.size() - 1);
  // In the first case the valid page 8 block precedes the refused one. A loader that stored blocks
  // as it met them would already have changed page 5, so checking must be finished before anything
  // is written.
  const Case cases[] = {
      {"z80 48K with a page 1 block", load_z80, z80_v2(0, {{8, {1}}, {1, {2}}})},
      {"z80 page above 11", load_z80, z80_v2(4, {{12, {1}}})},
      {"z80 block past the end", load_z80, truncated_block},
      {"z80 block header cut", load_z80,
       [] {
         Bytes f = z80_v2(4, {});
         f.push_back(1);
         return f;
       }()},
      {"z80 version 1 memory cut", load_z80, short_v1},
      {"z80 extended header cut", load_z80,
       [] {
         // The length word claims 54 bytes from offset 32, up to 86, but the file ends at 40.
         Bytes f(40, 0);
         put16(f, 30, 54);
         return f;
       }()},
      {"sna48 of the wrong size", load_sna48, Bytes(49178, 0)},
      {"sna128 of the wrong size", load_sna128, Bytes(131102, 0)},
      {"sp whose length disagrees", load_sp,
       [] {
         // 60 - 38 header bytes leave 22 bytes of data, one less than the 23 stated.
         Bytes f(60, 0);
         f[0] = 'S', f[1] = 'P', f[2] = 23;
         return f;
       }()},
  };
  for (const Case &c : cases) {
    reset_to_default();
    set_registers();
    fill_pages();
    // MachineImage does not include the model, so it is compared separately.
    const uint32_t model = config.model;
    const MachineImage before = MachineImage::take();
    stage(c.file);
    EXPECT_FALSE(c.loader()) << c.label;
    EXPECT_TRUE(before == MachineImage::take()) << c.label << ": " << describe_difference(before, MachineImage::take());
    EXPECT_EQ(config.model, model) << c.label;
  }
}

TEST_F(Snapshots, SpLoadsMemoryThroughTheReadWindows) {
  // A 38-byte header and four data bytes. Starting at 0xFFFE, two land at the top of page 0 and
  // two wrap round to address 0.
  Bytes f(38 + 4, 0);
  f[0] = 'S', f[1] = 'P';
  put16(f, 2, 4);
  put16(f, 4, 0xFFFE);   // wraps to 0x0000
  put16(f, 30, 0x7000);  // PC
  put16(f, 28, 0x6000);  // SP
  f[26] = 0x81;          // R
  f[34] = 0x0A;          // FE latch
  // Bit 0 is IFF1, bit 1 selects IM 2 and bit 2 is IFF2. Giving the two flip-flops different
  // values shows if they are swapped.
  put16(f, 36, 0b110);   // IFF1 off, IM 2, IFF2 on
  f[38] = 1, f[39] = 2, f[40] = 3, f[41] = 4;
  stage(f);
  const Bytes saved_rom(rom_sos, rom_sos + 2);
  ASSERT_TRUE(load_sp());
  EXPECT_EQ(ram_page(0)[0x3FFE], 1);
  EXPECT_EQ(ram_page(0)[0x3FFF], 2);
  EXPECT_EQ(rom_sos[0], 3);  // below 0x4000 the data lands in the ROM page mapped there
  EXPECT_EQ(rom_sos[1], 4);
  EXPECT_EQ(cpu.pc.w, 0x7000);
  EXPECT_EQ(cpu.sp.w, 0x6000);
  EXPECT_EQ(cpu.r(), 0x81);
  EXPECT_EQ(cpu.iff1, 0);
  EXPECT_EQ(cpu.iff2, 1);
  EXPECT_EQ(cpu.im, 2);
  // 0x0A & 7 = 2.
  EXPECT_EQ(comp.border_attr, 2);
  std::copy(saved_rom.begin(), saved_rom.end(), rom_sos);
}

}  // namespace
