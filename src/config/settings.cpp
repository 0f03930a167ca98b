// load_config: the INI file into `config` and the side tables, in the order
// the rest of the program relies on (the console lines and fatal errors come
// in that order too). Also the program path, resolve_program_path, the
// preset lists, the ULA timing presets, the archiver lines and the external
// ATM font.
#include "config/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "config/filter_names.h"
#include "config/ini_reader.h"
#include "config/key_bindings.h"
#include "config/rom_sets.h"
#include "host/console.h"
#include "host/temp_state.h"
#include "machine/models.h"
#include "platform/terminal.h"

// Turns INI text into typed settings: small readers fetch one key with its default from the file
// named by `ini_path`, and the section functions clamp or map the result and store it in the
// global record or a side table. `load_config` drives them, and `choose_ini_path` has to run
// before any read because the helpers take the file name from that global. Later sections lean on
// earlier ones: the SD card paths depend on the `gs_type` stored by `read_sound`. Preset lists are
// gathered as names plus a selected index, and the numbers of a ULA preset are read only when
// `read_ula_preset` or `read_ula_preset_into` is called.
ConfigRecord config;
ConfigRecord config_edit;

// Kept outside ConfigRecord: `read_ula` fills it from the Frame key, and `read_ula_preset`
// overwrites it through the `frame` reference of `read_ula_preset_into`.
uint32_t ula_frame_setting;
// These pointers refer to strings owned by `preset_name_pool`, so they must not be freed. Only the
// entries below the matching count belong to the latest load.
const char *ula_preset_names[MAX_PRESETS];
const char *voltab_preset_names[MAX_PRESETS];
const char *stereo_preset_names[MAX_PRESETS];
uint32_t ula_preset_count, voltab_preset_count, stereo_preset_count;
PalettePreset palette_presets[MAX_PALETTES];
char help_path[512];
// A list of NUL-terminated masks packed one behind the other; an empty mask ends it.
char skip_file_masks[1024];
// Packed pairs of strings, the key and then its command, each with its own NUL. An empty key ends
// the list.
char archiver_commands[8192];
char rom_dialog_folder[PATH_LEN];
char file_dialog_folder[PATH_LEN];
char hdd_dialog_folder[PATH_LEN];
char ini_path[512];
uint8_t cmos_ram[256];
uint8_t nvram[2048];
// Nonzero when the file was read or does not exist yet, 0 when it exists but could not be read.
// The flag for NVRAM follows the same rule.
uint8_t cmos_file_ok;
uint8_t nvram_file_ok;
uint8_t console_freed;

// ---- program path ---------------------------------------------------------

namespace {

// An empty text means that the path has not been set yet, which is what `ensure_program_path`
// tests. The folder text carries no trailing slash unless it is the root.
std::string program_path_text;
std::string program_folder_text;

// The path is found on first use, so a caller may set it beforehand with `set_program_path`. If
// the lookup fails, the "./vantor" fallback makes the folder ".", and relative names then resolve
// against the current folder.
void ensure_program_path() {
  if (!program_path_text.empty()) return;
  char path[4096];
  if (!executable_path(path, sizeof path)) std::snprintf(path, sizeof path, "./vantor");
  set_program_path(path);
}

// Copies with truncation; always NUL-terminates.
void copy_text(char *dst, size_t size, const char *src) {
  if (size == 0) return;
  if (!src) src = "";
  size_t n = std::strlen(src);
  if (n > size - 1) n = size - 1;
  // memmove rather than memcpy, so source and destination may overlap.
  std::memmove(dst, src, n);
  dst[n] = 0;
}

void backslashes_to_slashes(char *s) {
  for (; *s; ++s)
    if (*s == '\\') *s = '/';
}

}  // namespace

// Examples: "/opt/v/vantor" gives the folder "/opt/v", and a bare "vantor" gives ".". A null or
// empty path leaves the text empty, so the next query looks the path up again.
void set_program_path(const char *path) {
  program_path_text = path ? path : "";
  for (char &c : program_path_text)
    if (c == '\\') c = '/';
  size_t slash = program_path_text.rfind('/');
  program_folder_text = slash == std::string::npos ? "." : program_path_text.substr(0, slash);
  // For "/vantor" the slash is at index 0 and the part before it is empty, so the root has to be
  // set by hand.
  if (slash == 0) program_folder_text = "/";
}

const char *program_path() {
  ensure_program_path();
  return program_path_text.c_str();
}

const char *program_folder() {
  ensure_program_path();
  return program_folder_text.c_str();
}

// With a null `src` the name already in `dst` is resolved in place; it is copied to `name` first,
// so writing the result cannot disturb the input. With the folder "/opt/v", "rom\a.rom" becomes
// "/opt/v/rom/a.rom". Absolute names only get their slashes changed, and a name starting with '?'
// yields the folder alone.
void resolve_program_path(char *dst, const char *src, size_t size) {
  if (size == 0) return;
  std::string name = src ? src : dst;
  for (char &c : name)
    if (c == '\\') c = '/';
  std::string result = name;
  // An empty name stays empty instead of turning into the folder, so callers can still test the
  // first character for "not set".
  if (!name.empty() && name[0] != '/') {
    std::string folder = program_folder();
    if (name[0] == '?') {
      result = folder;
    } else {
      if (folder.empty() || folder.back() != '/') folder += '/';
      result = folder + name;
    }
  }
  // A cut name could name another file: refuse it rather than use it.
  if (result.size() >= size) {
    print_errorf("file name too long: %s", result.c_str());
    dst[0] = 0;
    return;
  }
  std::memcpy(dst, result.c_str(), result.size() + 1);
}

// ---- reading helpers --------------------------------------------------------

namespace {

struct Keyword {
  const char *name;
  uint32_t value;
};

void read_text(const char *section, const char *key, const char *def, char *buffer, size_t size) {
  ini_read_string(section, key, def, buffer, size, ini_path);
}

uint32_t read_int(const char *section, const char *key, int32_t def) {
  return ini_read_int(section, key, def, ini_path);
}

// Only the keyword's length is compared, so text behind it in the value is ignored: "png ; note"
// begins with "png". It also means that "YM2203" begins with both "YM" and "YM2203".
bool begins_with(const char *value, const char *keyword) {
  return strncasecmp(value, keyword, std::strlen(keyword)) == 0;
}

// The keyword rule: every keyword is compared with the value over the
// keyword's length, any case; the last match wins, no match keeps `def`.
template <size_t N>
uint32_t read_keyword(const char *section, const char *key, uint32_t def, const Keyword (&words)[N],
                      bool first_wins = false) {
  char value[260];
  read_text(section, key, "", value, sizeof value);
  uint32_t result = def;
  for (const Keyword &w : words)
    if (begins_with(value, w.name)) {
      result = w.value;
      // Stopping at the first hit reverses the ordering rule of the table: with `first_wins` a
      // longer keyword must stand before its own prefix, without it the longer one must stand
      // after.
      if (first_wins) break;
    }
  return result;
}

void rtrim(char *s) {
  size_t n = std::strlen(s);
  while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1]))) s[--n] = 0;
}

// The names of the presets live here for the whole run; the deque keeps
// every earlier name where it is.
std::deque<std::string> &preset_name_pool() {
  static std::deque<std::string> pool;
  return pool;
}

// The absolute form of [MISC] DIR: the folder it names as seen from the
// current one, or the current folder when it is empty or cannot be entered.
void absolute_dir(const char *dir, char *out, size_t size) {
  char current[4096];
  if (!getcwd(current, sizeof current)) current[0] = 0;
  char absolute[4096];
  copy_text(absolute, sizeof absolute, current);
  if (dir[0]) {
    char path[PATH_LEN];
    copy_text(path, sizeof path, dir);
    backslashes_to_slashes(path);
    // Entering the folder and asking for the current one lets the system work out relative parts
    // and "..". This changes the working folder of the whole process, so it is put back below;
    // `load_external_atm_font` later opens its file relative to it.
    if (chdir(path) == 0) {
      if (!getcwd(absolute, sizeof absolute)) copy_text(absolute, sizeof absolute, current);
      if (current[0] && chdir(current) != 0) {
        // The folder we came from vanished meanwhile; stay where we are.
      }
    }
  }
  copy_text(out, size, absolute);
}

// Reads up to `size` bytes of a file next to the program into `buffer`.
// Returns 1 when read, 0 when the file does not exist (may be created anew),
// -1 when it exists but cannot be read (must not be overwritten).
int read_program_file(const char *name, uint8_t *buffer, size_t size) {
  char path[PATH_LEN];
  resolve_program_path(path, name);
  std::FILE *f = std::fopen(path, "rb");
  // errno is looked at directly after the failed open, before another call can change it. Only "no
  // such file" counts as absent; a refused permission, for instance, gives -1.
  if (!f) return errno == ENOENT ? 0 : -1;
  std::fread(buffer, 1, size, f);  // a short file fills what it has
  // The error state belongs to the stream, so it has to be fetched before fclose.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? -1 : 1;
}

void print_sdcard_line(const char *label, const char *path) { std::printf("%s SDCARD=`%s'\n", label, path); }

// ---- sections -------------------------------------------------------------

void read_misc_first() {
  char help[512];
  read_text("MISC", "Help", "help_eng.html", help, sizeof help);
  resolve_program_path(help_path, help, sizeof help_path);
  if (read_int("MISC", "HideConsole", 0)) {
    // There is no console to give back on this host: the output stays, so
    // that later errors are still seen.
    console_freed = 1;
  }
  config.confirm_exit = uint8_t(read_int("MISC", "ConfirmExit", 0));
  config.share_cpu = uint8_t(read_int("MISC", "ShareCPU", 0));
  config.high_priority = uint8_t(read_int("MISC", "HighPriority", 0));
  config.tape_traps = uint8_t(read_int("MISC", "TapeTraps", 1));
  config.tape_autostart = uint8_t(read_int("MISC", "TapeAutoStart", 1));
  config.eff7_mask = uint8_t(read_int("MISC", "EFF7mask", 0));
}

// No size is passed on, so the default limit of `resolve_program_path` applies and `field` must be
// at least that large. An unset key leaves the field empty.
void read_rom_path(const char *key, char *field) {
  char value[PATH_LEN];
  read_text("ROM", key, "", value, sizeof value);
  resolve_program_path(field, value);
}

void read_rom() {
  read_rom_path("ATM1", config.rom_atm1);
  read_rom_path("ATM2", config.rom_atm2);
  read_rom_path("ATM3", config.rom_atm3);
  read_rom_path("SCORP", config.rom_scorp);
  read_rom_path("PROFROM", config.rom_profrom);
  read_rom_path("PROFI", config.rom_profi);
  read_rom_path("PLUS3", config.rom_plus3);
  read_rom_path("QUORUM", config.rom_quorum);
  read_rom_path("IGROSOFT", config.rom_igrosoft);
  read_rom_path("GS", config.rom_gs);
  char set[PATH_LEN];
  read_text("ROM", "ROMSET", "default", set, sizeof set);
  // A missing ROMSET key selects the set "default"; only an empty value turns sets off, and
  // `romset_used` then tells later code to go by the single ROM paths above.
  if (set[0]) {
    read_rom_set_section(config, set);
    config.romset_used = 1;
  } else {
    config.romset_used = 0;
  }
}

void read_misc_rest() {
  config.smuc = uint8_t(read_int("MISC", "SMUC", 0));
  static const Keyword cmos_kinds[] = {{"DALLAS", CMOS_DALLAS}, {"512Bu1", CMOS_512BU1}};
  config.cmos = uint8_t(read_keyword("MISC", "CMOS", CMOS_NONE, cmos_kinds));
  uint8_t cache = uint8_t(read_int("MISC", "Cache", 0));
  // Only 16 and 32 are accepted; every other number, 8 or 64 for example, becomes 0.
  config.cache = (cache == 16 || cache == 32) ? cache : 0;

  char himem[260];
  read_text("MISC", "HIMEM", "", himem, sizeof himem);
  // Pentagon stays when no name fits. The loop has no break, so the last match wins, and in
  // `machine_models` a name that extends another one has to come after it.
  config.model = MODEL_PENTAGON;
  for (const ModelInfo &m : machine_models)
    if (begins_with(himem, m.ini_name)) config.model = m.id;

  config.ram_size = read_int("MISC", "RamSize", 128);
  read_text("MISC", "DIR", "", config.dir, sizeof config.dir);
  static const Keyword resets[] = {{"DOS", 2}, {"MENU", 4}, {"SYS", 3}};
  config.reset_rom = uint8_t(read_keyword("MISC", "RESET", 1, resets));
  char modem[64];
  read_text("MISC", "Modem", "", modem, sizeof modem);
  // "COM3" gives 3, while an empty or different text gives 0. The range check matters: "COM300"
  // becomes 0 here, where cutting it to a byte would have turned it into port 44.
  int port = 0;
  // The UART keeps the port number in a byte; COM1 to COM255 exist.
  if (std::sscanf(modem, "COM%d", &port) != 1 || port < 0 || port > 255) port = 0;
  config.modem = uint32_t(port);
  read_text("MISC", "ModemPath", "", config.modem_path, sizeof config.modem_path);

  char absolute[PATH_LEN];
  // All three file dialogs start in the same folder. `config.dir` itself keeps the text as written
  // in the INI.
  absolute_dir(config.dir, absolute, sizeof absolute);
  copy_text(rom_dialog_folder, sizeof rom_dialog_folder, absolute);
  copy_text(file_dialog_folder, sizeof file_dialog_folder, absolute);
  copy_text(hdd_dialog_folder, sizeof hdd_dialog_folder, absolute);
}

}  // namespace

// Passes any nonzero rate through unchanged. `where` only names the source in the warning: the
// section for the plain setting, the preset key when called from `read_ula_preset_into`.
uint32_t checked_int_fq(uint32_t value, const char *where) {
  if (value != 0) return value;
  set_console_color(CON_WARNING);
  std::printf("warning: %s: int=0 is no frame rate, 50 is used\n", where);
  set_console_color(CON_NORMAL);
  return 50;
}

namespace {

void read_ula() {
  config.paper = read_int("ULA", "Paper", 17989);
  config.line = read_int("ULA", "Line", 224);
  config.int_fq = checked_int_fq(read_int("ULA", "int", 50), "[ULA]");
  config.intlen = read_int("ULA", "intlen", 32);
  ula_frame_setting = read_int("ULA", "Frame", 71680);
  config.border_4t = uint8_t(read_int("ULA", "4TBorder", 0));
  config.even_m1 = uint8_t(read_int("ULA", "EvenM1", 0));
  config.float_bus = uint8_t(read_int("ULA", "FloatBus", 0));
  config.float_dos = uint8_t(read_int("ULA", "FloatDOS", 0));
  config.port_ff = uint8_t(read_int("ULA", "PortFF", 0) & 1);
  config.atm_mem_swap = uint8_t(read_int("ULA", "AtmMemSwap", 0));
  config.use_palette = uint8_t(read_int("ULA", "UsePalette", 1));
  config.profi_monochrome = uint8_t(read_int("ULA", "ProfiMonochrome", 0));
  // 255 stands for "no preset": `read_ini_presets` writes the index only on a match, and
  // `read_ula_preset` does nothing for an index that is not below the count. This call only
  // records names and choice; the plain values read above stay in force until a preset is applied.
  config.ula_preset = 255;
  read_ini_presets("ULA", "preset", &ula_preset_count, ula_preset_names, &config.ula_preset);
}

void select_video_rows() {
  char hide[260], video[260], driver[260];
  read_text("VIDEO", "Hide", "", hide, sizeof hide);
  read_text("VIDEO", "VIDEO", "", video, sizeof video);
  read_text("VIDEO", "driver", "", driver, sizeof driver);

  size_t count = filter_row_count();
  const char *keys[64];
  // The key array has 64 places, so rows beyond that can be neither hidden nor chosen by name.
  if (count > 64) count = 64;
  for (size_t i = 0; i < count; ++i) keys[i] = filter_row_key(i);
  // Hiding comes before choosing: the count returned here bounds the search that gives
  // `filter_index`.
  count = hide_named_rows(hide, keys, count, remove_filter_row);
  config.filter_index = select_row_by_key(video, keys, count, true);

  size_t drivers = render_driver_count();
  const char *driver_keys[64];
  if (drivers > 64) drivers = 64;
  for (size_t i = 0; i < drivers; ++i) driver_keys[i] = render_driver_key(i);
  config.driver_index = select_row_by_key(driver, driver_keys, drivers, false);
}

void read_video() {
  config.flash_color = uint8_t(read_int("VIDEO", "FlashColor", 0));
  config.skip_frame = uint8_t(read_int("VIDEO", "SkipFrame", 0));
  config.vsync = uint8_t(read_int("VIDEO", "VSync", 0));
  config.refresh = read_int("VIDEO", "Refresh", 0);
  config.chunk_size = uint8_t(read_int("VIDEO", "ChunkSize", 0));
  config.noflic = uint8_t(read_int("VIDEO", "NoFlic", 0));
  config.alt_noflic = uint8_t(read_int("VIDEO", "AltNoFlic", 0));
  config.pixel_scroll = uint8_t(read_int("VIDEO", "PixelScroll", 0));
  config.fastlines = uint8_t(read_int("VIDEO", "fastlines", 0));
  config.min_res = read_int("VIDEO", "MinRes", 0);
  config.full_scr = uint8_t(read_int("VIDEO", "FullScr", 1));
  config.update = uint8_t(read_int("VIDEO", "Update", 1));
  config.detect_model = uint8_t(read_int("VIDEO", "DetectModel", 1));
  config.skip_frame_max_speed = uint8_t(read_int("VIDEO", "SkipFrameMaxSpeed", 33));
  config.scan_intens = read_int("VIDEO", "ScanIntens", 66);
  config.scale = uint8_t(read_int("VIDEO", "scale", 2));
  config.rsm_frames = uint8_t(read_int("VIDEO", "rsm.frames", 8));
  static const Keyword rsm_modes[] = {{"FULL", RSM_FULL}, {"2C", RSM_2C}, {"3C", RSM_3C}, {"SIMPLE", RSM_SIMPLE}};
  config.rsm_mode = uint8_t(read_keyword("VIDEO", "rsm.mode", RSM_FULL, rsm_modes));
  read_text("VIDEO", "AtariPreset", "", config.atari_preset, sizeof config.atari_preset);
  select_video_rows();
  // The default is 1, so a missing or unknown word means "small".
  static const Keyword borders[] = {{"none", 0}, {"small", 1}, {"wide", 2}};
  config.border = uint8_t(read_keyword("VIDEO", "Border", 1, borders));
  static const Keyword shots[] = {{"scr", 0}, {"bmp", 1}, {"png", 2}};
  config.scr_shot = read_keyword("VIDEO", "ScrShot", 0, shots);
  // Has no INI key; each load sets it back to 8.
  config.font_height = 8;
}

void read_beta128() {
  config.beta128 = uint8_t(read_int("Beta128", "beta128", 1));
  config.trdos_traps = uint8_t(read_int("Beta128", "Traps", 1));
  config.fdc_fast = uint8_t(read_int("Beta128", "Fast", 1));
  config.noise = uint8_t(read_int("Beta128", "Noise", 0));
  uint32_t il = read_int("Beta128", "IL", 1);
  // The INI counts from 1 and the record from 0: IL=2 is stored as 1. Anything outside 1 to 3
  // falls back to 0, the same as IL=1.
  config.interleave = (il >= 1 && il <= 3) ? uint8_t(il - 1) : 0;
  char boot[PATH_LEN];
  read_text("Beta128", "BOOT", "", boot, sizeof boot);
  resolve_program_path(config.boot, boot);
}

}  // namespace

// Packs the enable flag into bit 31, y into bits 16 to 30 and x into bits 0 to 15. "1:10,20" gives
// 0x80000000 | 0x00140000 | 0x0000000A = 0x8014000A. Text without all three numbers gives 0, which
// means disabled at position 0,0. The masks keep a negative coordinate from spilling into the
// neighbouring fields.
uint32_t parse_led_position(const char *value) {
  int enabled, x, y;
  if (std::sscanf(value, "%d:%d,%d", &enabled, &x, &y) != 3) return 0;
  return (uint32_t(enabled & 1) << 31) | ((uint32_t(y) & 0x7FFF) << 16) | (uint32_t(x) & 0xFFFF);
}

namespace {

void read_leds() {
  config.leds = uint8_t(read_int("LEDS", "leds", 1));
  config.kbd_ay = uint8_t(read_int("LEDS", "KBD_AY", 1));
  config.perf_show_t = uint8_t(read_int("LEDS", "PerfShowT", 0));
  uint32_t bpp = read_int("LEDS", "BandBpp", 512);
  // Only these four widths are accepted; any other number falls back to 512.
  config.band_bpp = (bpp == 64 || bpp == 128 || bpp == 256 || bpp == 512) ? bpp : 512;
  // The position in this list is the index into `led_positions`, so the order of the names must
  // not change on its own.
  static const char *const keys[LED_COUNT] = {"AY", "Perf", "LOAD", "Input", "Time", "OSW", "MemBand"};
  for (int i = 0; i < LED_COUNT; ++i) {
    char value[64];
    read_text("LEDS", keys[i], "", value, sizeof value);
    config.led_positions[i] = parse_led_position(value);
  }
}

void read_sound() {
  char drv[64];
  read_text("SOUND", "SoundDrv", "", drv, sizeof drv);
  // Null output is the fallback for an empty or unknown driver name, so the function pointer is
  // set in every case.
  config.sound_output = null_output_frame;
  bool wave = false;
  if (begins_with(drv, "wave")) {
    config.sound_output = wave_output_frame;
    wave = true;
  }
  if (begins_with(drv, "ds")) {
    config.sound_output = ds_output_frame;
    wave = false;
  }
  if (wave) {
    uint32_t blocks = read_int("SOUND", "SoundBuffer", 0);
    // 0 picks 6 blocks and the upper end is 31: 12 stays 12, 40 becomes 31. The key is read for
    // the wave driver only; otherwise the field keeps the value from the fresh record.
    config.sound_buffer = blocks == 0 ? 6 : blocks >= 32 ? 31 : blocks;
  }
  config.sound_enabled = uint8_t(read_int("SOUND", "Enabled", 1));
  config.gs_reset = uint8_t(read_int("SOUND", "GSReset", 0));
  config.ds_primary = uint8_t(read_int("SOUND", "DSPrimary", 0));
  config.sound_filter = uint8_t(read_int("SOUND", "SoundFilter", 0));
  config.reject_dc = uint8_t(read_int("SOUND", "RejectDC", 1));
  config.sound_fq = read_int("SOUND", "Fq", 44100);
  static const Keyword gs_types[] = {{"Z80", GS_Z80}, {"BASS", GS_BASS}};
  // Must be stored before `read_sd_cards` runs, which reads the NGS card path only for GS_Z80.
  config.gs_type = uint8_t(read_keyword("SOUND", "GSTYPE", GS_NONE, gs_types));
  config.ngs_ram_size = read_int("NGS", "RamSize", 2048);
  config.beeper_vol = read_int("SOUND", "BeeperVol", 4000);
  config.mic_out_vol = read_int("SOUND", "MicOutVol", 1000);
  config.mic_in_vol = read_int("SOUND", "MicInVol", 1000);
  config.ay_vol = read_int("SOUND", "AYVol", 4000);
  config.covox_fb_vol = read_int("SOUND", "CovoxFBVol", 8192);
  config.covox_dd_vol = read_int("SOUND", "CovoxDDVol", 4000);
  config.sd_vol = read_int("SOUND", "SDVol", 4000);
  config.gs_vol = read_int("SOUND", "GSVol", 8000);
  config.bass_vol = read_int("SOUND", "BASSVol", 8000);
  config.covox_fb = read_int("SOUND", "CovoxFB", 0);
  config.covox_dd = read_int("SOUND", "CovoxDD", 0);
  config.sd = read_int("SOUND", "SD", 0);
  config.saa1099 = read_int("SOUND", "Saa1099", 0);
}

void read_ay() {
  config.saa_fq = read_int("SAA1099", "Fq", 8000000);
  // Unlike the ULA preset, there is no "none" value here: without a match the index stays 0, the
  // first preset listed.
  config.voltab_index = 0;
  config.stereo_index = 0;
  read_ini_presets("AY", "VOLTAB", &voltab_preset_count, voltab_preset_names, &config.voltab_index);
  read_ini_presets("AY", "STEREO", &stereo_preset_count, stereo_preset_names, &config.stereo_index);
  config.ay_fq = read_int("AY", "Fq", 1774400);
  // The last match wins, so "YM2203" has to follow "YM"; the other way round the short keyword
  // would override it.
  static const Keyword chips[] = {{"AY", CHIP_AY}, {"YM", CHIP_YM}, {"YM2203", CHIP_YM2203}};
  config.ay_chip = uint8_t(read_keyword("AY", "Chip", CHIP_YM, chips));
  config.ay_use_samples = uint8_t(read_int("AY", "UseSamples", 0));
  static const Keyword schemes[] = {{"default", AY_SCHEME_DEFAULT},
                                    {"PSEUDO", AY_SCHEME_PSEUDO},
                                    {"QUADRO", AY_SCHEME_QUADRO},
                                    {"ZIB", AY_SCHEME_ZIB},
                                    {"DWEP", AY_SCHEME_DWEP}};
  // A missing key gives AY_SCHEME_NONE, which is not the same as writing "default", which gives
  // AY_SCHEME_DEFAULT.
  config.ay_scheme = uint8_t(read_keyword("AY", "Scheme", AY_SCHEME_NONE, schemes));
}

void read_input() {
  read_text("INPUT", "ZXKeyMap", "default", config.zx_key_map, sizeof config.zx_key_map);
  // The first layout is the fallback, so `zx_layout` is never null after this point. The first
  // matching name ends the search.
  config.zx_layout = &zx_key_layouts[0];
  for (const ZxKeyLayout &layout : zx_key_layouts)
    if (layout.name && begins_with(config.zx_key_map, layout.name)) {
      config.zx_layout = &layout;
      break;
    }

  char layout_name[PATH_LEN];
  read_text("INPUT", "KeybLayout", "default", layout_name, sizeof layout_name);
  char *save = nullptr;
  char tokens[PATH_LEN];
  // strtok_r writes NULs into its input, so it works on a copy and `layout_name` stays whole. "us
  // ; note" gives "us"; if the text holds nothing but separators, no token is found and the full
  // text is stored.
  copy_text(tokens, sizeof tokens, layout_name);
  const char *first = strtok_r(tokens, " ;", &save);
  copy_text(config.keyb_layout, sizeof config.keyb_layout, first ? first : layout_name);

  static const Keyword mice[] = {{"KEMPSTON", MOUSE_KEMPSTON}, {"AY", MOUSE_AY}};
  config.mouse = uint8_t(read_keyword("INPUT", "Mouse", MOUSE_NONE, mice));
  static const Keyword wheels[] = {{"KEMPSTON", WHEEL_KEMPSTON}, {"KEYBOARD", WHEEL_KEYBOARD}};
  config.wheel = uint8_t(read_keyword("INPUT", "Wheel", WHEEL_NONE, wheels));
  config.joy_mouse = uint8_t(read_int("INPUT", "JoyMouse", 0));
  config.mouse_scale = uint8_t(read_int("INPUT", "MouseScale", 0));
  config.swap_mouse = uint8_t(read_int("INPUT", "SwapMouse", 0));
  config.keyb_pc_mode = uint8_t(read_int("INPUT", "KeybPCMode", 0));
  config.atm_kbd = uint8_t(read_int("INPUT", "ATMKBD", 0));
  config.joy = read_int("INPUT", "Joy", 0);
  config.kjoystick = uint8_t(read_int("INPUT", "KJoystick", 1));
  config.matrix = uint8_t(read_int("INPUT", "Matrix", 1));
  config.fire_rate = uint8_t(read_int("INPUT", "FireRate", 1));
  config.alt_lock = uint8_t(read_int("INPUT", "AltLock", 1));
  config.hold_delay = uint8_t(read_int("INPUT", "HoldDelay", 2));
  config.release_delay = uint8_t(read_int("INPUT", "ReleaseDelay", 5));
  config.newline_delay = uint8_t(read_int("INPUT", "NewlineDelay", 20));

  char fire[64];
  read_text("INPUT", "Fire", "0", fire, sizeof fire);
  // The fire key is stored as an index into the chosen layout, not as a name, so `zx_layout` must
  // be set before this search and changing the layout alone can make the index mean another key.
  // An unknown name, such as the default "0" in a layout without it, leaves index 0.
  config.fire_key = 0;
  const ZxKeyLayout *layout = config.zx_layout;
  for (uint32_t i = 0; layout && layout->keys && i < layout->key_count; ++i)
    if (layout->keys[i].name && strcasecmp(layout->keys[i].name, fire) == 0) {
      config.fire_key = i;
      break;
    }
  config.autofire_on = 0;
}

void read_colors() {
  char selected[64];
  read_text("COLORS", "color", "default", selected, sizeof selected);
  // Clears all slots, so fields not filled below are zero and names from an earlier load are gone.
  // Slot 0 is then built in code, so there is a usable palette even without a [COLORS] section.
  std::memset(palette_presets, 0, sizeof palette_presets);
  PalettePreset &def = palette_presets[0];
  copy_text(def.name, sizeof def.name, "default");
  const uint32_t levels[6] = {0, 128, 192, 224, 255, 200};
  std::memcpy(def.levels, levels, sizeof levels);
  // Indexes 0, 4 and 8 are the diagonal of the 3 by 3 matrix; the other six cells stay 0.
  def.matrix[0] = def.matrix[4] = def.matrix[8] = 255;
  config.palette_index = 0;

  // Static because of its size, which would weigh on the stack. The reader fills it with
  // NUL-terminated lines and an empty line at the end, which is what stops the loop below.
  static char section[28672];
  ini_read_section("COLORS", section, sizeof section, ini_path);
  uint32_t next = 1;
  for (const char *line = section; *line && next < MAX_PALETTES; line += std::strlen(line) + 1) {
    // Lines that do not start with a letter or digit, comments among them, are no presets. The
    // "color=" line is the selector read above and is skipped as well.
    if (!std::isalnum(static_cast<unsigned char>(line[0]))) continue;
    if (strncasecmp(line, "color=", 6) == 0) continue;
    const char *eq = std::strchr(line, '=');
    if (!eq) continue;
    PalettePreset &p = palette_presets[next];
    size_t n = size_t(eq - line);
    if (n > sizeof p.name - 1) n = sizeof p.name - 1;
    std::memcpy(p.name, line, n);
    p.name[n] = 0;
    // Values that sscanf does not reach stay 0. The numbers are hexadecimal:
    // "00,80,C0,E0,FF,C8:FF,0,0;0,FF,0;0,0,FF" gives the levels 0, 128, 192, 224, 255, 200 and a
    // diagonal of 255, which equals the built-in palette.
    unsigned v[15] = {};
    std::sscanf(eq + 1, "%02X,%02X,%02X,%02X,%02X,%02X:%X,%X,%X;%X,%X,%X;%X,%X,%X", &v[0], &v[1], &v[2], &v[3], &v[4],
                &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14]);
    for (int i = 0; i < 6; ++i) p.levels[i] = v[i];
    // Matrix cells are capped at 256, so 100 hexadecimal passes and 200 is stored as 256. The
    // levels need no cap because %02X takes at most two digits.
    for (int i = 0; i < 9; ++i) p.matrix[i] = v[6 + i] > 256 ? 256 : v[6 + i];
    // Compared over the preset's own name, so text behind the name in the selector does no harm. A
    // later match replaces an earlier one.
    if (strncasecmp(selected, p.name, std::strlen(p.name)) == 0) config.palette_index = next;
    ++next;
  }
  // The count includes the built-in slot 0, so it is at least 1.
  config.palette_count = next;
}

void read_hdd_device(int n) {
  HddDeviceConfig &dev = config.hdd[n];
  char key[16];
  std::snprintf(key, sizeof key, "LBA%d", n);
  dev.lba = read_int("HDD", key, 0);

  char chs[64];
  std::snprintf(key, sizeof key, "CHS%d", n);
  read_text("HDD", key, "0/0/0", chs, sizeof chs);
  unsigned c = 0, h = 0, s = 0;
  std::sscanf(chs, "%u/%u/%u", &c, &h, &s);
  // The limits themselves are allowed: 16383/16/63 passes and describes 16514064 sectors. The
  // default "0/0/0" passes too and leaves the geometry unset.
  if (h > 16) fatal_errorf("HDD%d heads count > 16 : %u", n, h);
  if (s > 63) fatal_errorf("error HDD%d sectors count > 63 : %u", n, s);
  if (c > 16383) fatal_errorf("error HDD%d cylinders count > 16383 : %u", n, c);
  dev.cylinders = c;
  dev.heads = h;
  dev.sectors = s;

  std::snprintf(key, sizeof key, "Image%d", n);
  read_text("HDD", key, "", dev.image, sizeof dev.image);
  // A name starting with '<' is not treated as a file path and stays as written. The null source
  // makes the call work in place on `dev.image`.
  if (dev.image[0] && dev.image[0] != '<') resolve_program_path(dev.image, nullptr, sizeof dev.image);

  std::snprintf(key, sizeof key, "HD%dRO", n);
  dev.read_only = uint8_t(read_int("HDD", key, 0));
  std::snprintf(key, sizeof key, "CD%d", n);
  dev.cd = uint8_t(read_int("HDD", key, 0));

  // The sector count is taken from the image only when the INI gives none, so this has to follow
  // the reads of LBA, Image and CD. If the image cannot be opened, `lba` stays 0 and nothing is
  // reported here.
  if (!dev.cd && dev.lba == 0 && dev.image[0] && dev.image[0] != '<') {
    // The end offset, not the file size: a drive node has no size of its own.
    int fd = open(dev.image, O_RDONLY);
    if (fd >= 0) {
      const off_t end = lseek(fd, 0, SEEK_END);
      // Whole 512-byte sectors only: 1048576 bytes give 2048, 1000 bytes give 1. The test for a
      // positive end also keeps a failed lseek, which returns -1, from being used as a size.
      if (end > 0) dev.lba = uint32_t(uint64_t(end) / 512);
      close(fd);
    }
  }
}

void read_hdd() {
  // This table is read with the first match winning, so "TARN-DIVIDE" and "TARN-A8" must stand
  // before "TARN", which both of them begin with.
  static const Keyword schemes[] = {{"ATM", HDD_ATM},         {"TARN-DIVIDE", HDD_TARN_DIVIDE},
                                    {"TARN-A8", HDD_TARN_A8}, {"TARN", HDD_TARN},
                                    {"SMUC", HDD_SMUC},       {"PROFI", HDD_PROFI},
                                    {"DIVIDE", HDD_DIVIDE}};
  config.hdd_scheme = read_keyword("HDD", "SCHEME", HDD_NONE, schemes, true);
  config.hdd_skip_real = uint8_t(read_int("HDD", "SkipReal", 0));
  char cdrom[64];
  read_text("HDD", "CDROM", "SPTI", cdrom, sizeof cdrom);
  config.cdrom_aspi = begins_with(cdrom, "ASPI") ? 1 : 0;
  read_hdd_device(0);
  read_hdd_device(1);
}

void load_cmos_nvram() {
  int cmos = read_program_file("CMOS", cmos_ram, sizeof cmos_ram);
  // Cell 17 gets this value whenever the file was absent or failed to read. `load_config` has
  // zeroed both arrays beforehand, so cells that a short file does not reach are 0.
  if (cmos <= 0) cmos_ram[17] = 0xAA;
  cmos_file_ok = cmos >= 0;
  int nv = read_program_file("NVRAM", nvram, sizeof nvram);
  nvram_file_ok = nv >= 0;
}

void read_sd_cards() {
  // For other GS types the key is not looked at and `ngs_sdcard` stays empty from the fresh
  // record.
  if (config.gs_type == GS_Z80) {
    char path[PATH_LEN];
    read_text("NGS", "SDCARD", "", path, sizeof path);
    resolve_program_path(config.ngs_sdcard, path);
    if (config.ngs_sdcard[0]) print_sdcard_line("NGS", config.ngs_sdcard);
  }
  config.zc = uint8_t(read_int("MISC", "ZC", 0));
  if (config.zc) {
    char path[PATH_LEN];
    read_text("ZC", "SDCARD", "", path, sizeof path);
    resolve_program_path(config.zc_sdcard, path);
    if (config.zc_sdcard[0]) print_sdcard_line("ZC", config.zc_sdcard);
  }
}

void bind_hot_keys() {
  ActionRecord *tables[] = {main_actions, xtkbd_actions, reg_actions, cpu_actions, mem_actions};
  for (ActionRecord *table : tables)
    if (table && table[0].name) load_key_bindings(table);
}

// The INI path: the program's own path with ".ini", or the -i name (with a
// folder separator as written, without one in the program folder).
void choose_ini_path(const char *name) {
  std::string path = program_path();
  if (name && *name) {
    std::string given = name;
    for (char &c : given)
      if (c == '\\') c = '/';
    // With the program in "/opt/v", "a.ini" means "/opt/v/a.ini", while "./a.ini" is used as it
    // stands and so depends on the current folder.
    if (given.find('/') != std::string::npos) path = given;
    else path = std::string(program_folder()) + "/" + given;
  } else {
    path += ".ini";
  }
  if (path.size() >= sizeof ini_path) {
    // Cut, it would name another file.
    print_errorf("file name too long: %s", path.c_str());
    fatal_error("config file not found");
  }
  copy_text(ini_path, sizeof ini_path, path.c_str());
}

bool is_regular_file(const char *path) {
  // A folder can be opened for reading on some systems, so a successful open would not be enough.
  // stat follows links, so a link to a readable file is accepted.
  struct stat st {};
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}

}  // namespace

void load_config(const char *name) {
  // One record, read from scratch: a second load (tests) starts clean too.
  config = ConfigRecord{};
  std::memset(cmos_ram, 0, sizeof cmos_ram);
  std::memset(nvram, 0, sizeof nvram);
  cmos_file_ok = nvram_file_ok = 0;

  choose_ini_path(name);
  set_console_color(CON_NORMAL);
  // The path is printed and flushed before the file is checked, so a "not found" error appears
  // below the name that was tried.
  std::fputs("ini: ", stdout);
  set_console_color(CON_GREEN);
  std::printf("%s\n", ini_path);
  set_console_color(CON_NORMAL);
  std::fflush(stdout);

  if (!is_regular_file(ini_path)) fatal_error("config file not found");
  ini_forget(ini_path);  // a file edited since an earlier load is read anew

  // A fixed name next to the program; no INI key changes it.
  resolve_program_path(config.sos_labels, "sos.l");

  char version[64];
  ini_read_string("*", "VANTOR", "", version, sizeof version, ini_path);
  unsigned major, minor, patch;
  // All three numbers must be present and equal to 0.37.6; text behind them is ignored. The check
  // stands before the section readers, so a file of another layout is not read into the settings.
  if (std::sscanf(version, "%u.%u.%u", &major, &minor, &patch) != 3 || major != 0 || minor != 37 || patch != 6)
    fatal_error("wrong ini-file version");

  read_misc_first();
  read_rom();
  read_misc_rest();
  read_ula();
  read_video();
  read_beta128();
  read_leds();
  read_sound();
  read_ay();
  read_input();
  read_colors();
  read_hdd();
  load_cmos_nvram();
  read_sd_cards();
  load_external_atm_font();
  load_archiver_settings(ini_path);
  bind_hot_keys();
  // Stored in `temp`, not in `config`, so the reset of the record at the top does not touch it.
  temp.winscale = read_int("VIDEO", "winscale", 1);
}

// ---- presets ----------------------------------------------------------------

void read_ini_presets(const char *section, const char *key, uint32_t *count, const char **names, uint8_t *selected) {
  *count = 0;
  // One static buffer serves all calls, so its lines hold only until the next call. The names are
  // therefore copied into the pool.
  static char lines[32512];
  ini_read_section(section, lines, sizeof lines, ini_path);

  char chosen[64];
  ini_read_string(section, key, "none", chosen, sizeof chosen, ini_path);
  // Names are compared whole below, so a trailing remark and the blanks before it must go first:
  // "Foo ; note" becomes "Foo".
  chosen[std::strcspn(chosen, ";")] = 0;
  rtrim(chosen);

  // The dot separates the presets from the selector: with the key VOLTAB, "VOLTAB.x=..." is a
  // preset and "VOLTAB=x" is not.
  std::string prefix = std::string(key) + ".";
  for (const char *line = lines; *line; line += std::strlen(line) + 1) {
    if (*count >= MAX_PRESETS) break;
    if (strncasecmp(line, prefix.c_str(), prefix.size()) != 0) continue;
    const char *start = line + prefix.size();
    const char *end = std::strchr(start, '=');
    std::string preset_name = end ? std::string(start, end) : std::string(start);
    auto &pool = preset_name_pool();
    // The pool only grows, also on a repeated load, so a name pointer handed out earlier stays
    // valid.
    pool.push_back(preset_name);
    names[*count] = pool.back().c_str();
    // Without a match `selected` keeps what the caller put there, so it must be set before the
    // call. If two presets share a name, the later one is selected.
    if (strcasecmp(pool.back().c_str(), chosen) == 0) *selected = uint8_t(*count);
    ++*count;
  }
}

void read_ula_preset() {
  if (config.ula_preset < ula_preset_count) read_ula_preset_into(config, config.ula_preset, ula_frame_setting);
}

// Works on any record, not just `config`. An index outside the list leaves both the record and
// `frame` as they were.
void read_ula_preset_into(ConfigRecord &record, uint32_t preset, uint32_t &frame) {
  if (preset >= ula_preset_count) return;
  char key[160];
  std::snprintf(key, sizeof key, "PRESET.%s", ula_preset_names[preset]);
  char value[128];
  // The order is frame, paper, line, int, intlen, EvenM1, 4TBorder, FloatBus, FloatDOS, PortFF.
  // This default lists seven, so the last three become 0; its 71680 is 320 lines of 224. A list
  // that stops early also leaves zeros, and a missing int then becomes 50 through
  // `checked_int_fq`.
  ini_read_string("ULA", key, "71680,17989,224,50,32,0,0", value, sizeof value, ini_path);
  int v[9] = {};
  unsigned port_ff = 0;
  std::sscanf(value, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
              &port_ff);
  frame = uint32_t(v[0]);
  record.paper = uint32_t(v[1]);
  record.line = uint32_t(v[2]);
  record.int_fq = checked_int_fq(uint32_t(v[3]), key);
  record.intlen = uint32_t(v[4]);
  record.even_m1 = uint8_t(v[5]);
  record.border_4t = uint8_t(v[6]);
  record.float_bus = uint8_t(v[7]);
  record.float_dos = uint8_t(v[8]);
  record.port_ff = uint8_t(port_ff & 1);
}

// ---- archivers ----------------------------------------------------------------

void load_archiver_settings(const char *ini) {
  // Room is kept for the NUL behind the last mask and the empty end mask.
  char masks[sizeof skip_file_masks - 1];
  ini_read_string("ARC", "SkipFiles", "", masks, sizeof masks, ini);
  // The zero fill supplies the empty mask at the end: "zip;rar" is stored as "zip", NUL, "rar",
  // NUL, NUL.
  std::memset(skip_file_masks, 0, sizeof skip_file_masks);
  std::memcpy(skip_file_masks, masks, std::strlen(masks));
  for (char *p = skip_file_masks; *p; ++p)
    if (*p == ';') *p = 0;

  static char section[sizeof archiver_commands];
  ini_read_section("ARC", section, sizeof section, ini);
  std::memset(archiver_commands, 0, sizeof archiver_commands);
  size_t out = 0;
  for (const char *line = section; *line; line += std::strlen(line) + 1) {
    const char *eq = std::strchr(line, '=');
    if (!eq) continue;
    std::string key(line, eq);
    // This line shares the section but holds the masks handled above, so it must not appear as an
    // archiver.
    if (strcasecmp(key.c_str(), "SkipFiles") == 0) continue;
    size_t n = std::strlen(line);
    // Room is needed for the line, its NUL and the empty key that ends the list. A line that does
    // not fit ends the copying, so a command is never stored cut.
    if (out + n + 2 > sizeof archiver_commands) break;
    std::memcpy(archiver_commands + out, line, n);
    // Replacing '=' with NUL splits the line into its two strings. "zip=unzip x" has 11
    // characters, becomes "zip" and "unzip x", and moves `out` on by 12.
    archiver_commands[out + size_t(eq - line)] = 0;
    out += n + 1;
  }
}

// ---- ATM font ---------------------------------------------------------------

void load_external_atm_font() {
  // Looked for in the current folder, not next to the program. A missing file is normal and leaves
  // `atm_font` as it is.
  std::FILE *f = std::fopen("SGEN.ROM", "rb");
  if (!f) return;
  uint8_t data[2048];
  size_t n = std::fread(data, 1, sizeof data, f);
  std::fclose(f);
  // A file shorter than 2048 bytes is ignored without a message; of a longer one only the first
  // 2048 bytes count.
  if (n != sizeof data) return;
  set_console_color(CON_GREEN);
  std::fputs("using ATM font from external SGEN.ROM\n", stdout);
  set_console_color(CON_NORMAL);
  // Turns the layout around: the file keeps the 8 rows of a character together, while `atm_font`
  // keeps one row of all 256 characters together. For j=1, half=1, r=2 the character is 3, and
  // byte 16+8+2 = 26 goes to 2*256+3 = 515.
  for (int j = 0; j < 128; ++j)
    for (int half = 0; half < 2; ++half) {
      int c = 2 * j + half;
      for (int r = 0; r < 8; ++r) atm_font[r * 256 + c] = data[j * 16 + half * 8 + r];
    }
}
