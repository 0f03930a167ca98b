// Disk image writers, the save dialog's format table and the per-drive save
// question. Files are written to a temporary name in the target's folder and
// renamed over the target only after every byte reached the disk.
#include "storage/disk_writers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "config/settings.h"
#include "host/console.h"
#include "host/dialog_stubs.h"
#include "host/host_services.h"
#include "machine/cmos.h"
#include "machine/exit_path.h"
#include "screen/status.h"
#include "storage/disk_images.h"
#include "storage/wd1793.h"
#include "storage/wldr_td0.h"

// Turns the disk held in a drive into an image file and runs the dialogs that lead there. The
// questions about changed disks end in save_image_as, which picks name and format and passes
// write_disk_image as a callback to the code that owns the temporary file. The format writers read
// the disk track by track through one shared parsed view, except UDI, which copies the raw track
// bytes. A drive's `modified` flag carries the outcome: only a successful save from the dialog
// clears it here, and the callers read it back to learn whether the disk was saved.
bool (*save_snapshot_file)(FILE* file) = nullptr;

namespace {

constexpr unsigned TRD_MIN_CYLS = 80;

// Appends the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A private view, so that writing never disturbs what the controller holds.
TrackView& parse(FloppyDrive& d, unsigned c, unsigned s) {
  // One static view serves every call, so the reference from an earlier call shows the new track
  // after the next one. Take what is needed from a track before parsing another.
  static TrackView v;
  invalidate_view(v);
  select_track(v, &d, c, s, 1);
  return v;
}

// An empty range counts as zero, so a sector with a data length of 0 does not count as carrying
// data.
bool all_zero(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// Cylinders a TRD must hold: at least 80 (the classic image size), and
// every cylinder beyond that which carries data or TR-DOS files.
unsigned trd_cylinders(FloppyDrive& d) {
  unsigned used = TRD_MIN_CYLS;
  TrackView& info_track = parse(d, 0, 0);
  // Sector 9 of track 0 is the TR-DOS disk information sector; 0x10 at 0xE7 is the TR-DOS mark.
  // Without it the first-free position below means nothing and is not used.
  if (SectorHeader* info = find_trdos_sector(info_track, 9); info && info->data && info->data[0xE7] == 0x10) {
    // 0xE2 holds the first free track and 0xE1 the sector in it. Track 161, sector 4 gives 161 *
    // 16 + 4 = 2580 sectors in use, and (2580 + 31) / 32 rounds that up to 81 cylinders of 32
    // sectors.
    const unsigned first_free = info->data[0xE2] * 16u + info->data[0xE1];
    const unsigned cyls = (first_free + 31) / 32;
    if (cyls > used) used = cyls;
  }
  // Runs from the last cylinder down to `used`, so the first one found with data is the highest
  // that must be kept. Empty cylinders below it are kept too.
  for (unsigned c = d.cylinders; c-- > used;) {
    bool data = false;
    for (unsigned s = 0; s < 2 && !data; ++s) {
      TrackView& v = parse(d, c, s);
      for (uint32_t k = 0; k < v.count && !data; ++k)
        data = v.sectors[k].data && !all_zero(v.sectors[k].data, v.sectors[k].data_len);
    }
    if (data) {
      used = c + 1;
      break;
    }
  }
  return used > MAX_CYLS ? MAX_CYLS : used;
}

// Three letters per format, found at 3 * (type - FT_TRD). The six FileType values must therefore
// be consecutive and in this order; disk_formats only sets the order of the rows in the dialog.
const char* const format_names = "TRDFDITD0UDIISDPRO";
const FileType disk_formats[6] = {FT_TRD, FT_FDI, FT_TD0, FT_UDI, FT_ISD, FT_PRO};

// One row of the save dialog: the drive to save (-1 for a snapshot), the extension to add, without
// its dot, and the format to write.
struct SaveEntry {
  int drive;
  std::string ext;
  FileType type;
};

bool ends_with_ci(const char* s, const char* tail) {
  const size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && !strcasecmp(s + n - m, tail);
}

// Accepts both separators and returns the later one, or null when there is none.
const char* last_slash(const char* s) {
  const char* a = std::strrchr(s, '/');
  const char* b = std::strrchr(s, '\\');
  return a > b ? a : b;
}

bool folder_exists(const std::string& folder) {
  struct stat st;
  return !stat(folder.c_str(), &st) && S_ISDIR(st.st_mode);
}

// CantOpen means no temporary file could be set up; WriteError covers every later failure, the
// rename included. The dialog shows a different message for each.
enum class WriteResult { Ok, CantOpen, WriteError };

// Writes through `writer` into a temporary file beside `path`, then renames.
template <class Writer>
WriteResult write_file_safely(const char* path, Writer writer) {
  // The temporary file sits in the target's own folder because rename cannot move a file to
  // another file system.
  std::string tmp = std::string(path) + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  const int fd = mkstemp(name.data());
  if (fd < 0) return WriteResult::CantOpen;
  struct stat st;
  // mkstemp creates the file readable by its owner alone. An existing target passes on its
  // permissions; a new file gets the usual ones, for example 0666 & ~022 = 0644. The umask can
  // only be read by setting it, hence the call that puts it back.
  if (!stat(path, &st)) fchmod(fd, st.st_mode & 07777);
  else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  FILE* f = fdopen(fd, "wb");
  // Until fdopen succeeds the descriptor has to be closed here; afterwards fclose closes it along
  // with the stream.
  if (!f) {
    close(fd);
    unlink(name.data());
    return WriteResult::CantOpen;
  }
  bool ok = writer(f);
  // `ok` stands last in each line so that the call runs even after an earlier failure. The stream
  // must be closed in any case, and fsync comes before the rename so that the target name never
  // points to data still waiting to be written.
  ok = std::fflush(f) == 0 && ok;
  ok = !std::ferror(f) && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok && std::rename(name.data(), path) != 0) ok = false;
  if (!ok) {
    unlink(name.data());
    return WriteResult::WriteError;
  }
  return WriteResult::Ok;
}

}  // namespace

uint32_t udi_crc(const uint8_t* data, uint32_t length) {
  int32_t reg = -1;
  for (uint32_t i = 0; i < length; ++i) {
    // XOR with the inverted byte equals inverting the register first, and it is inverted again
    // after the eight shifts. A zero byte at the start takes 0xFFFFFFFF to 0 and back to
    // 0xFFFFFFFF.
    reg ^= int32_t(~uint32_t(data[i]));
    for (int k = 0; k < 8; ++k) {
      const bool t = reg & 1;
      // The register is signed for this shift. An unsigned one would feed in zeros and give
      // another checksum whenever the top bit is set.
      reg >>= 1;  // arithmetic: the top bit stays
      if (t) reg ^= int32_t(0xEDB88320u);
    }
    reg = ~reg;
  }
  return uint32_t(reg);
}

bool save_trd(FloppyDrive& d, FILE* file) {
  static const uint8_t zeros[256] = {};
  // Counted before the loop, since trd_cylinders uses the same shared view as the tracks below.
  const unsigned sectors = trd_cylinders(d) * 32;
  TrackView* v = nullptr;
  // L is the sector's place in the image. L = 53 is cylinder 1, side 1, sector number 6: 1 * 32 +
  // 1 * 16 + 5.
  for (unsigned L = 0; L < sectors; ++L) {
    if (L % 16 == 0) v = &parse(d, L / 32, (L / 16) % 2);  // once per track
    const SectorHeader* s = find_trdos_sector(*v, L % 16 + 1);
    // A missing or short sector is written as zeros, so that every later sector keeps its offset.
    const uint8_t* data = s && s->data && s->data_len >= 256 ? s->data : zeros;
    if (std::fwrite(data, 1, 256, file) != 256) return false;
  }
  return true;
}

bool save_fdi(FloppyDrive& d, FILE* file) {
  uint32_t total = 0;
  for (unsigned c = 0; c < d.cylinders; ++c)
    for (unsigned s = 0; s < d.sides; ++s) {
      const uint32_t n = parse(d, c, s).count;
      // The sector count is stored in one byte, hence the limit of 255. All three passes over the
      // disk must apply it alike, or the offsets stop matching the data.
      total += n > 255 ? 255 : n;
    }
  const uint32_t text_len = uint32_t(std::strlen(d.description));
  // 14 header bytes, then 7 for each track and 7 for each sector. With 80 x 2 tracks of 16 sectors
  // that is 14 + 7 * (160 + 2560) = 19054.
  const uint32_t text_off = 14 + 7 * (d.cylinders * d.sides + total);
  const uint32_t data_off = text_off + text_len + 1;
  std::vector<uint8_t> h = {'F', 'D', 'I', 0};
  put16(h, d.cylinders);
  put16(h, d.sides);
  put16(h, text_off);
  put16(h, data_off);
  put16(h, 0);
  uint32_t track_off = 0;
  for (unsigned c = 0; c < d.cylinders; ++c)
    for (unsigned s = 0; s < d.sides; ++s) {
      TrackView& v = parse(d, c, s);
      const uint32_t n = v.count > 255 ? 255 : v.count;
      // Track offsets count from the start of the data area, sector offsets from the start of
      // their track.
      put32(h, track_off);
      put16(h, 0);
      h.push_back(uint8_t(n));
      uint32_t sector_off = 0;
      for (uint32_t k = 0; k < n; ++k) {
        const SectorHeader& sh = v.sectors[k];
        uint8_t flags = 0;
        if (!sh.data) flags |= 0x40;
        else {
          // The bit for the sector's size code is set only when its data CRC is good: n = 1 gives
          // 0x02. A sector with a bad CRC keeps its data but has no such bit.
          if (sh.data_ok) flags |= uint8_t(1u << (sh.n & 3));
          // The byte before the data is its address mark; 0xF8 marks deleted data.
          if (sh.data[-1] == 0xF8) flags |= 0x80;
        }
        h.insert(h.end(), {sh.c, sh.h, sh.r, sh.n, flags});
        put16(h, sector_off);
        sector_off += sh.data ? sh.data_len : 0;
      }
      track_off += sector_off;
    }
  h.insert(h.end(), d.description, d.description + text_len + 1);
  if (std::fwrite(h.data(), 1, h.size(), file) != h.size()) return false;
  for (unsigned c = 0; c < d.cylinders; ++c)
    for (unsigned s = 0; s < d.sides; ++s) {
      TrackView& v = parse(d, c, s);
      const uint32_t n = v.count > 255 ? 255 : v.count;
      for (uint32_t k = 0; k < n; ++k)
        if (v.sectors[k].data &&
            std::fwrite(v.sectors[k].data, 1, v.sectors[k].data_len, file) != v.sectors[k].data_len)
          return false;
    }
  return true;
}

bool save_udi(FloppyDrive& d, FILE* file) {
  std::vector<uint8_t> b = {'U', 'D', 'I', '!', 0, 0, 0, 0, 0, uint8_t(d.cylinders - 1), uint8_t(d.sides - 1),
                            0,   0,   0,   0,   0};
  for (unsigned c = 0; c < d.cylinders; ++c)
    for (unsigned s = 0; s < d.sides; ++s) {
      const uint32_t len = d.track_len[c][s];
      b.push_back(0);
      put16(b, len);
      if (len) {
        b.insert(b.end(), d.track_data[c][s], d.track_data[c][s] + len);
        // One mark bit per track byte, rounded up to whole bytes: 6250 bytes need 782.
        b.insert(b.end(), d.track_marks[c][s], d.track_marks[c][s] + (len + 7) / 8);
      }
    }
  if (d.description[0]) {
    b.insert(b.end(), d.description, d.description + std::strlen(d.description) + 1);
    b[11] |= 1;
  }
  // The length leaves out the four CRC bytes, as detect_file_type expects. It must be in place
  // before the CRC is taken, which covers it.
  const uint32_t n = uint32_t(b.size());
  b[4] = uint8_t(n);
  b[5] = uint8_t(n >> 8);
  b[6] = uint8_t(n >> 16);
  b[7] = uint8_t(n >> 24);
  put32(b, udi_crc(b.data(), n));
  return std::fwrite(b.data(), 1, b.size(), file) == b.size();
}

bool save_isd(FloppyDrive& d, FILE* file) {
  static const uint8_t zeros[1024] = {};
  for (unsigned c = 0; c < 80; ++c)
    for (unsigned s = 0; s < 2; ++s) {
      TrackView& v = parse(d, c, s);
      // Sectors are taken in the order they lie on the track, not by number. The image is always
      // 80 * 2 * 5 * 1024 = 819200 bytes, with zeros where a sector is missing or short.
      for (uint32_t k = 0; k < 5; ++k) {
        const uint8_t* data = zeros;
        if (k < v.count && v.sectors[k].data && v.sectors[k].data_len >= 1024) data = v.sectors[k].data;
        if (std::fwrite(data, 1, 1024, file) != 1024) return false;
      }
    }
  return true;
}

bool write_disk_image(FloppyDrive& d, FileType type, FILE* file) {
  switch (type) {
    case FT_TRD: return save_trd(d, file);
    case FT_FDI: return save_fdi(d, file);
    case FT_TD0: return save_td0(d, file);
    case FT_UDI: return save_udi(d, file);
    case FT_ISD:
    case FT_PRO: return save_isd(d, file);
    default: return false;
  }
}

bool save_disk_file(FloppyDrive& d, FileType type, const char* path) {
  return write_file_safely(path, [&](FILE* f) { return write_disk_image(d, type, f); }) == WriteResult::Ok;
}

void save_image_as(int index) {
  // Only a "No" to the overwrite question goes round again; every other outcome returns.
  for (;;) {
    // 1. The proposed name.
    char name[512] = {};
    if (index >= 0 && index < 4) {
      std::snprintf(name, sizeof name, "%s", fdc.drives[index].file_name);
      const size_t n = std::strlen(name);
      // There is no SCL writer, so a disk loaded from one is offered as TRD.
      if (n > 4 && ends_with_ci(name, ".scl")) std::memcpy(name + n - 4, ".trd", 4);
    }
    // 2. The format table.
    std::vector<SaveEntry> table;
    SaveDialogRequest req;
    if (index < 0) {
      table.push_back({-1, "sna", FT_SNA128});
      req.filters.push_back({"ZX-Spectrum 128K snapshot (SNA)", "*.sna"});
    }
    unsigned preselect = 1;
    if (config.beta128)
      for (int d = 0; d < 4; ++d) {
        if (!fdc.drives[d].track_memory || (index >= 0 && d != index)) continue;
        for (int k = 0; k < 6; ++k) {
          const std::string upper(format_names + 3 * (disk_formats[k] - FT_TRD), 3);
          std::string lower = upper;
          // Setting bit 0x20 lowers the letters and leaves the digit in "TD0" alone, as it has
          // that bit already.
          for (char& ch : lower) ch = char(ch | 0x20);
          table.push_back({d, lower, disk_formats[k]});
          req.filters.push_back({std::string("Disk ") + char('A' + d) + " (" + upper + ")", "*." + upper});
          if (d == index && disk_formats[k] == fdc.drives[d].save_format) preselect = unsigned(table.size());
        }
      }
    if (table.empty()) return;
    // 3. A folder that is gone empties the name; the extension goes.
    if (const char* slash = last_slash(name)) {
      // A file directly under the root has an empty folder part, which stat would reject, so it is
      // exempt.
      if (!folder_exists(std::string(name, size_t(slash - name))) && slash != name) name[0] = 0;
    }
    {
      const char* slash = last_slash(name);
      char* dot = std::strrchr(name, '.');
      // A dot before the last slash belongs to a folder name and is no extension.
      if (dot && (!slash || dot > slash)) *dot = 0;
    }
    // 4, 5. The dialog.
    req.title = "Save Snapshot / Disk / Tape as";
    req.filter_index = preselect;
    std::memcpy(req.name, name, sizeof name);
    req.initial_folder = file_dialog_folder;
    uint32_t error = 0;
    if (!save_file_dialog(req, &error)) {
      if (error) {
        set_console_color(CON_ERROR);
        std::printf("Error while selecting file. Code is 0x%08X\n", unsigned(error));
        set_console_color(CON_NORMAL);
      }
      return;
    }
    if (req.filter_index < 1 || req.filter_index > table.size()) return;
    const SaveEntry& entry = table[req.filter_index - 1];
    // 6. The folder is remembered; the entry's extension is added unless
    // the name already has it.
    std::string path = req.name;
    if (const char* slash = last_slash(path.c_str()))
      std::snprintf(file_dialog_folder, sizeof file_dialog_folder, "%.*s", int(slash - path.c_str()), path.c_str());
    {
      const char* slash = last_slash(path.c_str());
      const char* dot = std::strrchr(path.c_str(), '.');
      // "disk.v2" saved as TRD becomes "disk.v2.trd", while "disk.TRD" stays as it is.
      if (!dot || (slash && dot < slash) || strcasecmp(dot + 1, entry.ext.c_str())) path += "." + entry.ext;
    }
    // Checked before anything is written, so the path later fits into the drive's file_name uncut.
    if (path.size() >= sizeof fdc.drives[0].file_name) {
      message_box("Can't open file for writing", "Save", Buttons::Ok, BoxIcon::Error);
      return;
    }
    // 7. Overwrite question.
    if (!access(path.c_str(), F_OK) &&
        message_box("File exists. Overwrite ?", "Save", Buttons::YesNo, BoxIcon::Question) != ANSWER_YES)
      continue;
    // 8, 9. Write, then mark the disk saved.
    WriteResult r;
    if (entry.drive < 0) {
      r = save_snapshot_file ? write_file_safely(path.c_str(), save_snapshot_file) : WriteResult::WriteError;
    } else {
      FloppyDrive& d = fdc.drives[entry.drive];
      r = write_file_safely(path.c_str(), [&](FILE* f) { return write_disk_image(d, entry.type, f); });
    }
    if (r == WriteResult::CantOpen) {
      message_box("Can't open file for writing", "Save", Buttons::Ok, BoxIcon::Error);
      return;
    }
    if (r != WriteResult::Ok) {
      message_box("write error", "Save", Buttons::Ok, BoxIcon::Error);
      return;
    }
    if (entry.drive >= 0) {
      FloppyDrive& d = fdc.drives[entry.drive];
      // Reached only after the rename succeeded; after a failure the disk still counts as changed.
      d.modified = 0;
      std::snprintf(d.file_name, sizeof d.file_name, "%s", path.c_str());
      const char* slash = last_slash(path.c_str());
      const std::string title = std::string(slash ? slash + 1 : path.c_str()) + " - VantorPlimby";
      set_main_window_title(title.c_str());
    }
    return;
  }
}

int confirm_save_disk(int drive) {
  if (drive < 0 || drive > 3) return 1;
  FloppyDrive& d = fdc.drives[drive];
  if (!d.modified) return 1;
  char text[] = "Disk A: changed. Save ?";
  text[5] = char('A' + drive);
  // While exiting there is no Cancel button.
  const int a = message_box(text, "Save disk", exiting ? Buttons::YesNo : Buttons::YesNoCancel, BoxIcon::Question);
  if (a == ANSWER_CANCEL) return 0;
  if (a != ANSWER_YES) return 2;
  // The file just read into snbuf must survive the save.
  std::unique_ptr<uint8_t[]> keep(new (std::nothrow) uint8_t[SNBUF_SIZE]);
  if (keep) std::memcpy(keep.get(), snbuf, SNBUF_SIZE);
  save_image_as(drive);
  if (keep) std::memcpy(snbuf, keep.get(), SNBUF_SIZE);
  // save_image_as returns nothing, so `modified` tells the result. A dismissed dialog or failed
  // write gives 0, which makes load_disk give up and keep the disk.
  return d.modified ? 0 : 1;
}

bool ask_changed_disks(bool stop_when_unsaved) {
  for (int i = 0; i < 4; ++i) {
    if (!fdc.drives[i].modified) continue;
    const int r = confirm_save_disk(i);
    // A "No" (2) moves on to the next drive, so true does not mean that every disk was saved.
    if (r == 0 && stop_when_unsaved) return false;
  }
  return true;
}

void save_all_changed() {
  stop_sound();
  if (config.cmos) save_cmos_nvram();
  ask_changed_disks(true);
  // Looks at the flags again because a disk answered with "No" is still changed.
  for (const FloppyDrive& d : fdc.drives)
    if (d.modified) return;
  std::snprintf(status_text, STATUS_TEXT_SIZE, "all saved");
  status_frames = 30;
}
