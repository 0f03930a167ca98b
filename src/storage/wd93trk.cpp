// Raw MFM tracks: CRC, parsing a track into its ID list, building a track
// from a sector list, and the disk's track memory.
#include "storage/wd93trk.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "storage/wd1793.h"

// Turns the raw bytes of a track into a list of sector IDs and back, and manages the memory block
// that holds a disk's tracks. select_track points a TrackView at one track and, when asked, scans
// it for IDs; format_track goes the other way, writing the listed sectors as track bytes and then
// dropping the view so that the next selection starts afresh. insert_blank_disk cuts one
// allocation into track slots, eject_disk frees it and move_disk hands it to another drive. Views
// keep bare pointers into that block, so they must be invalidated when it is freed or moved.
uint8_t fdc_led_seek, fdc_led_format, fdc_led_write, fdc_led_read;

namespace {

struct CrcTable {
  uint16_t v[256];
  constexpr CrcTable() : v{} {
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t c = uint16_t(i << 8);
      for (int b = 0; b < 8; ++b) c = uint16_t((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
      // Entry 1, for example, reaches 0x8000 after seven shifts and becomes 0x1021 on the eighth.
      v[i] = c;
    }
  }
};
constexpr CrcTable crc_table;

}  // namespace

uint16_t mfm_crc(const uint8_t* p, uint32_t n, uint16_t crc) {
  for (uint32_t i = 0; i < n; ++i) crc = uint16_t((crc << 8) ^ crc_table.v[(crc >> 8) ^ p[i]]);
  return crc;
}

void invalidate_view(TrackView& view) {
  view.drive = nullptr;
  view.data = nullptr;
  view.t_per_byte = 112;
}

void select_track(TrackView& v, FloppyDrive* drive, unsigned cyl, unsigned side, int parse) {
  const uint32_t p = parse ? 1 : 0;
  // The test compares position and parse flag, not track contents: after IDs change in track
  // memory, the view must be invalidated before they are listed again.
  if (v.drive == drive && v.parsed == p && v.cyl == cyl && v.side == side) return;
  v.drive = drive;
  v.parsed = p;
  v.cyl = cyl;
  v.side = side;
  v.count = 0;
  v.overflow = 0;
  if (!drive || cyl >= drive->cylinders || side >= 2 || !drive->track_memory) {
    v.data = nullptr;
    return;
  }
  assert(cyl < MAX_CYLS && "cyl < MAX_CYLS");
  v.data = drive->track_data[cyl][side];
  v.marks = drive->track_marks[cyl][side];
  v.length = drive->track_len[cyl][side];
  // Side 1 of a single-sided disk passes the check above and is caught here by its zero length,
  // which would also break the division below.
  if (!v.length || !v.data) {
    v.data = nullptr;
    return;
  }
  // Five revolutions a second at 3500000 T: 6250 bytes give 3500000 / 31250 = 112.
  v.t_per_byte = 3500000 / (v.length * 5);
  if (!p) return;
  const uint8_t* d = v.data;
  const uint32_t len = v.length;
  for (uint32_t i = 0; i + 8 < len; ++i) {
    // Sector data may hold A1 FE as well, so the mark bit decides. Of three syncs in a row only
    // the last is followed by FE.
    if (d[i] != 0xA1 || d[i + 1] != 0xFE || !mark_bit(v.marks, i)) continue;
    if (v.count == MAX_SECTORS) {
      // More IDs than a view can list can only come from a crafted track
      // (a guest's Write Track or a hand-made image); the rest stay unseen.
      v.overflow = 1;
      break;
    }
    SectorHeader& s = v.sectors[v.count++];
    s.id = v.data + i + 2;
    s.c = d[i + 2];
    s.h = d[i + 3];
    s.r = d[i + 4];
    s.n = d[i + 5];
    s.id_crc = uint16_t(d[i + 6] | d[i + 7] << 8);
    // The CRC runs over FE and the four ID bytes; the preset already accounts for the three syncs.
    const uint16_t crc = mfm_crc(d + i + 1, 5);
    s.id_ok = crc == uint16_t(d[i + 6] << 8 | d[i + 7]);
    s.data = nullptr;
    s.data_len = 0;
    s.data_ok = 0;
    s.data_crc = 0;
    // In format_track's layout the last data sync lies at i + 44, inside this window that ends at
    // i + 50. The loop condition guarantees len > 8, so len - 8 cannot wrap.
    const uint32_t end = (len - 8 < i + 51) ? len - 8 : i + 51;
    for (uint32_t q = i + 8; q < end; ++q) {
      // A sync followed by another marked byte is skipped, so the search settles on the last one
      // of the group; whatever follows that one ends the search.
      if (d[q] != 0xA1 || !mark_bit(v.marks, q) || mark_bit(v.marks, q + 1)) continue;
      if (d[q + 1] == 0xFB || d[q + 1] == 0xF8) {
        const uint32_t dl = 128u << (s.n & 3);
        s.data = v.data + q + 2;
        s.data_len = dl;
        // A data field that runs past the track end is listed but cannot
        // carry a good CRC (the bytes are not there).
        if (q + 2 + dl + 2 <= len) {
          const uint16_t dc = mfm_crc(d + q + 1, dl + 1);
          s.data_ok = dc == uint16_t(d[q + 2 + dl] << 8 | d[q + 3 + dl]);
        } else {
          s.data = nullptr;
          s.data_len = 0;
        }
      }
      break;
    }
  }
}

uint32_t formatted_length(const TrackView& v) {
  // These sums must match what format_track writes: 96 = 80+12+3+1, 62 = 40+12+3+5+2 and 40 =
  // 22+12+3+1+2. Sixteen sectors of 256 bytes need 96 + 16 * 358 = 5824.
  uint32_t n = 96;
  for (uint32_t k = 0; k < v.count; ++k) {
    n += 62;
    if (v.sectors[k].data) n += 40 + (128u << (v.sectors[k].n & 3));
  }
  return n;
}

namespace {

struct TrackWriter {
  uint8_t* d;
  uint8_t* m;
  uint32_t pos = 0;
  void fill(uint8_t b, uint32_t n) {
    // Nothing here checks bounds; the writer relies on format_track comparing the needed length
    // first.
    std::memset(d + pos, b, n);
    pos += n;
  }
  void sync(uint8_t b) {
    for (int k = 0; k < 3; ++k) {
      set_mark(m, pos, true);
      d[pos++] = b;
    }
  }
  void byte(uint8_t b) { d[pos++] = b; }
  void crc(uint32_t from, uint8_t mode, uint16_t stored) {
    // Stored CRCs go out low half first, the order in which select_track packs id_crc.
    if (mode == CRC_STORED) {
      byte(uint8_t(stored));
      byte(uint8_t(stored >> 8));
      return;
    }
    uint16_t c = mfm_crc(d + from, pos - from);
    if (mode == CRC_BAD) c = uint16_t(~c);
    byte(uint8_t(c >> 8));
    byte(uint8_t(c));
  }
};

}  // namespace

bool format_track(TrackView& v) {
  if (!v.data) return false;
  const uint32_t need = formatted_length(v);
  // Must come before the first write, both to leave a refused track untouched and to keep the
  // closing gap's length from wrapping.
  if (need > v.length) return false;
  // The track is cleared before sectors are copied, so their data must lie outside it to survive.
  std::memset(v.data, 0, v.length);
  std::memset(v.marks, 0, (v.length + 7) / 8);
  TrackWriter w{v.data, v.marks};
  w.fill(0x4E, 80);
  w.fill(0x00, 12);
  w.sync(0xC2);
  w.byte(0xFC);
  for (uint32_t k = 0; k < v.count; ++k) {
    const SectorHeader& s = v.sectors[k];
    w.fill(0x4E, 40);
    w.fill(0x00, 12);
    w.sync(0xA1);
    uint32_t from = w.pos;
    w.byte(0xFE);
    w.byte(s.c);
    w.byte(s.h);
    w.byte(s.r);
    w.byte(s.n);
    w.crc(from, s.id_ok, s.id_crc);
    if (!s.data) continue;
    w.fill(0x4E, 22);
    w.fill(0x00, 12);
    w.sync(0xA1);
    from = w.pos;
    w.byte(0xFB);
    const uint32_t dl = 128u << (s.n & 3);
    // ZERO_DATA is a marker, not a readable address, so it has to be caught before the copy.
    if (s.data == ZERO_DATA) w.fill(0, dl);
    else {
      std::memmove(v.data + w.pos, s.data, dl);
      w.pos += dl;
    }
    w.crc(from, s.data_ok, uint16_t(s.data_crc));
  }
  w.fill(0x4E, v.length - w.pos);
  // The pointers of the list now point at old contents: parse again.
  v.parsed = 0;
  v.count = 0;
  v.drive = nullptr;
  return true;
}

bool insert_blank_disk(FloppyDrive& drive, unsigned cylinders, unsigned sides) {
  eject_disk(drive);
  if (!cylinders || cylinders > MAX_CYLS || !sides || sides > 2) return false;
  // Rounded up to whole 4096-byte units: one slot of 7032 bytes takes 8192.
  const uint32_t size = (cylinders * sides * TRACK_SLOT + 4095) & ~4095u;
  uint8_t* mem = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!mem) return false;
  drive.track_memory = mem;
  drive.track_memory_size = size;
  drive.cylinders = cylinders;
  drive.sides = sides;
  for (unsigned c = 0; c < cylinders; ++c)
    for (unsigned s = 0; s < sides; ++s) {
      // Sides of a cylinder are adjacent: with two sides, cylinder 3 side 1 is slot 7.
      uint8_t* slot = mem + (c * sides + s) * TRACK_SLOT;
      drive.track_len[c][s] = STD_TRACK_LEN;
      drive.track_data[c][s] = slot;
      drive.track_marks[c][s] = slot + STD_TRACK_LEN;
    }
  return true;
}

void eject_disk(FloppyDrive& d) {
  std::free(d.track_memory);
  d.motor_off_t = 0;
  d.head_cyl = 0;
  d.track_memory = nullptr;
  d.track_memory_size = 0;
  d.cylinders = d.sides = 0;
  std::memset(d.track_len, 0, sizeof d.track_len);
  std::memset(d.track_data, 0, sizeof d.track_data);
  std::memset(d.track_marks, 0, sizeof d.track_marks);
  d.file_name[0] = 0;
  d.description[0] = 0;
  d.modified = 0;
  d.save_format = 0;
  if (d.number < 4) config.write_protect[d.number] = 0;
  invalidate_view(d.view);
}

void move_disk(FloppyDrive& to, FloppyDrive& from) {
  // Clears the target's file name, modified flags and save format too, which are not copied below.
  // Both arguments must be different drives, or the disk is freed here.
  eject_disk(to);
  to.track_memory = from.track_memory;
  to.track_memory_size = from.track_memory_size;
  to.cylinders = from.cylinders;
  to.sides = from.sides;
  std::memcpy(to.track_len, from.track_len, sizeof to.track_len);
  std::memcpy(to.track_data, from.track_data, sizeof to.track_data);
  std::memcpy(to.track_marks, from.track_marks, sizeof to.track_marks);
  std::memcpy(to.description, from.description, sizeof to.description);
  // The block now belongs to the target; without this the next call would free it.
  from.track_memory = nullptr;
  eject_disk(from);
  invalidate_view(to.view);
  // The controller may hold views of either drive.
  invalidate_view(fdc.drives[to.number & 3].view);
}

void free_all_drives() {
  for (FloppyDrive& d : fdc.drives) eject_disk(d);
}

unsigned drive_index(const FloppyDrive& drive) { return drive.number & 3; }

void dump_track(const TrackView& v) {
  std::printf("\n%d/%d:", int(v.cyl), int(v.side));
  if (!v.data) {
    std::printf("<e>");
    return;
  }
  if (!v.parsed) {
    std::printf("<n>");
    return;
  }
  for (uint32_t i = 0; i < v.count; ++i) {
    const SectorHeader& s = v.sectors[i];
    std::printf("%c%02X-%02X-%02X-%02X,%c%c%c", i ? ' ' : '<', s.c, s.h, s.r, s.n, s.id_ok ? '+' : '-',
                s.data_ok ? '+' : '-', s.data ? 'd' : 'h');
  }
  std::printf(">");
}
