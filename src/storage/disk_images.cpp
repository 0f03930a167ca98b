// Disk image readers and TR-DOS disks: sector images laid out on fresh
// tracks, sector lists with IDs turned into tracks, raw tracks copied, and
// TR-DOS files added to a blank TR-DOS disk.
#include "storage/disk_images.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/settings.h"
#include "host/console.h"
#include "storage/wd1793.h"
#include "storage/wldr_td0.h"

// Turns an image file held in snbuf into a floppy disk in a drive. load_disk_image picks a reader
// by file type, which builds the disk in `scratch`; a good result is moved into the target drive,
// and a bad one is dropped with its reason in last_error. The sector readers fill in the sector
// list of the drive's one TrackView and have format_track lay it out, while UDI tracks are copied
// raw. TR-DOS files go in through trdos_add_file, which edits the formatted sectors in place and
// renews their checksums. As that view is shared, selecting another track makes earlier
// SectorHeader pointers stale.
const uint8_t trdos_interleave[3][16] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16},
    {1, 12, 7, 2, 13, 8, 3, 14, 9, 4, 15, 10, 5, 16, 11, 6},
};

namespace {

constexpr unsigned TRDOS_CYLS = 86;
constexpr unsigned TRDOS_SECTORS = TRDOS_CYLS * 2 * 16;  // 2752
constexpr unsigned ISD_CYLS = 80;

// New disks are built here and moved into the target drive only when the
// whole image was good.
FloppyDrive scratch;
// Holds a pointer, not a copy, so messages must outlive the call that sets them, as string
// literals do.
const char* last_error = "";

bool fail(const char* why) {
  last_error = why;
  return false;
}

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before its shift, as shifting it into the sign bit of an int
// would be wrong.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

// A setting outside 0..2 falls back to plain sequential order.
const uint8_t* interleave() { return trdos_interleave[config.interleave < 3 ? config.interleave : 0]; }

// A TR-DOS disk whose logical sector L holds image bytes L*256.. (zeros
// beyond `size`; no image at all for a blank disk).
bool build_trdos_tracks(FloppyDrive& d, const uint8_t* image, uint32_t size) {
  if (!insert_blank_disk(d, TRDOS_CYLS, 2)) return fail("out of memory for the disk");
  // Shared by all tracks: the sector headers point into it, so format_track must run before the
  // next pass overwrites it.
  static uint8_t track_buf[16 * 256];
  const uint8_t* il = interleave();
  for (unsigned c = 0; c < TRDOS_CYLS; ++c)
    for (unsigned s = 0; s < 2; ++s) {
      TrackView& v = d.view;
      select_track(v, &d, c, s, 0);
      std::memset(track_buf, 0, sizeof track_buf);
      // Sides alternate within a cylinder: cylinder 1 side 0 starts at 8192. An image of 5000
      // bytes fills the first track, puts 904 bytes on the second and leaves zeros after that.
      const uint32_t base = (c * 2 + s) * 16 * 256;
      if (image && base < size)
        std::memcpy(track_buf, image + base, size - base < sizeof track_buf ? size - base : sizeof track_buf);
      for (unsigned k = 0; k < 16; ++k) {
        SectorHeader& h = v.sectors[k];
        h = SectorHeader{};
        h.c = uint8_t(c);
        h.h = 0;
        h.r = il[k];
        h.n = 1;
        // Data follows the sector number, not the position on the track: with the second
        // interleave, position 1 holds sector 9 and takes its data from offset 2048.
        h.data = image ? track_buf + (il[k] - 1) * 256 : ZERO_DATA;
      }
      v.count = 16;
      format_track(v);
    }
  return true;
}

// L = 37 is cylinder 1, side 0, sector 6. This moves d.view to that track, so sector pointers
// obtained earlier must be fetched again.
SectorHeader* logical_sector(FloppyDrive& d, unsigned L) {
  select_track(d.view, &d, L / 32, (L / 16) % 2, 1);
  if (!d.view.data) return nullptr;
  SectorHeader* s = find_trdos_sector(d.view, L % 16 + 1);
  // TR-DOS sectors are 256 bytes; anything else is not a TR-DOS disk.
  return s && s->data && s->data_len == 256 ? s : nullptr;
}

// Sector 9 of the first track holds the disk's free space and file count. The view stays on that
// track, so catalogue sectors can be looked up right after.
SectorHeader* info_sector(FloppyDrive& d) {
  select_track(d.view, &d, 0, 0, 1);
  SectorHeader* s = find_trdos_sector(d.view, 9);
  return s && s->data && s->data_len == 256 ? s : nullptr;
}

bool read_trd(FloppyDrive& d) { return build_trdos_tracks(d, snbuf, snapsize); }

// Both formats have five sectors of 1024 bytes a track. PRO disks number the sectors 1-5 and store
// the side in the ID, but their very first track keeps the ISD numbering with 9 as the last
// sector. A short image is padded with zeros.
bool read_isd_pro(FloppyDrive& d, bool pro) {
  if (!insert_blank_disk(d, ISD_CYLS, 2)) return fail("out of memory for the disk");
  static uint8_t buf[5 * 1024];
  static const uint8_t isd_numbers[5] = {1, 2, 3, 4, 9};
  static const uint8_t pro_numbers[5] = {1, 2, 3, 4, 5};
  for (unsigned c = 0; c < ISD_CYLS; ++c)
    for (unsigned s = 0; s < 2; ++s) {
      TrackView& v = d.view;
      select_track(v, &d, c, s, 0);
      const uint32_t base = c * 10240 + s * 5120;
      std::memset(buf, 0, sizeof buf);
      if (base < snapsize) std::memcpy(buf, snbuf + base, snapsize - base < sizeof buf ? snapsize - base : sizeof buf);
      const uint8_t* numbers = (!pro || (c == 0 && s == 0)) ? isd_numbers : pro_numbers;
      for (unsigned k = 0; k < 5; ++k) {
        SectorHeader& h = v.sectors[k];
        h = SectorHeader{};
        h.c = uint8_t(c);
        h.h = pro ? uint8_t(s) : 0;
        h.r = numbers[k];
        h.n = 3;
        h.data = buf + k * 1024;
      }
      v.count = 5;
      format_track(v);
    }
  return true;
}

bool read_fdi(FloppyDrive& d) {
  const uint8_t* f = snbuf;
  const uint32_t size = snapsize;
  if (size < 14 || std::memcmp(f, "FDI", 3)) return fail("not an FDI image");
  const unsigned cyls = f[4], sides = f[6];
  if (!cyls || cyls > MAX_CYLS || !sides || sides > 2) return fail("FDI geometry out of range");
  const uint32_t text_off = rd16(f + 8), data_off = rd16(f + 10), extra = rd16(f + 12);
  if (!insert_blank_disk(d, cyls, sides)) return fail("out of memory for the disk");
  uint32_t n = 0;
  // Bounded by the end of the file and by the room in `description`, with one byte kept for the
  // terminator.
  for (uint32_t p = text_off; p < size && f[p] && n < sizeof d.description - 1; ++p) d.description[n++] = char(f[p]);
  d.description[n] = 0;
  std::vector<uint8_t> track_buf;
  // Track headers follow the 14-byte header and its extra block. Each has 7 bytes, then 7 more for
  // every sector.
  uint32_t pos = 14 + extra;
  for (unsigned c = 0; c < cyls; ++c)
    for (unsigned s = 0; s < sides; ++s) {
      if (pos + 7 > size) return fail("FDI track list is truncated");
      const uint32_t toff = rd32(f + pos);
      const unsigned count = f[pos + 6];
      pos += 7;
      if (pos + 7 * count > size) return fail("FDI track list is truncated");
      TrackView& v = d.view;
      select_track(v, &d, c, s, 0);
      // Each sector gets a 1024-byte slot, the largest size the code 0..3 can give. The buffer is
      // sized before pointers into it are taken, since growing it later would invalidate them.
      track_buf.assign(size_t(count) * 1024, 0);
      for (unsigned i = 0; i < count; ++i, pos += 7) {
        SectorHeader& h = v.sectors[i];
        h = SectorHeader{};
        h.c = f[pos];
        h.h = f[pos + 1];
        h.r = f[pos + 2];
        h.n = f[pos + 3];
        const uint8_t flags = f[pos + 4];
        // Bit 6 marks a sector with an ID but no data, so its header keeps the default data
        // pointer.
        if (flags & 0x40) continue;
        // Summed in 64 bits, so that large offsets from the file cannot wrap past the check below.
        const uint64_t off = uint64_t(data_off) + toff + rd16(f + pos + 5);
        if (off + 128 > size) return fail("FDI sector data lies beyond the end of the file");
        const uint32_t len = 128u << (h.n & 3);
        uint8_t* dst = track_buf.data() + i * 1024;
        // A sector cut short by the end of the file keeps zeros in the rest, provided that at
        // least 128 bytes are there.
        std::memcpy(dst, f + off, size - off < len ? size - off : len);
        h.data = dst;
        // The flag bit that says the checksum is good depends on the size: a 256-byte sector, n =
        // 1, looks at bit 1.
        h.data_ok = (flags & (1u << (h.n & 3))) ? CRC_COMPUTED : CRC_BAD;
      }
      v.count = count;
      // Checked before formatting, as the sector list comes from the file and may need more than
      // the track holds.
      if (formatted_length(v) > v.length) return fail("track too long");
      format_track(v);
    }
  return true;
}

// Two passes: the first checks every track and adds up the sizes, the second copies without
// further checks. The drive's old disk is ejected only after the first has succeeded.
bool read_udi(FloppyDrive& d) {
  const uint8_t* f = snbuf;
  const uint32_t size = snapsize;
  if (size < 16 + 4 || std::memcmp(f, "UDI!", 4)) return fail("not a UDI image");
  const unsigned cyls = f[9] + 1u, sides = f[10] + 1u;
  if (cyls > MAX_CYLS || sides > 2) return fail("UDI geometry out of range");
  uint64_t total = 0;
  uint32_t pos = 16;
  for (unsigned c = 0; c < cyls; ++c)
    for (unsigned s = 0; s < sides; ++s) {
      if (pos + 3 > size) return fail("UDI track list is truncated");
      if (f[pos] != 0) return fail("UDI track of an unknown type");
      const uint32_t len = rd16(f + pos + 1);
      // One byte per track byte plus one mark bit each, rounded up: 6250 bytes need 782 more, 7032
      // in all.
      const uint32_t bytes = len + (len + 7) / 8;
      pos += 3;
      if (uint64_t(pos) + bytes > size) return fail("UDI track list is truncated");
      pos += bytes;
      total += bytes;
    }
  eject_disk(d);
  const uint32_t block = uint32_t((total + 4095) & ~uint64_t(4095));
  uint8_t* mem = static_cast<uint8_t*>(std::calloc(block ? block : 4096, 1));
  if (!mem) return fail("out of memory for the disk");
  d.track_memory = mem;
  d.track_memory_size = block;
  d.cylinders = cyls;
  d.sides = sides;
  pos = 16;
  uint8_t* next = mem;
  for (unsigned c = 0; c < cyls; ++c)
    for (unsigned s = 0; s < sides; ++s) {
      const uint32_t len = rd16(f + pos + 1);
      const uint32_t bytes = len + (len + 7) / 8;
      pos += 3;
      std::memcpy(next, f + pos, bytes);
      d.track_len[c][s] = len;
      d.track_data[c][s] = next;
      d.track_marks[c][s] = next + len;
      next += bytes;
      pos += bytes;
    }
  if (f[11] & 1) {
    uint32_t n = 0;
    for (uint32_t p = pos; p < size && f[p] && n < sizeof d.description - 1; ++p) d.description[n++] = char(f[p]);
    d.description[n] = 0;
  }
  return true;
}

// Free space starts at track 1, sector 0, with 2544 sectors: 160 tracks of 16, less the system
// track. The bytes not set here, such as the file count, rely on the disk being blank.
void put_info_defaults(uint8_t* info) {
  info[0xE2] = 1;
  info[0xE3] = 0x16;
  info[0xE5] = uint8_t(2544 & 0xFF);
  info[0xE6] = uint8_t(2544 >> 8);
  info[0xE7] = 0x10;
  std::memset(info + 0xEA, ' ', 9);
  std::memset(info + 0xF5, ' ', 8);
}

bool read_scl(FloppyDrive& d) {
  const uint8_t* f = snbuf;
  const uint32_t size = snapsize;
  if (size < 9 || std::memcmp(f, "SINCLAIR", 8)) return fail("not an SCL archive");
  const unsigned n = f[8];
  const uint32_t data_start = 9 + 14 * n;
  if (data_start > size) return fail("SCL catalogue is truncated");
  uint32_t total = 0;
  // Byte 13 of an entry is the file's length in sectors.
  for (unsigned i = 0; i < n; ++i) total += f[9 + 14 * i + 13];
  if (data_start + uint64_t(total) * 256 > size) return fail("SCL file data is truncated");
  if (n > 128) return fail("SCL holds more than 128 files");
  if (total > TRDOS_SECTORS - 16) return fail("SCL files do not fit a TR-DOS disk");
  if (!make_trdos_disk(d)) return false;
  // The default count of free sectors would refuse such an archive, though the 86 cylinders have
  // room. It is raised to exactly the total, so it ends at 0; 2600 sectors are stored as 0x28,
  // 0x0A.
  if (total > 2544) {
    SectorHeader* info = info_sector(d);
    if (!info) return fail("no TR-DOS information sector");
    info->data[0xE5] = uint8_t(total);
    info->data[0xE6] = uint8_t(total >> 8);
    rewrite_data_crc(d.view, *info);
  }
  uint32_t p = data_start;
  for (unsigned i = 0; i < n; ++i) {
    const uint8_t* entry = f + 9 + 14 * i;
    if (!trdos_add_file(d, entry, f + p)) return fail("SCL file does not fit the disk");
    p += entry[13] * 256u;
  }
  return true;
}

bool add_hobeta(FloppyDrive& d, const uint8_t* file, uint32_t size) {
  if (size < 17) return fail("hobeta file is too short");
  uint8_t header[17];
  std::memcpy(header, file, 17);
  // The sector count is at byte 14 in this header, while trdos_add_file expects it at byte 13 and
  // copies just the first 14 bytes.
  header[13] = header[14];
  if (17 + header[14] * 256u > size) return fail("hobeta file is truncated");
  if (!trdos_add_file(d, header, file + 17)) return fail("the file does not fit the TR-DOS disk");
  return true;
}

}  // namespace

// The cylinder in the ID must match as well, so a sector with a foreign ID is not found. The first
// match wins.
SectorHeader* find_trdos_sector(TrackView& v, unsigned r) {
  for (uint32_t i = 0; i < v.count; ++i)
    if (v.sectors[i].r == r && v.sectors[i].c == v.cyl) return &v.sectors[i];
  return nullptr;
}

void rewrite_data_crc(TrackView& v, SectorHeader& s) {
  if (!s.data || !v.data) return;
  // The checksum covers the byte before the data too, and is stored high byte first right behind
  // it. So s.data must point into a formatted track, not into a loose buffer.
  const uint16_t crc = mfm_crc(s.data - 1, s.data_len + 1);
  s.data[s.data_len] = uint8_t(crc >> 8);
  s.data[s.data_len + 1] = uint8_t(crc);
  s.data_ok = 1;
}

uint32_t trdos_write_sector(TrackView& v, unsigned r, const uint8_t* data) {
  SectorHeader* s = find_trdos_sector(v, r);
  if (!s || !s->data) return 0;
  // The caller may have edited the sector in place; then only the checksum needs renewing.
  if (data != s->data) std::memcpy(s->data, data, s->data_len);
  rewrite_data_crc(v, *s);
  return s->data_len;
}

bool make_trdos_disk(FloppyDrive& d) {
  if (!build_trdos_tracks(d, nullptr, 0)) return false;
  SectorHeader* info = info_sector(d);
  if (!info) return true;
  put_info_defaults(info->data);
  rewrite_data_crc(d.view, *info);
  return true;
}

// Takes a 14-byte catalogue entry and entry[13] * 256 bytes of data. It returns false without
// touching the disk when the catalogue is full, space is short or a sector is missing.
bool trdos_add_file(FloppyDrive& d, const uint8_t* entry, const uint8_t* data) {
  SectorHeader* info = info_sector(d);
  if (!info) return false;
  const unsigned files = info->data[0xE4];
  const unsigned k = entry[13];
  const unsigned free_sectors = rd16(info->data + 0xE5);
  // Track times 16 plus sector: a blank disk gives 16, the first sector after the system track.
  const unsigned first = info->data[0xE2] * 16u + info->data[0xE1];
  if (files >= 128 || free_sectors < k) return false;
  SectorHeader* cat = find_trdos_sector(d.view, files / 16 + 1);
  if (!cat || !cat->data) return false;
  // Every sector must be there before anything is written, so a refused
  // file leaves the disk as it was.
  for (unsigned j = 0; j < k; ++j)
    if (!logical_sector(d, first + j)) return false;
  // The check above moved the view to other tracks, so both pointers have to be looked up again.
  info = info_sector(d);
  cat = find_trdos_sector(d.view, files / 16 + 1);
  // File 20 goes to catalogue sector 2 at offset 320 % 256 = 64.
  uint8_t* e = cat->data + (files * 16) % 256;
  std::memcpy(e, entry, 14);
  e[14] = info->data[0xE1];
  e[15] = info->data[0xE2];
  rewrite_data_crc(d.view, *cat);
  // 20 sectors from 16 on end at 36, so the next free place is track 2, sector 4.
  const unsigned next = first + k;
  info->data[0xE4] = uint8_t(files + 1);
  info->data[0xE5] = uint8_t((free_sectors - k) & 0xFF);
  info->data[0xE6] = uint8_t((free_sectors - k) >> 8);
  info->data[0xE1] = uint8_t(next % 16);
  info->data[0xE2] = uint8_t(next / 16);
  rewrite_data_crc(d.view, *info);
  // Comes last because logical_sector moves the view, after which `info` and `cat` could no longer
  // be used.
  for (unsigned j = 0; j < k; ++j) {
    SectorHeader* s = logical_sector(d, first + j);
    std::memcpy(s->data, data + j * 256, 256);
    rewrite_data_crc(d.view, *s);
  }
  return true;
}

// Adds the configured boot file to a TR-DOS disk that has none. It quietly does nothing when the
// information sector does not look right, a catalogue sector is missing or the file cannot be
// opened.
void add_boot_file(FloppyDrive& d) {
  SectorHeader* info = info_sector(d);
  if (!info || info->c != 0 || info->n != 1) return;
  const uint8_t* b = info->data;
  bool blanks = true, zeros = true;
  // The nine bytes must be all blanks or all zeros; a mixture is taken as a sign of another kind
  // of disk.
  for (int i = 0xEA; i <= 0xF2; ++i) {
    blanks &= b[i] == ' ';
    zeros &= b[i] == 0;
  }
  if (b[0] != 0 || b[0xE7] != 0x10 || !(blanks || zeros) || b[0xE3] < 0x16 || b[0xE3] > 0x19) return;
  for (unsigned r = 1; r <= 8; ++r) {
    SectorHeader* cat = find_trdos_sector(d.view, r);
    if (!cat || !cat->data) return;
    for (unsigned e = 0; e < 16; ++e)
      if (!std::memcmp(cat->data + e * 16, "boot    B", 9)) return;
  }
  FILE* file = std::fopen(config.boot, "rb");
  if (!file) return;
  std::vector<uint8_t> buf(SNBUF_SIZE);
  const size_t n = std::fread(buf.data(), 1, buf.size(), file);
  std::fclose(file);
  // A boot file that is refused must not replace the message of the image load itself.
  const char* saved = last_error;
  add_hobeta(d, buf.data(), uint32_t(n));
  last_error = saved;
}

const char* disk_image_error() { return last_error; }

// Returns 1 on success. On failure the target drive keeps its disk.
uint8_t load_disk_image(int drive, FileType type) {
  last_error = "";
  if (drive < 0 || drive > 3) return 0;
  FloppyDrive& target = fdc.drives[drive];
  scratch.number = 0xFF;  // not a real drive: its eject leaves config alone
  eject_disk(scratch);
  bool ok;
  switch (type) {
    case FT_HOBETA:
      // With a disk already in the drive, the file is added to it directly rather than to a new
      // one; this needs no scratch copy, as trdos_add_file checks everything before it writes.
      if (target.track_memory) {
        ok = add_hobeta(target, snbuf, snapsize);
        if (!ok) print_errorf("disk image refused: %s", last_error);
        return ok;
      }
      ok = make_trdos_disk(scratch) && add_hobeta(scratch, snbuf, snapsize);
      break;
    case FT_SCL: ok = read_scl(scratch); break;
    case FT_TRD: ok = read_trd(scratch); break;
    case FT_FDI: ok = read_fdi(scratch); break;
    case FT_TD0: ok = load_td0(scratch, &last_error); break;
    case FT_UDI: ok = read_udi(scratch); break;
    case FT_ISD: ok = read_isd_pro(scratch, false); break;
    case FT_PRO: ok = read_isd_pro(scratch, true); break;
    default: return 0;
  }
  if (!ok) {
    eject_disk(scratch);
    // Covers a reader that failed without giving a reason.
    if (!*last_error) last_error = "bad disk image";
    print_errorf("disk image refused: %s", last_error);
    return 0;
  }
  move_disk(target, scratch);
  return 1;
}
