// Writes the seed corpora of the fuzz targets at build time: small valid
// inputs of each kind, made by the program's own writers where it has one
// (SNA, the disk image formats), by the tests' builders (the TD0 packer)
// and otherwise built here the way the tests build their fixtures, plus the
// shipped INI and label file. Usage: write_seeds CORPUS_FOLDER; each target
// gets the folder CORPUS_FOLDER/<target>.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/support/lzhuf_encoder.h"
#include "../tests/support/tape_bytes.h"
#include "debugger/disassembler.h"
#include "fuzz_machine.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "storage/disk_images.h"
#include "storage/disk_writers.h"
#include "storage/file_types.h"
#include "storage/snapshots.h"
#include "storage/wd1793.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Root of the output tree. main sets it before the first call of seed, which builds its paths on
// it.
fs::path corpus;

// Makes the target's folder on demand and truncates an existing file, so a second run into the
// same tree replaces seeds of the same name and leaves other files there alone.
void seed(const char *target, const std::string &name, const Bytes &bytes) {
  const fs::path folder = corpus / target;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies by length, so zero bytes inside the text reach the file; front_seeds and the host drive
// seed depend on that.
void seed(const char *target, const std::string &name, const std::string &text) {
  seed(target, name, Bytes(text.begin(), text.end()));
}

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string read_text(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of one section of an INI text, without its head.
std::string section_body(const std::string &ini, const std::string &head) {
  // The newlines on both sides make the head match as a whole line. A head on the very first line
  // of the text has no newline before it, so it counts as not found and gives an empty body.
  const size_t at = ini.find("\n" + head + "\n");
  if (at == std::string::npos) return std::string();
  // The 2 skips the newline before the head and the one after it.
  const size_t start = at + head.size() + 2;
  const size_t end = ini.find("\n[", start);
  // The found position is the newline before the next section's bracket; the + 1 keeps it, so the
  // last line of the body stays terminated. The last section of the file runs to the end of the
  // text.
  return ini.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
}

void append(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }
void append(Bytes &b, const std::string &text) { b.insert(b.end(), text.begin(), text.end()); }

Bytes file_bytes(const std::string &path) {
  const std::string s = read_text(path);
  return Bytes(s.begin(), s.end());
}

// ---- snapshots ----------------------------------------------------------------

Bytes sna_of_machine() {
  // save_sna writes to a FILE, so the snapshot takes a detour through a scratch file, which must
  // be closed before it is read back or buffered bytes would be missing. The result depends on the
  // machine's state at the call: main calls this twice, with different paging.
  const std::string path = fuzz_file("seed.sna");
  std::FILE *f = std::fopen(path.c_str(), "wb");
  save_sna(f);
  std::fclose(f);
  return file_bytes(path);
}

// The ED ED run-length packing of the Z80 format.
Bytes z80_pack(const uint8_t *data, size_t n) {
  Bytes out;
  for (size_t i = 0; i < n;) {
    // The count has to fit in one byte, so 600 equal bytes become runs of 255, 255 and 90.
    size_t run = 1;
    while (i + run < n && run < 255 && data[i + run] == data[i]) ++run;
    // A packed run costs four bytes, so plain values are packed from five on. Two EDs are packed
    // already, because ED ED in the plain output would be read as the start of a run.
    if (run >= 5 || (data[i] == 0xED && run >= 2)) {
      out.insert(out.end(), {0xED, 0xED, uint8_t(run), data[i]});
      i += run;
    } else {
      // ED followed by six zeros becomes ED 00 ED ED 05 00: the first zero goes out plain with the
      // ED. Packing all six would give ED ED ED 06 00, which unpacks as a run of ED times 06.
      out.push_back(data[i]);
      // A single ED is followed by a byte that is never packed.
      if (data[i] == 0xED && i + 1 < n) out.push_back(data[++i]);
      ++i;
    }
  }
  return out;
}

// Builds the 30 bytes that all versions of the format begin with, from the current CPU and border
// state. Fields not set here stay 0.
Bytes z80_header(bool v1, bool packed) {
  Bytes h(30, 0);
  h[0] = cpu.af.h, h[1] = cpu.af.l;
  h[2] = cpu.bc.l, h[3] = cpu.bc.h, h[4] = cpu.hl.l, h[5] = cpu.hl.h;
  // A zero PC here marks a version 2 or 3 file, whose real PC stands in the additional header;
  // z80_seeds appends that part.
  h[6] = v1 ? cpu.pc.l : 0, h[7] = v1 ? cpu.pc.h : 0;
  h[8] = cpu.sp.l, h[9] = cpu.sp.h;
  h[10] = cpu.ir.h, h[11] = cpu.ir.l & 0x7F;
  // Bit 0 holds the top bit of R, which byte 11 leaves out, bits 1 to 3 the border and bit 5 the
  // packed flag. Border 7 in a packed file with that R bit clear gives 0x0E | 0x20 = 0x2E.
  h[12] = uint8_t((cpu.r_hi ? 1 : 0) | (comp.border_attr & 7) << 1 | (packed ? 0x20 : 0));
  h[13] = cpu.de.l, h[14] = cpu.de.h;
  h[23] = cpu.iy.l, h[24] = cpu.iy.h, h[25] = cpu.ix.l, h[26] = cpu.ix.h;
  h[27] = cpu.iff1, h[28] = cpu.iff2, h[29] = cpu.im & 3;
  return h;
}

// Writes two version 1 files, packed and plain, and six with an additional header: its three
// lengths, each in a 48K and a 128K form. Pages are taken straight from RAM, whatever is paged in
// at the time.
void z80_seeds() {
  const unsigned pages48[3][2] = {{5, 8}, {2, 4}, {0, 5}};  // page, block number
  Bytes v1 = z80_header(true, true);
  Bytes mem;
  // Version 1 stores 48 KB as one block in address order: page 5 at 4000, page 2 at 8000, page 0
  // at C000.
  for (unsigned page : {5u, 2u, 0u}) mem.insert(mem.end(), ram_page(page), ram_page(page) + PAGE_SIZE);
  append(v1, z80_pack(mem.data(), mem.size()));
  // End marker of the packed version 1 block; the plain file has none.
  v1.insert(v1.end(), {0x00, 0xED, 0xED, 0x00});
  seed("fuzz_z80", "v1_packed.z80", v1);
  Bytes v1_plain = z80_header(true, false);
  append(v1_plain, mem);
  seed("fuzz_z80", "v1_plain.z80", v1_plain);

  for (unsigned extra : {23u, 54u, 55u}) {
    for (bool is128 : {false, true}) {
      Bytes h = z80_header(false, false);
      // This length does not count its own two bytes but does count the PC word that follows,
      // hence extra - 2 for the rest: 23 is 2 bytes of PC and 21 more.
      append16(h, extra);
      append16(h, cpu.pc.w);
      Bytes ext(extra - 2, 0);
      // The number for a 128K machine differs between the versions: 3 in version 2, 4 in version
      // 3. 48K is 0 in both.
      ext[0] = extra == 23 ? (is128 ? 3 : 0) : (is128 ? 4 : 0);  // hardware
      ext[1] = is128 ? comp.latch_7ffd : 0;
      append(h, ext);
      if (is128) {
        for (unsigned page = 0; page < 8; ++page) {
          const Bytes packed = z80_pack(ram_page(page), PAGE_SIZE);
          append16(h, unsigned(packed.size()));
          // In a 128K file RAM page n is block n + 3, so the blocks run from 3 to 10.
          h.push_back(uint8_t(page + 3));
          append(h, packed);
        }
      } else {
        for (const auto &p : pages48) {
          // A length of FFFF means 16384 bytes follow unpacked, so this page takes the reader's
          // other path.
          if (p[0] == 2) {  // one page stored unpacked
            append16(h, 0xFFFF);
            h.push_back(uint8_t(p[1]));
            h.insert(h.end(), ram_page(p[0]), ram_page(p[0]) + PAGE_SIZE);
            continue;
          }
          const Bytes packed = z80_pack(ram_page(p[0]), PAGE_SIZE);
          append16(h, unsigned(packed.size()));
          h.push_back(uint8_t(p[1]));
          append(h, packed);
        }
      }
      // Length 54 without 128K gives "v3_54_48.z80", length 23 with it "v2_23_128.z80".
      seed("fuzz_z80",
           "v" + std::to_string(extra == 23 ? 2 : 3) + "_" + std::to_string(extra) + (is128 ? "_128.z80" : "_48.z80"),
           h);
    }
  }
}

// Writes one dump of 4000 to FFFF and one of just 256 bytes at 5B00. Both carry the same registers
// except PC.
void sp_seeds() {
  for (unsigned start : {0x4000u, 0x5B00u}) {
    const unsigned length = start == 0x4000 ? 0xC000 : 0x100;
    Bytes f{'S', 'P'};
    append16(f, length);
    append16(f, start);
    for (uint16_t r : {cpu.bc.w, cpu.de.w, cpu.hl.w, cpu.af.w, cpu.ix.w, cpu.iy.w, cpu.bc_alt.w, cpu.de_alt.w,
                       cpu.hl_alt.w, cpu.af_alt.w})
      append16(f, r);
    f.push_back(cpu.ir.l);
    f.push_back(cpu.ir.h);
    append16(f, cpu.sp.w);
    // The short dump starts execution at its own first byte, inside the memory it brings along.
    append16(f, start == 0x4000 ? cpu.pc.w : 0x5B00);
    append16(f, 0);
    f.push_back(comp.latch_fe);
    f.push_back(0);
    // Bit 0 is IFF1, bit 1 is set for interrupt mode 2 and bit 2 is IFF2: both flip-flops at 1 in
    // mode 1 give 5.
    append16(f, unsigned(cpu.iff1 | (cpu.im == 2 ? 2 : 0) | cpu.iff2 << 2));
    // Reads through the CPU's memory map, so the top 16 KB are whatever page is switched in,
    // unlike the Z80 seeds. The highest address is 4000 + BFFF = FFFF, so nothing wraps.
    for (unsigned i = 0; i < length; ++i) f.push_back(*cpu.get_mem_ptr(uint16_t(start + i)));
    seed("fuzz_sp", start == 0x4000 ? "whole.sp" : "short.sp", f);
  }
}

// ---- tapes ----------------------------------------------------------------------

Bytes program_header(const char *name10, unsigned length) {
  // Builds the 17 header bytes: type 0 for a program, ten name characters, then three words.
  // name10 must have at least ten characters, padded with spaces. The length appears twice because
  // the variables area starts right at the program's end; the 10 between is the autostart line.
  Bytes d{0};
  d.insert(d.end(), name10, name10 + 10);
  append16(d, length);
  append16(d, 10);
  append16(d, length);
  return tape_record(0, d);
}

// 10 RANDOMIZE USR 23800 and a few bytes after it.
Bytes basic_program() {
  // The line number is stored high byte first, the line length (14, from F9 to the closing 0D) low
  // byte first. After the digits, 0E introduces the hidden five-byte number, where F8 5C is 23800.
  // The total is 18 bytes, which callers pass to program_header.
  return {0x00, 0x0A, 0x0E, 0x00, 0xF9, 0xC0, '2', '3', '8', '0', '0', 0x0E, 0x00, 0x00, 0xF8, 0x5C, 0x00, 0x0D};
}

Bytes seed_tap() {
  return tap_file(
      {program_header("seed      ", 18), tape_record(0xFF, basic_program()), tape_record(0xFF, Bytes(300, 0x55))});
}

Bytes tzx_head() {
  Bytes f;
  append(f, std::string("ZXTape!\x1A", 8));
  f.push_back(1);
  f.push_back(20);
  return f;
}

// Strings many block kinds into one file so that a single input reaches their handlers, then
// writes a plain two-block tape. Lengths and counts are written by hand and must match the bytes
// that follow, or the reader would take data for block numbers.
void tzx_seeds() {
  const Bytes header = program_header("blocks    ", 18), data = tape_record(0xFF, basic_program());
  Bytes f = tzx_head();
  f.push_back(0x10), append16(f, 1000), append16(f, unsigned(header.size())), append(f, header);
  f.push_back(0x11);
  for (unsigned v : {2168u, 667u, 735u, 855u, 1710u, 3223u}) append16(f, v);
  f.push_back(8), append16(f, 500), append24(f, unsigned(data.size())), append(f, data);
  f.push_back(0x12), append16(f, 2168), append16(f, 200);
  f.push_back(0x13), f.push_back(2), append16(f, 667), append16(f, 735);
  // Pure data: three bytes with 6 bits used in the last one, so 8 + 8 + 6 = 22 bits.
  f.push_back(0x14), append16(f, 855), append16(f, 1710), f.push_back(6), append16(f, 100), append24(f, 3);
  f.insert(f.end(), {0xFF, 0x12, 0xED});
  // Direct recording: four bytes with 5 bits used in the last, so 29 samples of 79 T-states.
  f.push_back(0x15), append16(f, 79), append16(f, 10), f.push_back(5), append24(f, 4);
  f.insert(f.end(), {0xF0, 0x0F, 0xAA, 0xC3});
  f.push_back(0x20), append16(f, 50);
  f.push_back(0x21), f.push_back(5), append(f, std::string("group"));
  // The loop runs three times around the four-pulse tone inside it, which makes 12 pulses.
  f.push_back(0x24), append16(f, 3);
  f.push_back(0x12), append16(f, 1000), append16(f, 4);
  f.push_back(0x25);
  f.push_back(0x22);
  // A relative jump of 1 goes to the block that follows, so playback neither skips nor repeats
  // anything.
  f.push_back(0x23), append16(f, 1);
  f.push_back(0x26), append16(f, 1), append16(f, 1);
  f.push_back(0x27);
  // The length is the count byte plus two entries of a 2-byte offset, a text length byte and 4
  // characters: 15.
  f.push_back(0x28), append16(f, 1 + 2 * (3 + 4)), f.push_back(2);
  append16(f, 1), f.push_back(4), append(f, std::string("side"));
  append16(f, 2), f.push_back(4), append(f, std::string("next"));
  f.push_back(0x2A), append32(f, 0);
  f.push_back(0x30), f.push_back(4), append(f, std::string("text"));
  f.push_back(0x31), f.push_back(5), f.push_back(9), append(f, std::string("one\rtwo\rx"));
  // The length covers the count byte, then an id and a length byte before each text: 1 + 2 + 5 + 2
  // + 4 = 14.
  f.push_back(0x32), append16(f, 1 + 2 + 5 + 2 + 4), f.push_back(2);
  f.push_back(0), f.push_back(5), append(f, std::string("Title"));
  f.push_back(0xFF), f.push_back(4), append(f, std::string("note"));
  f.push_back(0x33), f.push_back(2), f.insert(f.end(), {0, 1, 1, 2, 3, 0});
  f.push_back(0x34), f.insert(f.end(), 8, 0);
  f.push_back(0x35), append(f, std::string("POKEs           ")), append32(f, 0);
  f.push_back(0x35), append(f, std::string("Instructions    ")), append32(f, 3), append(f, std::string("abc"));
  f.push_back(0x40), f.push_back(0), append24(f, 4), append32(f, 0);
  // The glue block is a TZX file head seen as a block: its number 5A is the letter Z, and the nine
  // bytes after it are the rest of the head.
  f.push_back(0x5A), f.insert(f.end(), {'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20});
  f.push_back(0x20), append16(f, 0);
  seed("fuzz_tzx", "every_block.tzx", f);

  Bytes standard = tzx_head();
  for (const Bytes &r : {header, data})
    standard.push_back(0x10), append16(standard, 1000), append16(standard, unsigned(r.size())), append(standard, r);
  seed("fuzz_tzx", "standard.tzx", standard);
}

void csw_seeds() {
  Bytes f;
  append(f, std::string("Compressed Square Wave\x1A", 23));
  f.push_back(1), f.push_back(1);
  append16(f, 44100);
  f.push_back(1);  // run-length
  f.push_back(1);  // starts high
  // The header is 32 bytes long and 29 are written so far; the pulses must begin at 0x20.
  f.resize(0x20, 0);
  // Pulse lengths are in samples: 27 at 44100 Hz is about 2143 T-states at 3.5 MHz, near the
  // standard pilot's 2168.
  for (int i = 0; i < 200; ++i) f.push_back(27);  // pilot
  f.push_back(8), f.push_back(9);                 // sync
  // Bit 3 of the counter alternates eight short pulses with eight long ones. A bit takes two
  // pulses, so the 64 pulses carry 0F four times.
  for (int i = 0; i < 64; ++i) f.push_back(i & 8 ? 22 : 11);
  // A zero byte says that a 32-bit length follows; 70000 samples, about 1.6 seconds, do not fit in
  // a byte.
  f.push_back(0), append32(f, 70000);  // a long run
  seed("fuzz_csw", "rle.csw", f);
}

// ---- disks ------------------------------------------------------------------------

// A TR-DOS file entry: name, type, start, length, size in sectors.
Bytes trdos_entry(const char *name8, char type, unsigned sectors) {
  // Gives 14 bytes, which the SCL seed uses as they are and the Hobeta seed extends. name8 must
  // have at least eight characters. The byte length is set to fill the last sector exactly.
  Bytes e(name8, name8 + 8);
  e.push_back(uint8_t(type));
  append16(e, 0x6000);
  append16(e, sectors * 256);
  e.push_back(uint8_t(sectors));
  return e;
}

Bytes file_data(unsigned sectors) {
  Bytes d(size_t(sectors) * 256);
  // As 256 * 5 is 0 in a byte, the term i / 256 is what tells sectors apart: sector 0 begins with
  // 0, sector 1 with 1.
  for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i * 5 + i / 256);
  return d;
}

// Saves whatever drive 0 holds at the call in the given format, so disk_seeds has to prepare the
// drive first.
Bytes write_image(FileType type) {
  const std::string path = fuzz_file("seed.img");
  std::FILE *f = std::fopen(path.c_str(), "wb");
  write_disk_image(fdc.drives[0], type, f);
  std::fclose(f);
  return file_bytes(path);
}

void disk_seeds() {
  // A small TR-DOS disk: the first four cylinders of one with two files.
  FloppyDrive &d = fdc.drives[0];
  make_trdos_disk(d);
  // The temporaries behind both data pointers live until the call returns.
  trdos_add_file(d, trdos_entry("seedprog", 'B', 2).data(), file_data(2).data());
  trdos_add_file(d, trdos_entry("seedcode", 'C', 3).data(), file_data(3).data());
  Bytes trd = write_image(FT_TRD);
  // 4 cylinders, 2 sides, 16 sectors of 256 bytes: 32768 bytes.
  trd.resize(4 * 2 * 16 * 256);
  seed("fuzz_trd", "small.trd", trd);

  // The same disk as read back from those cylinders, in each other format;
  // the reader pads a TR-DOS disk to its full size, so the writers are
  // shown only the four cylinders (small seeds fuzz faster).
  fuzz_stage(trd.data(), trd.size());
  load_disk_image(0, FT_TRD);
  d.cylinders = 4;
  seed("fuzz_fdi", "small.fdi", write_image(FT_FDI));
  seed("fuzz_udi", "small.udi", write_image(FT_UDI));
  const Bytes td0 = write_image(FT_TD0);
  seed("fuzz_td0", "plain.td0", td0);
  // The first 12 bytes are the TD0 header; an image no longer than that has no body to pack.
  if (td0.size() > 12) seed("fuzz_td0", "packed.td0", td0_compressed(td0));
  // ISD and PRO are fixed 80 x 2 x 5 KB images; a short one reads as
  // zeros beyond its end.
  for (FileType t : {FT_ISD, FT_PRO}) {
    Bytes image = write_image(t);
    image.resize(8 * 1024 * 2);
    seed(t == FT_ISD ? "fuzz_isd" : "fuzz_pro", t == FT_ISD ? "short.isd" : "short.pro", image);
  }
  eject_disk(d);

  Bytes scl{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', 2};
  append(scl, trdos_entry("first   ", 'C', 1));
  append(scl, trdos_entry("second  ", 'B', 2));
  // One block of 1 + 2 sectors serves both files, in the order of their entries: sector 0 is the
  // first file's, sectors 1 and 2 the second's.
  append(scl, file_data(3));
  append32(scl, 0);  // the checksum the format ends with
  seed("fuzz_scl", "two_files.scl", scl);

  for (unsigned sectors : {1u, 3u}) {
    // The 14-byte entry with a 0 before its sector count, then the
    // header's checksum (not checked).
    Bytes hobeta = trdos_entry("hobeta  ", 'C', sectors);
    // Index 13 is the sector count, behind 8 name bytes, the type, the start and the length. With
    // the inserted byte and the checksum the header comes to 17 bytes.
    hobeta.insert(hobeta.begin() + 13, 0);
    append16(hobeta, 0);
    append(hobeta, file_data(sectors));
    seed("fuzz_hobeta", "file" + std::to_string(sectors) + ".$c", hobeta);
  }
}

// ---- the file front end -------------------------------------------------------

void front_seeds() {
  const Bytes tape = seed_tap();
  // Built from iterators, not from a C string, so the tape's zero bytes survive. The seeds below
  // are three text lines, some of them empty, followed by the raw file.
  const std::string tap(tape.begin(), tape.end());
  seed("fuzz_file_front", "one_tape", "game.tap\n*.txt;*.diz\n\n" + tap);
  seed("fuzz_file_front", "skipped_readme", "game.tap\nREADME*;*.nfo\nreadme.txt/file_id.diz/info.nfo\n" + tap);
  const Bytes trd = [] {
    Bytes b(8192, 0);
    // Offset 8 * 256 is the ninth sector of track 0, the TR-DOS disk information: 16 at E3 means
    // 80 tracks and two sides, 10 at E7 is the TR-DOS mark.
    b[8 * 256 + 0xE3] = 0x16;
    b[8 * 256 + 0xE7] = 0x10;
    return b;
  }();
  seed("fuzz_file_front", "two_disks", "a.trd\n\nb.trd\n" + std::string(trd.begin(), trd.end()));
}

// ---- configuration --------------------------------------------------------------

void config_seeds() {
  const std::string ini = read_text(fs::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini");
  seed("fuzz_ini", "shipped.ini", ini);
  // The LBA count agrees with the geometry: 20 * 4 * 16 = 1280.
  seed("fuzz_ini", "hdd.ini",
       "[HDD]\nSCHEME=ATM\nCHS0=20/4/16\nLBA0=1280\nImage0=\nCD1=1\n"
       "[ULA]\nPreset=x\nPRESET.x=71680,17989,224,50,32,0,0,0,0,1\n");
  // Bodies without their heads, because the key targets put the section head before the input
  // themselves.
  seed("fuzz_key_bindings", "shipped", section_body(ini, "[SYSTEM.KEYS]"));
  seed("fuzz_key_bindings", "chords",
       "main.exit=LCONTROL LSHIFT ALT F10\nmain.reset=F12 ; comment\n"
       "main.pause=PAUSE\nmon.step=F7 F8 F9 F10 F11\n");
  seed("fuzz_key_layout", "shipped", section_body(ini, "[ZX.KEYS.default]"));
  seed("fuzz_poke", "pairs", "23606,0 23607,60\n40000 201;65535,255");
  seed("fuzz_poke", "one", "32768");
}

// ---- debugger -------------------------------------------------------------------

void debugger_seeds() {
  seed("fuzz_labels", "sos.l", read_text(fs::path(VANTOR_SOURCE_DIR) / "res" / "sos.l"));
  seed("fuzz_labels", "ram.l", "00:C000 start\n05:0000 screen\n07:3FFF top_of_seven\n8000 plain\nbad line\n");

  // XAS: the table marks at 1FFF and 3FFF of page 6, entries below them.
  Bytes xas(PAGE_SIZE, 0);
  xas[0x1FFF] = xas[0x3FFF] = 5;
  const char *names[] = {"START", "SCREEN", "LOOP"};
  for (unsigned k = 0; k < 3; ++k) {
    // Entries are nine bytes, growing downwards: seven name characters, then the value word at w.
    // The first has w = 1FFD and ends at 1FFE, right below the mark; the next has w = 1FF4. The
    // values are 8000, 8110 and 8220.
    const unsigned w = 0x1FFF - 2 - 9 * k;
    xas[w] = uint8_t(k * 0x10), xas[w + 1] = uint8_t(0x80 + k);
    std::memset(&xas[w - 7], ' ', 7);
    std::memcpy(&xas[w - 7], names[k], std::strlen(names[k]));
  }
  seed("fuzz_label_tables", "xas", xas);
  // ALASM: a run of records in page 7 (the input's second 16 KB).
  Bytes alasm(2 * PAGE_SIZE, 0);
  unsigned p = PAGE_SIZE + 0x100;
  for (const char *name : {"START", "LOOP", "DATA_1", "END"}) {
    // A record is its length, a value word, two zero bytes and the name backwards. START gives n =
    // 10 and the value 8A00, with "TRATS" at p + 5 to p + 9. The next record follows without a
    // gap.
    const unsigned n = 5 + unsigned(std::strlen(name));
    alasm[p] = uint8_t(n), alasm[p + 1] = 0x00, alasm[p + 2] = uint8_t(0x80 + n);
    for (unsigned i = 0; i < n - 5; ++i) alasm[p + n - 1 - i] = uint8_t(name[i]);
    p += n;
  }
  seed("fuzz_label_tables", "alasm", alasm);

  // Expressions and breakpoint files as the monitor's tests write them.
  const char *expressions[] = {"PC==8000", "OUT==0FE&&VAL==10", "(A||B)&&C",  "!A==0",
                               "M(HL+1)",  "HL->(M 4000)",      "AF'==0AABB", "'a'==61",
                               "BC'+B'",   "  SP  ==  0C000 ",  "A%0",        "DOS&&(IX-1)>=5B00"};
  for (unsigned i = 0; i < sizeof expressions / sizeof *expressions; ++i)
    seed("fuzz_expressions", "expression" + std::to_string(i), std::string(expressions[i]));
  seed("fuzz_breakpoints", "bpx.ini",
       "x0=0x8000\nr0=0x4000-0x4003\nw1=0x2000\nx1=0x0000-0x0010\n"
       "r0=0x10000\nq0=0x1\nx2=0x5\n  w0 = 5B00 - 5B10\n8000-8010\n");

  // The assembler: every line the disassembler prints for a sweep of opcodes.
  std::string lines;
  unsigned count = 0;
  // Five prefixes (00 stands for none) times 86 opcodes make 430 lines: six files of 64 and 46
  // lines for lines_last.
  for (unsigned prefix : {0x00u, 0xCBu, 0xEDu, 0xDDu, 0xFDu}) {
    for (unsigned op = 0; op < 256; op += 3) {
      uint8_t code[DISASM_CODE_BYTES] = {};
      unsigned at = 0;
      if (prefix) code[at++] = uint8_t(prefix);
      code[at] = uint8_t(op);
      // These bytes supply operands for instructions that take any: a word reads as 1234. With a
      // prefix the last one lands at index 3.
      code[at + 1] = 0x34, code[at + 2] = 0x12;
      disassemble(code, 0x8000, false);
      // disassemble leaves its line in the shared disasm_text, so it must be copied before the
      // next call.
      lines += disasm_text;
      lines += '\n';
      if (++count % 64 == 0) {
        seed("fuzz_assembler", "lines" + std::to_string(count / 64), lines);
        lines.clear();
      }
    }
  }
  seed("fuzz_assembler", "lines_last", lines);
}

// ---- skyconv ------------------------------------------------------------------------

void skyconv_seeds() {
  std::string text = "sky picture\nmade by the seeds\n";
  for (int y = 0; y < 384; ++y) {
    // Slanted stripes, with rows 201 to 219 filled completely, so the packer meets both short
    // patterns and long runs.
    for (int x = 0; x < 256; ++x) text += ((x * 7 + y * 3) % 11 < 3 || (y > 200 && y < 220)) ? '1' : '.';
    text += "\n";
  }
  text += "attributes\n";
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 32; ++c) {
      char value[4];
      // Cells whose number divides by 5 get 47 to 4E by column, the others 38: row 0, column 5 is
      // 4C. Two digits and the terminator fit in the four bytes.
      std::snprintf(value, sizeof value, "%02X", (r * 32 + c) % 5 ? 0x38 : 0x47 + (c & 7));
      text += value;
      if (c < 31) text += ' ';
    }
    text += "\n";
  }
  seed("fuzz_skyconv", "pattern.zxp", text);
}

// ---- storage devices ----------------------------------------------------------------

void device_seeds() {
  // IDE: geometry 20/4/16, 40 sectors, a CD of 8 blocks; identify both,
  // read two sectors by LBA, write one, send a READ(10) packet to the CD.
  Bytes ide{20, 0, 4, 16, 0x00, 40, 8};
  // Operations below 0x40 are register writes in the IDE target, which adds 1 to the low three
  // bits: reg(6, 0xA0) becomes the bytes 05 A0.
  auto reg = [&](unsigned r, uint8_t v) { ide.push_back(uint8_t(r - 1)), ide.push_back(v); };
  // A read op takes 1 + 8 m words, m < 64.
  auto read_words = [&](unsigned n) {
    while (n) {
      // Picks the largest m that does not read past n: 256 words become one operation of 249 (m =
      // 31) and seven of one word. A larger count would eat into the next transfer.
      const unsigned m = std::min(63u, (n - 1) / 8);
      ide.push_back(uint8_t(0x80 | m));
      n -= std::min(n, 1 + m * 8);
    }
  };
  reg(6, 0xA0), reg(7, 0xEC), read_words(256);
  // E0 selects the master with LBA addressing; two sectors from LBA 1 are 512 words.
  reg(6, 0xE0), reg(3, 1), reg(4, 0), reg(5, 0), reg(2, 2), reg(7, 0x20), read_words(512);
  reg(2, 1), reg(7, 0x30);
  // Operation 0x60 writes one data word, low byte first; 256 of them fill the sector that command
  // 0x30 expects.
  for (unsigned i = 0; i < 256; ++i) ide.insert(ide.end(), {0x60, uint8_t(i), uint8_t(i * 3)});
  reg(6, 0xB0), reg(7, 0xA1), read_words(256);
  // Registers 4 and 5 hold the byte count limit for the packet command, 0800 = 2048, one CD block.
  reg(4, 0x00), reg(5, 0x08), reg(7, 0xA0);
  // READ(10) has its fields high byte first: block 1 in bytes 2 to 5, one block in bytes 7 and 8.
  // That is 2048 bytes, the 1024 words read below.
  const uint8_t packet[12] = {0x28, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  for (unsigned i = 0; i < 12; i += 2) ide.insert(ide.end(), {0x60, packet[i], packet[i + 1]});
  read_words(1024);
  seed("fuzz_ide", "identify_read_write_packet", ide);

  // SD card: CMD0, CMD8, CMD55 + ACMD41, CMD58, CMD17 block 1, CMD24 block 2.
  Bytes sd{16, 0};
  auto command = [&](unsigned cmd, uint32_t arg) {
    const uint8_t frame[6] = {uint8_t(0x40 | cmd), uint8_t(arg >> 24), uint8_t(arg >> 16),
                              uint8_t(arg >> 8),   uint8_t(arg),       0x95};
    // An odd operation writes the byte after it to the card, so the six-byte frame takes twelve
    // bytes of input.
    for (uint8_t b : frame) sd.push_back(1), sd.push_back(b);
    // An even operation reads 1 + 8 * (op / 2 mod 64) bytes, so 2 gives nine reads.
    sd.push_back(2);  // a few reads for the answer
  };
  command(0, 0), command(8, 0x1AA), command(55, 0), command(41, 0x40000000), command(58, 0);
  command(17, 512);
  // 0x7E gives 505 reads, which with the nine from command makes 514.
  sd.push_back(0x7E);  // a long read: the block
  command(24, 1024);
  sd.push_back(1), sd.push_back(0xFE);
  // After the start token FE come 512 data bytes and two for the CRC.
  for (unsigned i = 0; i < 514; ++i) sd.push_back(1), sd.push_back(uint8_t(i));
  sd.push_back(4);
  command(12, 0);
  seed("fuzz_sdcard", "init_read_write", sd);

  // Host drives: a disk and a CD drive with udev data, mounted partition.
  const std::string fields[] = {
      "1953525168\n",
      "512\n",
      "0\n",
      "ST1000DM003\n",
      "Z1D5ABCD\n",
      "ATA\n",
      "CC43\n",
      "8:0\n",
      "E:ID_MODEL=ST1000DM003-1CH162\nE:ID_MODEL_ENC=ST1000DM003\\x20x\nE:ID_SERIAL_SHORT=Z1D5ABCD\n"
      "E:ID_REVISION=CC43\n",
      "2097151\n",
      "2048\n",
      "5\n",
      "DVD-RAM\n",
      "",
      "TSSTcorp\n",
      "SB01\n",
      "11:0\n",
      "E:ID_VENDOR=TSSTcorp\nE:ID_MODEL=CDDVDW_SH-224DB\n",
      "8:1\n",
      "22 1 0:21 / /proc rw,nosuid - proc proc rw\n36 1 8:1 / /data rw - ext4 /dev/sda1 rw\n",
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n",
  };
  std::string host;
  // The terminator is built as a one-character string because adding the literal "\0" would append
  // nothing. An empty field still leaves its zero byte, so later fields keep their places.
  for (const std::string &f : fields) host += f + std::string(1, '\0');
  seed("fuzz_host_drives", "disk_and_cd", host);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: write_seeds CORPUS_FOLDER\n", stderr);
    return 2;
  }
  corpus = argv[1];
  if (!fuzz_boot()) return 1;
  // The snapshot seeds below read the CPU, the latches and RAM directly, so they come before the
  // paging change.
  fuzz_restore();
  const Bytes sna48 = sna_of_machine();
  seed("fuzz_sna", "booted48.sna", sna48);
  z80_seeds();
  sp_seeds();
  comp.latch_7ffd = 0x13;  // the 128K form: page 3 at the top
  seed("fuzz_sna", "paged128.sna", sna_of_machine());
  // Undoes the paging set for the 128K snapshot before the remaining seeds are made.
  fuzz_restore();
  seed("fuzz_tap", "program.tap", seed_tap());
  tzx_seeds();
  csw_seeds();
  disk_seeds();
  front_seeds();
  config_seeds();
  debugger_seeds();
  skyconv_seeds();
  device_seeds();
  return 0;
}
