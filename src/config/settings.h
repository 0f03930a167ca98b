// The settings record `config` and everything the INI reader fills besides
// it: preset name lists, the palette presets, the archiver lines, the
// remembered folders, the CMOS and NVRAM images. `load_config` reads the INI
// file once at start-up; nothing is ever written back to it. The settings
// sheet edits `config_edit` and copies it back on apply.
//
// Field names follow the INI keys in snake case; each field's comment names
// its section and key ([SOUND] Fq) so that a grep for the key finds it.
// Fields without a key of their own (config.frame, config.zx_layout, ...)
// carry their own names.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZxKeyLayout;  // a ZX keyboard layout row (rom_sets.h)

// The frame sound output routine chosen by [SOUND] SoundDrv.
using SoundOutputFn = void (*)();

// [HDD] settings of one IDE device.
struct HddDeviceConfig {
  char image[512];     // [HDD] Image%d: a path, or "<model,serial>" of a host drive
  uint32_t cylinders;  // [HDD] CHS%d
  uint32_t heads;
  uint32_t sectors;
  uint32_t lba;       // [HDD] LBA%d (or the image size / 512)
  uint8_t read_only;  // [HDD] HD%dRO
  uint8_t cd;         // [HDD] CD%d
};

struct PalettePreset {
  char name[36];
  uint32_t levels[6];  // L0..L5
  uint32_t matrix[9];  // M00..M22 in row order, each 0..256
};

enum : uint8_t {
  AY_SCHEME_NONE = 0,
  AY_SCHEME_DEFAULT = 1,
  AY_SCHEME_PSEUDO = 2,
  AY_SCHEME_QUADRO = 3,
  AY_SCHEME_ZIB = 4,
  AY_SCHEME_DWEP = 5,
};

enum : uint8_t { CHIP_AY = 0, CHIP_YM = 1, CHIP_YM2203 = 2 };

enum : uint8_t { GS_NONE = 0, GS_Z80 = 1, GS_BASS = 2 };

enum : uint8_t { CMOS_NONE = 0, CMOS_DALLAS = 1, CMOS_512BU1 = 2 };

enum : uint8_t { MOUSE_NONE = 0, MOUSE_KEMPSTON = 1, MOUSE_AY = 2 };

enum : uint8_t { WHEEL_NONE = 0, WHEEL_KEYBOARD = 1, WHEEL_KEMPSTON = 2 };

enum : uint8_t { RSM_SIMPLE = 0, RSM_FULL = 1, RSM_2C = 2, RSM_3C = 3 };

enum : uint32_t {
  HDD_NONE = 0,
  HDD_ATM = 1,
  HDD_TARN = 2,
  HDD_TARN_A8 = 3,
  HDD_TARN_DIVIDE = 4,
  HDD_SMUC = 5,
  HDD_PROFI = 6,
  HDD_DIVIDE = 7,
};

// Entries of config.led_positions, in [LEDS] key order.
enum { LED_AY = 0, LED_PERF, LED_LOAD, LED_INPUT, LED_TIME, LED_OSW, LED_MEMBAND, LED_COUNT };

// Entries of config.romset_paths, in ROM-set key order.
enum { ROMSET_SOS = 0, ROMSET_DOS = 1, ROMSET_128 = 2, ROMSET_SYS = 3 };

constexpr size_t PATH_LEN = 260;  // every path field of the record

struct ConfigRecord {
  uint32_t paper;         // [ULA] Paper: t-state of the first paper pixel
  uint32_t line;          // [ULA] Line: t-states per line
  uint32_t frame;         // config.frame: t-states per frame in force (from ula_frame_setting)
  uint32_t int_fq;        // [ULA] int: interrupt (frame) frequency in Hz
  uint32_t intlen;        // [ULA] intlen: interrupt length in t-states
  uint32_t border_only;   // config.border_only: 0 or 1; 0 at load
  uint32_t filter_index;  // [VIDEO] VIDEO: row of `filters`
  uint32_t driver_index;  // [VIDEO] driver: row of `render_drivers`
  uint32_t font_height;   // config.font_height: Anti-Text64 font height 5..8; 8 at load
  uint32_t sound_buffer;  // [SOUND] SoundBuffer: waveOut block count
  uint32_t refresh;       // [VIDEO] Refresh: full-screen refresh rate, 0 = highest

  uint8_t flash_color;                // [VIDEO] FlashColor
  uint8_t noflic;                     // [VIDEO] NoFlic
  uint8_t fastlines;                  // [VIDEO] fastlines
  uint8_t alt_noflic;                 // [VIDEO] AltNoFlic
  uint8_t skip_frame;                 // [VIDEO] SkipFrame
  uint8_t skip_frame_max_speed;       // [VIDEO] SkipFrameMaxSpeed
  uint8_t vsync;                      // [VIDEO] VSync
  uint8_t full_scr;                   // [VIDEO] FullScr
  uint8_t mouse_locked;               // config.mouse_locked: 0 at load
  uint8_t detect_model;               // [VIDEO] DetectModel
  uint8_t tape_traps;                 // [MISC] TapeTraps
  uint8_t tape_autostart;             // [MISC] TapeAutoStart
  uint32_t scr_shot;                  // [VIDEO] ScrShot: 0 scr, 1 bmp, 2 png
  uint8_t chunk_size;                 // [VIDEO] ChunkSize
  uint8_t eff7_mask;                  // [MISC] EFF7mask
  uint8_t reset_rom;                  // [MISC] RESET: 1 Basic 48, 2 TR-DOS, 3 Service, 4 Basic 128
  uint8_t romset_used;                // config.romset_used: a "ROM.%s" section was read
  uint8_t update;                     // [VIDEO] Update
  uint8_t border;                     // [VIDEO] Border: 0 none, 1 small, 2 wide
  uint8_t even_m1;                    // [ULA] EvenM1
  uint8_t border_4t;                  // [ULA] 4TBorder
  uint8_t float_bus;                  // [ULA] FloatBus
  uint8_t float_dos;                  // [ULA] FloatDOS
  uint8_t port_ff;                    // [ULA] PortFF: 0 or 1
  uint32_t modem;                     // [MISC] Modem: host COM port number, 0 = none
  char modem_path[PATH_LEN];          // [MISC] ModemPath: the device in place of /dev/ttyS(Modem-1)
  uint8_t noise;                      // [Beta128] Noise
  uint8_t beta128;                    // [Beta128] beta128
  uint8_t interleave;                 // [Beta128] IL: 0..2 (the key's value minus 1)
  uint8_t trdos_traps;                // [Beta128] Traps
  uint8_t fdc_fast;                   // [Beta128] Fast
  uint8_t write_protect[4];           // config.write_protect: drives A-D; 0 at load
  uint8_t cache;                      // [MISC] Cache: 0, 16 or 32 KB
  uint8_t cmos;                       // [MISC] CMOS: CMOS_NONE, CMOS_DALLAS, CMOS_512BU1
  uint8_t smuc;                       // [MISC] SMUC
  uint8_t ula_preset;                 // config.ula_preset: index into ula_preset_names, 255 = custom
  uint8_t gs_type;                    // [SOUND] GSTYPE: GS_NONE, GS_Z80, GS_BASS
  uint8_t pixel_scroll;               // [VIDEO] PixelScroll
  uint8_t share_cpu;                  // [MISC] ShareCPU
  uint8_t confirm_exit;               // [MISC] ConfirmExit
  uint8_t high_priority;              // [MISC] HighPriority
  uint8_t scale;                      // [VIDEO] scale: AdvMAME factor
  uint32_t model;                     // config.model: 0..10, row of machine_models, from [MISC] HIMEM
  uint32_t ram_size;                  // [MISC] RamSize in KB
  uint32_t hdd_scheme;                // [HDD] SCHEME: HDD_*
  HddDeviceConfig hdd[2];             // config.hdd: master, slave
  uint8_t hdd_skip_real;              // [HDD] SkipReal
  uint8_t cdrom_aspi;                 // [HDD] CDROM: 1 ASPI, 0 SPTI
  uint8_t sound_filter;               // [SOUND] SoundFilter
  uint8_t reject_dc;                  // [SOUND] RejectDC
  uint32_t sound_fq;                  // [SOUND] Fq: output sample rate
  uint32_t ay_fq;                     // [AY] Fq: AY chip clock
  uint32_t saa_fq;                    // [SAA1099] Fq
  uint32_t covox_fb;                  // [SOUND] CovoxFB
  uint32_t covox_dd;                  // [SOUND] CovoxDD
  uint32_t sd;                        // [SOUND] SD (Soundrive)
  uint32_t saa1099;                   // [SOUND] Saa1099
  uint32_t beeper_vol;                // [SOUND] BeeperVol
  uint32_t mic_out_vol;               // [SOUND] MicOutVol
  uint32_t mic_in_vol;                // [SOUND] MicInVol
  uint32_t ay_vol;                    // [SOUND] AYVol
  uint32_t covox_fb_vol;              // [SOUND] CovoxFBVol
  uint32_t covox_dd_vol;              // [SOUND] CovoxDDVol
  uint32_t sd_vol;                    // [SOUND] SDVol
  uint32_t gs_vol;                    // [SOUND] GSVol
  uint32_t bass_vol;                  // [SOUND] BASSVol
  SoundOutputFn sound_output;         // config.sound_output, from [SOUND] SoundDrv
  uint8_t sound_enabled;              // [SOUND] Enabled (0 also means maximum speed)
  uint8_t gs_reset;                   // [SOUND] GSReset
  uint8_t ds_primary;                 // [SOUND] DSPrimary
  uint8_t ay_chip;                    // [AY] Chip: CHIP_*
  uint8_t ay_scheme;                  // [AY] Scheme: AY_SCHEME_*
  uint8_t stereo_index;               // config.stereo_index: into stereo_preset_names
  uint8_t voltab_index;               // config.voltab_index: into voltab_preset_names
  uint8_t ay_use_samples;             // [AY] UseSamples
  int32_t stereo[6];                  // config.stereo: left/right of channels A, B, C
  uint32_t volume_levels[32];         // config.volume_levels
  uint32_t fire_key;                  // config.fire_key: index in the layout's key list, from [INPUT] Fire
  uint8_t alt_lock;                   // [INPUT] AltLock
  uint8_t autofire_on;                // config.autofire_on: 0 at load
  uint8_t fire_rate;                  // [INPUT] FireRate
  uint8_t hold_delay;                 // [INPUT] HoldDelay
  uint8_t release_delay;              // [INPUT] ReleaseDelay
  uint8_t newline_delay;              // [INPUT] NewlineDelay
  uint8_t mouse;                      // [INPUT] Mouse: MOUSE_*
  uint8_t swap_mouse;                 // [INPUT] SwapMouse
  uint8_t kjoystick;                  // [INPUT] KJoystick
  uint8_t matrix;                     // [INPUT] Matrix
  uint8_t joy_mouse;                  // [INPUT] JoyMouse
  uint8_t keyb_pc_mode;               // [INPUT] KeybPCMode
  uint8_t mouse_scale;                // [INPUT] MouseScale
  uint8_t wheel;                      // [INPUT] Wheel: WHEEL_*
  const ZxKeyLayout *zx_layout;       // config.zx_layout, from [INPUT] ZXKeyMap
  uint32_t joy;                       // [INPUT] Joy
  uint8_t leds;                       // [LEDS] leds
  uint8_t kbd_ay;                     // [LEDS] KBD_AY
  uint8_t perf_show_t;                // [LEDS] PerfShowT
  uint32_t band_bpp;                  // [LEDS] BandBpp: 64, 128, 256 or 512
  uint32_t led_positions[LED_COUNT];  // [LEDS] AY, Perf, LOAD, Input, Time, OSW, MemBand
  uint8_t atm_mem_swap;               // [ULA] AtmMemSwap
  uint8_t atm_kbd;                    // [INPUT] ATMKBD
  uint8_t use_palette;                // [ULA] UsePalette
  uint32_t palette_index;             // config.palette_index, from [COLORS] color
  uint32_t palette_count;             // config.palette_count: 1..32
  uint32_t min_res;                   // [VIDEO] MinRes
  uint32_t scan_intens;               // [VIDEO] ScanIntens
  uint8_t rsm_frames;                 // [VIDEO] rsm.frames
  uint8_t rsm_mode;                   // [VIDEO] rsm.mode: RSM_*
  char romset_paths[4][PATH_LEN];     // config.romset_paths: sos, dos, 128, sys (ROMSET_*)
  char rom_atm1[PATH_LEN];            // [ROM] ATM1
  char rom_atm2[PATH_LEN];            // [ROM] ATM2
  char rom_atm3[PATH_LEN];            // [ROM] ATM3
  char rom_scorp[PATH_LEN];           // [ROM] SCORP
  char rom_profrom[PATH_LEN];         // [ROM] PROFROM
  char rom_profi[PATH_LEN];           // [ROM] PROFI
  char rom_plus3[PATH_LEN];           // [ROM] PLUS3
  char rom_quorum[PATH_LEN];          // [ROM] QUORUM
  char rom_igrosoft[PATH_LEN];        // [ROM] IGROSOFT
  uint32_t ngs_ram_size;              // [NGS] RamSize in KB
  char rom_gs[PATH_LEN];              // [ROM] GS
  char sos_labels[PATH_LEN];          // config.sos_labels: "sos.l" in the program folder
  char ngs_sdcard[PATH_LEN];          // [NGS] SDCARD
  uint8_t zc;                         // [MISC] ZC
  char zc_sdcard[PATH_LEN];           // [ZC] SDCARD
  char atari_preset[64];              // [VIDEO] AtariPreset
  char zx_key_map[64];                // [INPUT] ZXKeyMap
  char keyb_layout[64];               // [INPUT] KeybLayout: "ZX.KEYS.%s" section name
  char boot[PATH_LEN];                // [Beta128] BOOT
  char dir[PATH_LEN];                 // [MISC] DIR, as written in the file
  uint8_t profi_monochrome;           // [ULA] ProfiMonochrome
};

extern ConfigRecord config;       // the live settings
extern ConfigRecord config_edit;  // the settings sheet's working copy

// Side globals filled by load_config.
extern uint32_t ula_frame_setting;  // [ULA] Frame; apply_config copies it into config.frame

constexpr size_t MAX_PRESETS = 64;
extern const char *ula_preset_names[MAX_PRESETS];
extern const char *voltab_preset_names[MAX_PRESETS];
extern const char *stereo_preset_names[MAX_PRESETS];
extern uint32_t ula_preset_count, voltab_preset_count, stereo_preset_count;

constexpr size_t MAX_PALETTES = 32;
extern PalettePreset palette_presets[MAX_PALETTES];

extern char help_path[512];               // [MISC] Help, resolved
extern char skip_file_masks[1024];        // [ARC] SkipFiles: masks, each NUL-ended, then an empty one
extern char archiver_commands[8192];      // [ARC]: (extension, command) text pairs, then an empty text
extern char rom_dialog_folder[PATH_LEN];  // all three start as the absolute [MISC] DIR
extern char file_dialog_folder[PATH_LEN];
extern char hdd_dialog_folder[PATH_LEN];
extern char ini_path[512];  // the INI file in use; every later read goes here

extern uint8_t cmos_ram[256];  // "CMOS" image
extern uint8_t nvram[2048];    // "NVRAM" image
// Whether the exit path may write each file back: set when the file was read,
// or was missing and so is to be created anew. A fatal error before the
// images were loaded leaves them clear, so empty images never overwrite the
// user's files.
extern uint8_t cmos_file_ok;
extern uint8_t nvram_file_ok;

extern uint8_t atm_font[2048];  // ATM text font: row r of character c at r * 256 + c
extern uint8_t console_freed;   // [MISC] HideConsole released the console

// Reads the whole configuration from `name` (the text after -i, or null /
// empty for the program's own INI). Fatal errors end the program.
void load_config(const char *name);

// Resolves a file name against the program folder, in place in `dst`
// (`size` bytes); `src`, when given, is copied into `dst` first. Empty stays
// empty, an absolute name ('/') stays as it is, a name beginning with '?'
// becomes the program folder itself, anything else is appended to the
// program folder. '\' in the name is taken as '/'. A result that does not
// fit is refused with an error message and leaves `dst` empty.
void resolve_program_path(char *dst, const char *src = nullptr, size_t size = PATH_LEN);

// The program's own path and folder (the running executable by default).
// Tests point them at a temporary folder.
const char *program_path();
const char *program_folder();
void set_program_path(const char *path);

// Lists the presets "<key>.<name>" of a section and finds the selected one.
void read_ini_presets(const char *section, const char *key, uint32_t *count, const char **names, uint8_t *selected);
// [ULA] int divides the CPU clock and the sound timings: 0 would divide by
// zero there, so every source of it (the INI, the settings sheet) passes it
// through here, which makes 0 a warning and 50. `where` names the source.
uint32_t checked_int_fq(uint32_t value, const char *where);
// Loads the [ULA] timing preset config.ula_preset (below ula_preset_count).
void read_ula_preset();
// Loads preset `preset`'s ten values into `record`, the frame length into
// `frame` (the settings sheet loads them into its copy).
void read_ula_preset_into(ConfigRecord &record, uint32_t preset, uint32_t &frame);
void load_archiver_settings(const char *ini);
// A [LEDS] position "enabled:x,y" as its word (bit 31 enabled, bits 16-30 y,
// bits 0-15 x); 0, the indicator off, unless all three numbers parse.
uint32_t parse_led_position(const char *value);
void load_external_atm_font();

// The frame sound output routines selectable by [SOUND] SoundDrv. Their
// bodies belong to the sound output drivers.
void ds_output_frame();
void wave_output_frame();
void null_output_frame();
