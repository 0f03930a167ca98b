// The booted machine of the fuzz targets (see fuzz_machine.h).
#include "fuzz_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "config/apply_config.h"
#include "config/settings.h"
#include "host/dialogs.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/z80_cpu.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/screen_tables.h"
#include "storage/disk_writers.h"
#include "storage/file_loader.h"
#include "storage/file_types.h"
#include "storage/snapshots.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"
#include "storage/wd1793.h"

namespace fs = std::filesystem;

// Linked with --wrap=_Z13exit_emulatori: every fatal error lands here.
extern "C" [[noreturn]] void __wrap__Z13exit_emulatori(int code) { throw FatalExit{code}; }

namespace {

std::string folder;
std::vector<uint8_t> booted_snapshot;
ConfigRecord booted_config;
bool booted = false;

void remove_folder() {
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}

// The booted machine as our own SNA writer writes it.
std::vector<uint8_t> take_snapshot() {
  char *text = nullptr;
  size_t size = 0;
  std::FILE *f = open_memstream(&text, &size);
  save_sna(f);
  std::fclose(f);
  std::vector<uint8_t> bytes(text, text + size);
  std::free(text);
  return bytes;
}

enum : uint8_t { REG_CMD = 0x1F, REG_TRACK = 0x3F, REG_SECTOR = 0x5F, REG_DATA = 0x7F, REG_SYSTEM = 0xFF };

// One controller command, its data bytes taken as they come, until the
// controller is idle again or a generous time has passed.
void fdc_command(uint8_t command) {
  fdc_port_write(REG_CMD, command);
  for (int i = 0; i < 40000; ++i) {
    const uint8_t lines = fdc_port_read(REG_SYSTEM);
    if (lines & FDC_DRQ) {
      fdc_port_read(REG_DATA);
      continue;
    }
    if (!(fdc_port_read(REG_CMD) & WDS_BUSY)) return;
    comp.frame_start_t += 200;
  }
  fdc_port_write(REG_CMD, 0xD0);  // force interrupt: the command took too long
}

}  // namespace

bool fuzz_boot() {
  if (booted) return true;
  if (!fs::exists("/usr/share/spectrum-roms/opense.rom")) {
    std::fputs("fuzz: opense-basic is not installed\n", stderr);
    return false;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  char pattern[] = "/tmp/vantor-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    std::abort();
  }
  folder = pattern;
  std::atexit(remove_folder);
  // No host drive of this machine is listed or opened: the host root is an
  // empty folder.
  fs::create_directories(folder + "/host");
  setenv("VANTOR_HOST_ROOT", (folder + "/host").c_str(), 1);
  fs::copy_file(fs::path(VANTOR_SOURCE_DIR) / "res" / "sos.l", fs::path(folder) / "sos.l");
  set_program_path((folder + "/vantor").c_str());
  make_z80_flag_tables();
  init_video_tables();
  video_mode_setter = set_headless_video_mode;
  load_config((fs::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
  config.sound_enabled = 0;
  config.fdc_fast = 1;
  config.tape_traps = 1;
  // No archiver runs: a file is what it is.
  std::memset(archiver_commands, 0, sizeof archiver_commands);
  apply_config();
  // The interface the ROM set cannot switch on (there is no TR-DOS ROM to
  // install): the disk loaders and the controller need no ROM.
  config.beta128 = 1;
  reset_to_default();
  for (int i = 0; i < 150; ++i) emulate_frame();  // into the idle loop
  booted_config = config;
  booted_snapshot = take_snapshot();
  booted = true;
  return true;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_boot();
  return 0;
}

bool fuzz_begin() {
  if (!fuzz_boot()) return false;
  fuzz_restore();
  return true;
}

void fuzz_restore() {
  dialog_script = DialogScript{};
  dialog_script.active = true;  // every box takes No or Cancel
  free_tape();
  for (FloppyDrive &d : fdc.drives) eject_disk(d);
  fdc_reset_state();
  std::memset(drive_loaded, 0, sizeof drive_loaded);
  load_drive = -1;
  config = booted_config;
  std::memcpy(snbuf, booted_snapshot.data(), booted_snapshot.size());
  snapsize = uint32_t(booted_snapshot.size());
  if (!(snapsize == 49179 ? load_sna48() : load_sna128())) std::abort();
}

void fuzz_frames(unsigned count) {
  for (unsigned i = 0; i < count; ++i) emulate_frame();
}

void fuzz_stage(const uint8_t *data, size_t size) {
  if (size > SNBUF_SIZE - 1) size = SNBUF_SIZE - 1;
  std::memcpy(snbuf, data, size);
  snapsize = uint32_t(size);
}

void fuzz_read_disk(unsigned drive) {
  FloppyDrive &d = fdc.drives[drive];
  const unsigned last = d.cylinders ? d.cylinders - 1 : 0;
  for (unsigned side = 0; side < 2; ++side) {
    fdc_port_write(REG_SYSTEM, uint8_t(0x0C | drive | (side ? 0 : 0x10)));
    fdc_command(0x08);  // restore
    for (unsigned cyl : {0u, last}) {
      fdc_port_write(REG_DATA, uint8_t(cyl));
      fdc_command(0x18);  // seek
      fdc_command(0xC0);  // read address
      // The sectors the track holds (a missing one costs two revolutions
      // of searching, so only one such search is made per disk).
      invalidate_view(d.view);
      select_track(d.view, &d, cyl, side, 1);
      // The track register takes each header's cylinder number, so that the
      // controller finds a sector whose header names another cylinder too
      // (else each such sector is five revolutions of searching).
      uint8_t cylinders[16], numbers[16];
      unsigned count = 0;
      for (uint32_t i = 0; i < d.view.count && count < 16; ++i) {
        const SectorHeader &h = d.view.sectors[i];
        if (!h.id_ok || !h.data) continue;  // not found either: searched for once below
        cylinders[count] = h.c;
        numbers[count++] = h.r;
      }
      // Four of them, spread over the track: each read waits for its sector
      // to come round, and sixteen of them on every track made an input of a
      // full disk take over a second.
      for (unsigned k = 0; k < 4 && k < count; ++k) {
        const unsigned i = count <= 4 ? k : k * (count - 1) / 3;
        fdc_port_write(REG_TRACK, cylinders[i]);
        fdc_port_write(REG_SECTOR, numbers[i]);
        fdc_command(0x80);  // read sector
      }
      fdc_port_write(REG_TRACK, uint8_t(cyl));
      fdc_command(0xE0);  // read track
    }
  }
  fdc_port_write(REG_SECTOR, 0xF7);
  fdc_command(0x90);  // read sectors, multiple: runs to a missing one
}

void fuzz_write_disk(unsigned drive) {
  static std::FILE *sink = std::fopen("/dev/null", "wb");
  write_disk_image(fdc.drives[drive], FileType(fdc.drives[drive].save_format), sink);
}

namespace {

// The ROM's LD-BYTES at its trap address, asked for a 4 KB data block.
void enter_rom_loader() {
  cpu.pc.w = 0x056B;
  cpu.ix.w = 0x8000;
  cpu.de.w = 0x1000;
  cpu.af.w = 0xFF01;  // flag byte 0xFF, carry: LOAD rather than VERIFY
}

void play_into_loader() {
  play_tape();
  enter_rom_loader();
  fuzz_frames(2);
  find_tape_block();
  // On at normal speed from wherever the trap left the tape.
  config.tape_traps = 0;
  if (!tape_is_playing()) play_tape();
  enter_rom_loader();
  fuzz_frames(3);
  find_tape_block();
  (void)format_tape_image(tape_image);
}

}  // namespace

void fuzz_load_and_use(const char *name) {
  const FileType t = detect_file_type(name);
  if (load_detected_file(name, t)) fuzz_use_loaded(t);
}

void fuzz_use_loaded(FileType t) {
  if (is_disk_type(t)) {
    const unsigned drive = unsigned(load_drive & 3);
    fuzz_read_disk(drive);
    fuzz_write_disk(drive);
    fuzz_frames(1);
  } else if (t == FT_TAP || t == FT_TZX || t == FT_CSW) {
    play_into_loader();
  } else {
    fuzz_frames(3);
  }
}

const std::string &fuzz_folder() { return folder; }

std::string fuzz_file(const char *name) { return folder + "/" + name; }

void fuzz_write_file(const std::string &path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}
