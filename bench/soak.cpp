// The soak run: the real program (start-up, host loop, headless video, sound
// off so that it runs at maximum speed) for a given time, cycling through
// what a long session does: a quick save, a tape loaded through the ROM
// trap by typing LOAD "", a disk image read sector by sector through the
// WD1793's ports, the quick save loaded back, a screenshot, and a reset of
// every model. Every interval it reports the frames per second of that
// interval and the resident memory (now and at its peak), and every error
// line: the program's own console lines that say "error", and the soak's
// checks of each step. Exit status 1 when there was any.
//
//   soak [--seconds N] [--interval N]     (default 600 and 60)
//
// The program's folder is a scratch folder, removed at the end; the TR-DOS
// ROM is a stand-in of our own that reads the disk (fixtures/
// soak_disk_reader.asm).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/support/tape_bytes.h"
#include "config/apply_config.h"
#include "config/commands.h"
#include "config/settings.h"
#include "filters/resampler.h"
#include "host/screenshot.h"
#include "machine/host_loop.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "machine/startup.h"
#include "machine/zx_input.h"
#include "screen/status.h"
#include "storage/file_loader.h"
#include "storage/tape_player.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

FILE *report = nullptr;  // the terminal; the program's own console goes to a log
fs::path folder;
unsigned long long frames_run = 0;
unsigned errors = 0;
volatile uint8_t no_exit = 0;

void error_line(const std::string &text) {
  ++errors;
  std::fprintf(report, "error: %s\n", text.c_str());
  std::fflush(report);
}

void write_file(const fs::path &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

uint8_t peek(uint16_t address) { return *cpu.get_mem_ptr(address); }

// One pass of the host loop: present (or skip), emulate, poll the input.
void pass() {
  frames_run += resampler.cadence[resampler.position];
  host_loop_pass(&no_exit);
}

// Passes until `done` or `limit` frames; false when the limit came first.
template <class Done>
bool run_until(Done done, unsigned limit) {
  for (unsigned long long start = frames_run; frames_run - start < limit;) {
    if (done()) return true;
    pass();
  }
  return done();
}

void run_frames(unsigned n) {
  for (unsigned long long start = frames_run; frames_run - start < n;) pass();
}

// ---- what the soak loads ------------------------------------------------------

constexpr uint16_t MARK = 40000;  // the tape's program POKEs 123 here

// A tape with "10 POKE 40000,123", started at line 10.
Bytes soak_tape() {
  Bytes line = {0xF4, '4', '0', '0', '0',  '0',  0x0E, 0x00, 0x00, 0x40, 0x9C, 0x00,
                ',',  '1', '2', '3', 0x0E, 0x00, 0x00, 0x7B, 0x00, 0x00, 0x0D};
  Bytes program = {0x00, 0x0A};
  append16(program, unsigned(line.size()));
  program.insert(program.end(), line.begin(), line.end());
  Bytes header = {0x00, 's', 'o', 'a', 'k', ' ', ' ', ' ', ' ', ' ', ' '};
  append16(header, unsigned(program.size()));
  append16(header, 10);
  append16(header, unsigned(program.size()));
  return tap_file({tape_record(0, header), tape_record(0xFF, program)});
}

constexpr unsigned DISK_CYLINDERS = 20;  // as the reader reads them
uint8_t disk_check = 0;

// A TRD image whose every byte differs from its neighbours'.
Bytes soak_disk() {
  Bytes trd(80 * 2 * 16 * 256);
  for (size_t i = 0; i < trd.size(); ++i) trd[i] = uint8_t(i * 7 + i / 256 * 3);
  disk_check = 0;
  for (size_t i = 0; i < DISK_CYLINDERS * 2 * 16 * 256; ++i) disk_check ^= trd[i];
  return trd;
}

Bytes read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The shipped INI with sound off, the disk reader as the TR-DOS ROM and the
// interface on.
void write_ini(const fs::path &ini, const fs::path &dos_rom) {
  std::ifstream in(fs::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini");
  std::stringstream out;
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') section = line;
    if (section == "[SOUND]" && line.rfind("Enabled=", 0) == 0) line = "Enabled=0";
    if (section == "[Beta128]" && line.rfind("beta128=", 0) == 0) line = "beta128=1";
    if (section == "[ROM.opense]" && line.rfind("dos=", 0) == 0) line = "dos=" + dos_rom.string();
    out << line << "\n";
  }
  std::ofstream(ini) << out.str();
}

// ---- the steps of a round -----------------------------------------------------

void back_to_basic() {
  config.model = MODEL_PENTAGON;
  config.ram_size = model_info(MODEL_PENTAGON).default_ram;
  apply_config();
  reset_to_default();
  run_frames(200);  // past the boot screen, into the editor
}

uint32_t ram_sum() {
  uint32_t s = 0;
  for (size_t i = 0; i < 8 * PAGE_SIZE; ++i) s = s * 31 + ram[i];
  return s;
}

void load_tape(const fs::path &tape) {
  *cpu.get_mem_ptr(MARK) = 0;
  if (!load_any_file(tape.c_str())) return error_line("the tape did not load");
  config.hold_delay = 2, config.release_delay = 6, config.newline_delay = 5;
  paste_text_utf8(input, "LOAD \"\"\n");
  if (!run_until([] { return peek(MARK) == 123; }, 1500)) error_line("LOAD \"\" did not run the tape's program");
  clear_paste_text(input);
  stop_tape();
}

void read_disk(const fs::path &disk) {
  load_drive = 0;
  if (!load_any_file(disk.c_str())) return error_line("the disk image did not load");
  // As a jump into the DOS ROM from Basic would: interrupts off (the
  // reader runs with them off from its first instruction).
  cpu.iff1 = cpu.iff2 = 0;
  set_rom_mode(ROM_MODE_DOS);
  cpu.pc.w = 0;
  if (!run_until([] { return peek(0x9000) == 1; }, 3000)) return error_line("the disk reader did not finish");
  if (peek(0x9001)) error_line(std::to_string(peek(0x9001)) + " sectors read with an error status");
  if (peek(0x9002) != disk_check) error_line("the disk's bytes read back wrong");
}

void screenshot() {
  const auto count = [] {
    size_t n = 0;
    for (const auto &e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind("sshot", 0) == 0) ++n;
    return n;
  };
  const size_t before = count();
  save_screenshot();
  if (count() != before + 1) error_line(std::string("no screenshot: ") + status_text);
  for (const auto &e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind("sshot", 0) == 0) fs::remove(e.path());
}

void reset_every_model() {
  for (const ModelInfo &m : machine_models) {
    config.model = m.id;
    config.ram_size = m.default_ram;
    apply_config();
    reset_to_default();
    run_frames(50);
  }
}

void round(const fs::path &tape, const fs::path &disk) {
  back_to_basic();
  quick_save1();
  const uint32_t saved = ram_sum();
  const uint16_t saved_pc = cpu.pc.w;
  load_tape(tape);
  read_disk(disk);
  quick_load1();
  if (ram_sum() != saved || cpu.pc.w != saved_pc) error_line("the quick save did not load back the same machine");
  run_frames(20);
  screenshot();
  reset_every_model();
}

// ---- the report ---------------------------------------------------------------

// A "VmRSS:"-style line of /proc/self/status, in MB.
double status_mb(const char *key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
  return 0;
}

double rss_mb() { return status_mb("VmRSS:"); }
double peak_rss_mb() { return status_mb("VmHWM:"); }

// The program's console lines since the last call that say "error".
void report_console_errors(const fs::path &log) {
  static std::streamoff seen = 0;
  std::fflush(stdout);
  std::ifstream in(log);
  in.seekg(seen);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("error") != std::string::npos) error_line("console: " + line);
    seen = in.tellg();
    if (seen < 0) break;
  }
}

}  // namespace

int main(int argc, char **argv) {
  long seconds = 600, interval = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atol(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--interval")) interval = std::atol(argv[i + 1]);
  }
  if (argc % 2 == 0 || seconds <= 0 || interval <= 0) {
    std::fputs("usage: soak [--seconds N] [--interval N]\n", stderr);
    return 2;
  }
  const Bytes reader = read_file(fs::path(VANTOR_SOAK_FIXTURE_DIR) / "soak_disk_reader.bin");
  if (!fs::exists("/usr/share/spectrum-roms/opense.rom") || reader.empty()) {
    std::fputs("soak: needs opense-basic and pasmo\n", stderr);
    return 2;
  }
  char pattern[] = "/tmp/vantor-soak-XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  folder = pattern;
  Bytes dos_rom = reader;
  dos_rom.resize(PAGE_SIZE, 0xFF);
  write_file(folder / "dos.rom", dos_rom);
  write_file(folder / "soak.tap", soak_tape());
  write_file(folder / "soak.trd", soak_disk());
  fs::copy_file(fs::path(VANTOR_SOURCE_DIR) / "res" / "sos.l", folder / "sos.l");
  write_ini(folder / "vantor.ini", folder / "dos.rom");

  // The report goes to the terminal, the program's console into a log.
  report = fdopen(dup(STDOUT_FILENO), "w");
  const fs::path log = folder / "console.log";
  if (!std::freopen(log.c_str(), "w", stdout)) return 2;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (chdir(folder.c_str()) != 0) return 2;
  set_program_path((folder / "vantor").c_str());
  char ini_arg[] = "-i", ini_name[] = "vantor.ini";
  char *args[] = {ini_arg, ini_name};
  init_emulator(2, args);

  std::fprintf(report, "%8s %10s %10s %10s %7s %7s\n", "seconds", "frames/s", "rss MB", "peak MB", "rounds", "errors");
  const Clock::time_point start = Clock::now();
  Clock::time_point mark = start;
  unsigned long long mark_frames = 0;
  unsigned rounds = 0;
  std::vector<double> rss_at;
  std::vector<double> fps_at;
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    round(folder / "soak.tap", folder / "soak.trd");
    ++rounds;
    const Clock::time_point now = Clock::now();
    const double dt = std::chrono::duration<double>(now - mark).count();
    if (dt >= double(interval) || now - start >= std::chrono::seconds(seconds)) {
      report_console_errors(log);
      const double fps = double(frames_run - mark_frames) / dt;
      rss_at.push_back(rss_mb());
      fps_at.push_back(fps);
      std::fprintf(report, "%8.0f %10.0f %10.1f %10.1f %7u %7u\n", std::chrono::duration<double>(now - start).count(),
                   fps, rss_at.back(), peak_rss_mb(), rounds, errors);
      std::fflush(report);
      mark = now;
      mark_frames = frames_run;
    }
  }
  // Flat after warm-up: the first interval is the warm-up.
  if (rss_at.size() >= 3)
    std::fprintf(report, "after warm-up: resident %.1f -> %.1f MB, frames/s %.0f -> %.0f\n", rss_at[1], rss_at.back(),
                 fps_at[1], fps_at.back());
  std::fprintf(report, "%u rounds, %llu frames, %u error lines\n", rounds, frames_run, errors);
  std::fflush(report);
  std::error_code ignored;
  if (chdir("/") == 0) fs::remove_all(folder, ignored);
  std::_Exit(errors ? 1 : 0);  // not through the program's exit path: nothing of the session is saved
}
