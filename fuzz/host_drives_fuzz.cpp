// The host drive list as the start-up builds it from sysfs and udev text,
// with every text from the input: a hard disk and a CD drive (size, block
// size, type, model, serial, vendor, revision, device number, udev data), a
// partition of the disk, the mount table and the swap list, in a fake host
// root (no device node of this machine is named or opened). Then the
// drives are looked up by their display names and checked for use, as an
// [HDD] setting that names one does.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "fuzz_machine.h"
#include "platform/host_drives.h"
#include "storage/hddio.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  // The fields, separated by NUL bytes; missing ones are empty.
  std::vector<std::string_view> field;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    field.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  field.resize(24);

  const std::string root = fuzz_file("host");
  std::error_code ec;
  fs::remove_all(root, ec);
  auto put = [&](const std::string &name, std::string_view value) {
    const fs::path path = fs::path(root) / name;
    fs::create_directories(path.parent_path(), ec);
    fuzz_write_file(path.string(), value);
  };
  size_t next = 0;
  auto drive = [&](const std::string &name, const char *udev_default_dev) {
    const std::string f = "sys/block/" + name + "/";
    put(f + "size", field[next++]);
    put(f + "queue/logical_block_size", field[next++]);
    put(f + "device/type", field[next++]);
    put(f + "device/model", field[next++]);
    put(f + "device/serial", field[next++]);
    put(f + "device/vendor", field[next++]);
    put(f + "device/rev", field[next++]);
    const std::string_view dev = field[next].empty() ? std::string_view(udev_default_dev) : field[next];
    ++next;
    put(f + "dev", dev);
    // udev's file is named after the device number; only a plain one is made.
    const std::string number(dev.substr(0, dev.find('\n')));
    if (number.find_first_not_of("0123456789:") == std::string::npos && !number.empty())
      put("run/udev/data/b" + number, field[next]);
    ++next;
    put("dev/" + name, "");
  };
  drive("sda", "8:0");
  drive("sr0", "11:0");
  put("sys/block/sda/sda1/partition", "1\n");
  put("sys/block/sda/sda1/dev", field[next++]);
  put("proc/self/mountinfo", field[next++]);
  put("proc/swaps", field[next++]);

  config.hdd_skip_real = 0;
  scan_physical_drives();
  for (int i = 0; i < phys_device_count; ++i) find_physical_device(phys_devices[i].display_name);
  std::string why;
  host_drive_in_use("sda", why);
  host_drive_in_use("sr0", why);
  host_drive_of_path((root + "/dev/sda").c_str());
  for (DeviceDescriptor &d : phys_devices) d = DeviceDescriptor{};
  phys_device_count = 0;
  return 0;
}
