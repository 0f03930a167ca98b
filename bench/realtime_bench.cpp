// Host cost at real time: the built program, started in a scratch folder with
// the shipped INI, shows OpenSE BASIC's idle screen in a window (an Xvfb of
// its own when there is no DISPLAY) while SDL's disk sound driver takes its
// samples at the true rate and so paces it. After a warm-up it is measured
// for REALTIME_SECONDS (default 10) emulated seconds:
// - cpu_per_emu_s: host CPU seconds of the whole process (the sound device's
//   thread included) per emulated second;
// - wakeups_per_s: the process's context switches per emulated second;
// - <stage>_ms: the main thread's CPU milliseconds per emulated second in
//   each stage of a frame (host/stage_meter.h);
// - fps and pace: frames per wall second, and frames against the bytes the
//   sound device took (1.00 = exactly its rate);
// - proc_cpu_per_s: the same CPU as the first counter, read from outside
//   through /proc per wall second.
// The meter itself costs the main thread a clock read at every stage switch.
// So each case then runs the program once more without it, as a user does,
// and reads it only from outside, the way the peer below is read:
// - bare_cpu_per_s and bare_wakeups_per_s: CPU seconds and context switches
//   per wall second of that run.
// The cases: "Normal" (1x) and "Double size" (2x), small border, on each
// render driver.
//
// BM_WakeFloor measures, the same way, two threads that keep only the
// program's rhythm of two wake-ups a frame: what no work saved can go below.
//
// REALTIME_PEER, when set, is another program's command line (split at
// spaces) that is run for the same time in the same X server and measured
// from outside the same way (BM_PeerProgram).
//
// Times are CPU times, not wall times: other work on the host slows the
// wall clock but barely moves them. Still, run it on a quiet host.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/config/test_folder.h"
#include "../tests/support/child_process.h"
#include "config/filter_names.h"

namespace {

namespace fs = std::filesystem;
using namespace child_process;
using Totals = std::map<std::string, double>;

constexpr double FRAMES_PER_S = 50;
constexpr int WARM_UP_FRAMES = 150;
constexpr double SAMPLE_BYTES_PER_S = 44100.0 * 4;

int measured_seconds() {
  const char *s = std::getenv("REALTIME_SECONDS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 10;
}

double wall_s() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The X server the programs show their windows on: DISPLAY, or an Xvfb
// started for the run.
class XServer {
 public:
  XServer() {
    if (const char *d = std::getenv("DISPLAY"); d && *d) {
      name_ = d;
      return;
    }
    const int number = start_xvfb(pid_);
    if (number >= 0) name_ = ":" + std::to_string(number);
  }
  ~XServer() { stop(pid_); }
  const std::string &name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

XServer &x_server() {
  static XServer x;
  return x;
}

// CPU nanoseconds and context switches of every thread of a process, read
// from /proc as for any program.
struct ProcessUse {
  double cpu_ns = 0, switches = 0;
};

ProcessUse process_use(pid_t pid) {
  ProcessUse use;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *dir = opendir(tasks.c_str());
  if (!dir) return use;
  while (dirent *e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + e->d_name;
    std::ifstream sched(task + "/schedstat");
    double on_cpu = 0;
    if (sched >> on_cpu) use.cpu_ns += on_cpu;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.find("ctxt_switches:") == std::string::npos) continue;
      use.switches += std::atof(line.c_str() + line.find(':') + 1);
    }
  }
  closedir(dir);
  return use;
}

// A running program read from outside for `seconds` after a warm-up:
// its CPU seconds and context switches per wall second. False when it
// ended before the reading did.
struct OutsideReading {
  double cpu_per_s = 0, wakeups_per_s = 0, wall = 0;
};

bool read_from_outside(pid_t pid, double seconds, OutsideReading *reading) {
  auto ended = [pid] { return waitpid(pid, nullptr, WNOHANG) == pid; };
  sleep_ms(WARM_UP_FRAMES * 20);
  const ProcessUse a = process_use(pid);
  const double wall_a = wall_s();
  if (ended()) return false;
  sleep_ms(int(seconds * 1000));
  const ProcessUse b = process_use(pid);
  reading->wall = wall_s() - wall_a;
  if (ended()) return false;
  reading->cpu_per_s = (b.cpu_ns - a.cpu_ns) / 1e9 / reading->wall;
  reading->wakeups_per_s = (b.switches - a.switches) / reading->wall;
  return true;
}

Totals read_totals(const std::string &path) {
  Totals t;
  std::ifstream in(path);
  std::string key;
  double value;
  while (in >> key >> value) t[key] = value;
  return t;
}

// Waits until the program's totals show at least `frames` frames; empty
// when the program ended or stopped counting.
Totals totals_at(const std::string &path, double frames, pid_t pid, int limit_s) {
  const double give_up = wall_s() + limit_s;
  while (wall_s() < give_up) {
    Totals t = read_totals(path);
    if (t.count("frames") && t["frames"] >= frames) return t;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return {};
    sleep_ms(20);
  }
  return {};
}

std::string shipped_ini(const std::vector<std::pair<std::string, std::string>> &changes) {
  std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
  std::string ini(std::istreambuf_iterator<char>(in), {});
  for (const auto &[key, value] : changes) {
    const size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) continue;
    const size_t end = ini.find('\n', at + 1);
    ini.replace(at + 1, end - at - 1, key + "=" + value);
  }
  return ini;
}

void BM_RealTime(benchmark::State &state) {
  const bool doubled = state.range(0) == 2;
  const char *driver = render_driver_key(size_t(state.range(1)));
  state.SetLabel(std::string(doubled ? "2x " : "1x ") + driver);
  if (!fs::exists("/usr/share/spectrum-roms/opense.rom")) return state.SkipWithError("opense-basic is not installed");
  if (x_server().name().empty()) return state.SkipWithError("no DISPLAY and Xvfb did not start");

  TestFolder folder;
  fs::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
  folder.write(
      "vantor.ini",
      shipped_ini(
          {{"VIDEO", doubled ? "double" : "normal"}, {"driver", driver}, {"Border", "small"}, {"ConfirmExit", "0"}}));
  const std::string totals = folder.file("stages.txt");
  const double seconds = measured_seconds();

  const std::vector<std::string> environment = {"DISPLAY=" + x_server().name(), "SDL_VIDEODRIVER=x11",
                                                "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"};
  std::vector<std::string> metered = environment;
  metered.push_back("VANTOR_STAGE_TIMES=" + totals);

  for (auto _ : state) {
    const pid_t pid = spawn({"./vantor"}, metered, folder.path(), folder.file("out.txt"));
    Totals a = totals_at(totals, WARM_UP_FRAMES, pid, 60);
    const ProcessUse use_a = process_use(pid);
    const double wall_a = wall_s();
    Totals b = a.empty() ? a : totals_at(totals, a["frames"] + seconds * FRAMES_PER_S, pid, int(seconds) * 3 + 30);
    const ProcessUse use_b = process_use(pid);
    const double wall_b = wall_s();
    stop(pid);
    if (b.empty()) return state.SkipWithError("the program did not run paced (no frame totals)");

    const double emulated = (b["frames"] - a["frames"]) / FRAMES_PER_S;
    const double wall = (b["wall_ns"] - a["wall_ns"]) / 1e9;
    state.SetIterationTime(wall);
    state.counters["cpu_per_emu_s"] = (b["process_cpu_us"] - a["process_cpu_us"]) / 1e6 / emulated;
    state.counters["wakeups_per_s"] =
        (b["voluntary_switches"] + b["involuntary_switches"] - a["voluntary_switches"] - a["involuntary_switches"]) /
        emulated;
    for (const char *stage : {"emulation", "picture", "presentation", "sound", "waiting", "input", "other"}) {
      const std::string key = std::string(stage) + "_ns";
      state.counters[std::string(stage) + "_ms"] = (b[key] - a[key]) / 1e6 / emulated;
    }
    state.counters["fps"] = emulated * FRAMES_PER_S / wall;
    const double played = (b["sound_consumed"] - a["sound_consumed"]) / SAMPLE_BYTES_PER_S;
    state.counters["pace"] = played > 0 ? emulated / played : 0;
    state.counters["proc_cpu_per_s"] = (use_b.cpu_ns - use_a.cpu_ns) / 1e9 / (wall_b - wall_a);

    const pid_t bare = spawn({"./vantor"}, environment, folder.path(), folder.file("bare.txt"));
    OutsideReading reading;
    const bool read = read_from_outside(bare, seconds, &reading);
    if (read) stop(bare);
    if (!read) return state.SkipWithError("the program ended before the run without the meter was read");
    state.counters["bare_cpu_per_s"] = reading.cpu_per_s;
    state.counters["bare_wakeups_per_s"] = reading.wakeups_per_s;
  }
}

BENCHMARK(BM_RealTime)
    ->ArgsProduct({{1, 2}, benchmark::CreateDenseRange(0, 6, 1)})
    ->ArgNames({"scale", "driver"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The peer at its own timer: CPU and context switches per wall second.
void BM_PeerProgram(benchmark::State &state) {
  const char *command = std::getenv("REALTIME_PEER");
  if (!command || !*command) return state.SkipWithError("REALTIME_PEER is not set");
  if (x_server().name().empty()) return state.SkipWithError("no DISPLAY and Xvfb did not start");
  std::vector<std::string> args;
  std::istringstream words(command);
  for (std::string w; words >> w;) args.push_back(w);
  state.SetLabel(command);
  TestFolder folder;
  const double seconds = measured_seconds();
  for (auto _ : state) {
    const pid_t pid =
        spawn(args, {"DISPLAY=" + x_server().name(), "HOME=" + folder.path()}, folder.path(), folder.file("out.txt"));
    OutsideReading reading;
    if (!read_from_outside(pid, seconds, &reading))
      return state.SkipWithError("the peer ended before the measurement did");
    stop(pid);
    state.SetIterationTime(reading.wall);
    state.counters["proc_cpu_per_s"] = reading.cpu_per_s;
    state.counters["wakeups_per_s"] = reading.wakeups_per_s;
  }
}

BENCHMARK(BM_PeerProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// What two threads cost the host that do nothing but the program's
// rhythm: one sleeps a frame and signals, like a sound device's thread
// calling back, and the other waits for the signal, like the pacing wait.
// Whatever the program does besides comes on top of this.
void BM_WakeFloor(benchmark::State &state) {
  const double seconds = measured_seconds();
  const int frames = int(seconds * FRAMES_PER_S);
  struct ThreadUse {
    double cpu_ns = 0, switches = 0;
  };
  auto use_of_this_thread = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return ThreadUse{t.tv_sec * 1e9 + t.tv_nsec, double(r.ru_nvcsw + r.ru_nivcsw)};
  };
  for (auto _ : state) {
    std::mutex lock;
    std::condition_variable signalled;
    int calls = 0;
    ThreadUse device_use;
    const double wall_a = wall_s();
    const ThreadUse waiter_a = use_of_this_thread();
    std::thread device([&] {
      const ThreadUse a = use_of_this_thread();
      for (int n = 0; n < frames; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> hold(lock);
        ++calls;
        signalled.notify_one();
      }
      const ThreadUse b = use_of_this_thread();
      device_use = {b.cpu_ns - a.cpu_ns, b.switches - a.switches};
    });
    for (int seen = 0; seen < frames;) {
      std::unique_lock<std::mutex> hold(lock);
      signalled.wait_for(hold, std::chrono::milliseconds(50), [&] { return calls > seen; });
      seen = calls;
    }
    const ThreadUse waiter_b = use_of_this_thread();
    device.join();
    const double wall = wall_s() - wall_a;
    state.SetIterationTime(wall);
    state.counters["proc_cpu_per_s"] = (waiter_b.cpu_ns - waiter_a.cpu_ns + device_use.cpu_ns) / 1e9 / wall;
    state.counters["wakeups_per_s"] = (waiter_b.switches - waiter_a.switches + device_use.switches) / wall;
  }
}

BENCHMARK(BM_WakeFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
