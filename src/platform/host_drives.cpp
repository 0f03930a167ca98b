// Host drives through sysfs, udev's database and the proc mount tables.
#include "platform/host_drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Lists the host's block devices, describes each from small text files in sysfs and udev's
// database, and decides whether a drive is busy. Listing goes from the names under sys/block to
// one description per disk, where udev's values take precedence over sysfs. The busy check expands
// a drive into itself and its partitions, then compares these with holders, mounts and swap. Paths
// are built on the root folder, and nothing is cached, so each call sees the current state.
std::string trimmed(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The whole file, or false with errno kept in `error`.
bool read_file(const std::string &path, std::string &text, int *error = nullptr) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = errno ? errno : ENOENT;
    return false;
  }
  std::stringstream s;
  s << f.rdbuf();
  text = s.str();
  return true;
}

// A missing file and a blank one both give an empty string, so callers test for emptiness alone.
std::string read_value(const std::string &path) {
  std::string text;
  return read_file(path, text) ? trimmed(text) : std::string();
}

bool exists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Follows symbolic links to the end; empty when the path does not resolve.
std::string real_path(const std::string &path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

std::string base_name(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names that are no disk of their own: loop files, RAM disks, compressed
// RAM, device-mapper and software RAID volumes (whose disks are listed).
bool skipped_name(const std::string &name) {
  for (const char *prefix : {"loop", "ram", "zram", "dm-", "md"})
    if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
  return name.empty() || name[0] == '.';
}

// udev's "E:KEY=VALUE" lines for the block device "major:minor".
std::map<std::string, std::string> udev_properties(const std::string &dev) {
  std::map<std::string, std::string> properties;
  std::string text;
  // For "8:0" the file is run/udev/data/b8:0.
  if (dev.empty() || !read_file(host_root() + "/run/udev/data/b" + dev, text)) return properties;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, 2, "E:") != 0) continue;
    // The split is at the first '=', so a value may contain more of them. In "E:ID_MODEL=X" it is
    // at index 10, and the key is the 8 characters from index 2.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) properties[line.substr(2, eq - 2)] = line.substr(eq + 1);
  }
  return properties;
}

// udev's *_ENC values keep the drive's own text with "\xHH" escapes.
std::string decode_udev(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // "\x20" becomes one space: the two hex digits are converted, i moves on by 3 and the loop
    // adds 1, past all four characters. An escape cut short by the end of the text is copied as it
    // stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      out += char(std::strtoul(s.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The first of udev's encoded value, its plain value and the sysfs files
// that is not empty.
std::string first_value(const std::map<std::string, std::string> &udev, const char *encoded, const char *plain,
                        const std::vector<std::string> &files) {
  // A source counts only if something is left after trimming, so a udev value made of blanks falls
  // through to the next source.
  if (encoded) {
    auto it = udev.find(encoded);
    if (it != udev.end() && !trimmed(decode_udev(it->second)).empty()) return trimmed(decode_udev(it->second));
  }
  if (plain) {
    auto it = udev.find(plain);
    if (it != udev.end() && !trimmed(it->second).empty()) return trimmed(it->second);
  }
  for (const std::string &f : files) {
    const std::string v = read_value(f);
    if (!v.empty()) return v;
  }
  return std::string();
}

HostDrive describe_drive(const std::string &folder, const std::string &name) {
  HostDrive d;
  d.name = name;
  d.cd = read_value(folder + "/device/type") == "5";
  std::string size;
  // Without a size the drive is still returned, and so still listed, with its name, the cd flag
  // and the errno value; the other fields keep their defaults.
  if (!read_file(folder + "/size", size, &d.error)) return d;
  d.sectors = std::strtoull(trimmed(size).c_str(), nullptr, 10);
  const std::string block = read_value(folder + "/queue/logical_block_size");
  // A missing file leaves the default of 512. The sector count above is not scaled by this value.
  if (!block.empty()) d.block_size = uint32_t(std::strtoul(block.c_str(), nullptr, 10));
  const auto udev = udev_properties(read_value(folder + "/dev"));
  d.model = first_value(udev, "ID_MODEL_ENC", "ID_MODEL", {folder + "/device/model"});
  d.vendor = first_value(udev, "ID_VENDOR_ENC", "ID_VENDOR", {folder + "/device/vendor"});
  d.serial = first_value(udev, nullptr, "ID_SERIAL_SHORT", {folder + "/device/serial", folder + "/serial"});
  d.revision = first_value(udev, nullptr, "ID_REVISION", {folder + "/device/rev", folder + "/device/firmware_rev"});
  return d;
}

std::vector<std::string> folder_names(const std::string &folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, the same as an empty folder. The names are
  // sorted because readdir promises no order.
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The sysfs folder of a disk or partition.
std::string block_folder(const std::string &name) {
  // sys/class/block has partitions next to whole disks, while sys/block has whole disks only, so
  // it serves as the fallback.
  const std::string by_class = host_root() + "/sys/class/block/" + name;
  if (exists(by_class)) return by_class;
  const std::string whole = host_root() + "/sys/block/" + name;
  return exists(whole) ? whole : std::string();
}

struct BlockPart {
  std::string name, folder, dev;  // dev: "major:minor"
};

// The drive itself and each of its partitions.
std::vector<BlockPart> drive_parts(const std::string &name) {
  std::vector<BlockPart> parts;
  const std::string folder = block_folder(name);
  if (folder.empty()) return parts;
  parts.push_back({name, folder, read_value(folder + "/dev")});
  // A partition is a subfolder with a "partition" file in it, as in sda/sda1/partition; this
  // passes over other subfolders such as "queue".
  for (const std::string &sub : folder_names(folder))
    if (exists(folder + "/" + sub + "/partition"))
      parts.push_back({sub, folder + "/" + sub, read_value(folder + "/" + sub + "/dev")});
  return parts;
}

bool names_part(const std::string &device_path, const BlockPart &p) {
  if (device_path == "/dev/" + p.name) return true;
  // /dev/disk/by-*/ links and the like lead to the node itself.
  const std::string resolved = real_path(host_root() + device_path);
  // Both sides are resolved, so the comparison also holds when the root folder or its dev is
  // reached through a link.
  const std::string dev_folder = real_path(host_root() + "/dev");
  return !resolved.empty() && !dev_folder.empty() && resolved == dev_folder + "/" + p.name;
}

}  // namespace

// Trailing slashes go because callers append paths that begin with one: "/tmp/t/" gives "/tmp/t",
// and "/" gives the empty string, like an unset variable.
std::string host_root() {
  const char *root = std::getenv("VANTOR_HOST_ROOT");
  std::string r = root ? root : "";
  while (!r.empty() && r.back() == '/') r.pop_back();
  return r;
}

bool list_host_drives(std::vector<HostDrive> &drives, int &error) {
  drives.clear();
  const std::string folder = host_root() + "/sys/block";
  // Opened just to learn the errno value, since folder_names cannot tell a failure from an empty
  // folder.
  DIR *d = opendir(folder.c_str());
  if (!d) {
    error = errno;
    return false;
  }
  closedir(d);
  for (const std::string &name : folder_names(folder))
    if (!skipped_name(name)) drives.push_back(describe_drive(folder + "/" + name, name));
  return true;
}

std::string host_drive_node(const std::string &name) { return host_root() + "/dev/" + name; }

std::string host_drive_of_path(const char *path) {
  struct stat st {};
  if (stat(path, &st) != 0) return std::string();
  if (S_ISBLK(st.st_mode)) {
    // For device 8:1 the link is sys/dev/block/8:1. It leads to the device's own sysfs folder,
    // whose last component is the kernel name, here that of a partition.
    const std::string link =
        host_root() + "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
    const std::string target = real_path(link);
    return target.empty() ? std::string() : base_name(target);
  }
  const std::string resolved = real_path(path);
  const std::string dev_folder = real_path(host_root() + "/dev");
  // The comparison includes the slash after the dev folder, so a sibling such as "/dev2/sda" does
  // not match "/dev".
  if (resolved.empty() || dev_folder.empty() || resolved.compare(0, dev_folder.size() + 1, dev_folder + "/") != 0)
    return std::string();
  const std::string name = resolved.substr(dev_folder.size() + 1);
  // Only direct children of dev qualify, and only those with a sysfs folder.
  if (name.find('/') != std::string::npos || block_folder(name).empty()) return std::string();
  return name;
}

// Checks holders, then mounts, then swap, and stops at the first hit; `why` is left untouched when
// the result is false.
bool host_drive_in_use(const std::string &name, std::string &why) {
  const std::vector<BlockPart> parts = drive_parts(name);
  for (const BlockPart &p : parts) {
    // The kernel puts an entry in "holders" for each block device stacked on this one, such as a
    // device-mapper volume.
    const std::vector<std::string> holders = folder_names(p.folder + "/holders");
    if (!holders.empty()) {
      why = p.name + " is held by " + holders.front();
      return true;
    }
  }

  std::string table;
  if (!read_file(host_root() + "/proc/self/mountinfo", table)) {
    why = "the mount table cannot be read";
    return true;
  }
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional...] - type source options
    std::istringstream fields(line);
    std::string id, parent, dev, root, mount_point, field, source;
    // In "40 28 8:1 / /data rw shared:5 - ext4 /dev/sda1 rw" these reads take "40" to "/data". The
    // number of optional fields varies, so the loop skips to the "-"; then `field` gets "ext4" and
    // `source` gets "/dev/sda1".
    fields >> id >> parent >> dev >> root >> mount_point;
    while (fields >> field && field != "-") {
    }
    fields >> field >> source;
    // The device number alone is not enough: btrfs, for one, reports a number that is not the
    // disk's, and then the source path gives the match.
    for (const BlockPart &p : parts)
      if ((!p.dev.empty() && dev == p.dev) || names_part(source, p)) {
        why = p.name + " is mounted on " + mount_point;
        return true;
      }
  }

  std::string swaps;
  // A kernel without swap support has no such file, so failing to read it counts as no swap,
  // unlike the mount table above.
  if (read_file(host_root() + "/proc/swaps", swaps)) {
    std::istringstream swap_lines(swaps);
    std::getline(swap_lines, line);  // the heading
    while (std::getline(swap_lines, line)) {
      std::istringstream fields(line);
      std::string file;
      fields >> file;
      for (const BlockPart &p : parts)
        if (!file.empty() && names_part(file, p)) {
          why = p.name + " is in use as swap";
          return true;
        }
    }
  }
  return false;
}
