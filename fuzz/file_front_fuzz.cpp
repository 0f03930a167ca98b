// The file front end without an archiver: the files an archiver left in its
// folder, the member list that the [ARC] SkipFiles masks leave, the member
// the user takes, its kind as the detector reads it from its name and
// bytes, and its loader. The input's first line names the member that holds
// the rest of the input after the third line, the second line is the
// SkipFiles value, the third names more (empty) members, separated by '/'.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "fuzz_machine.h"
#include "storage/file_loader.h"
#include "storage/file_types.h"

namespace fs = std::filesystem;

namespace {

std::string_view take_line(std::string_view &text) {
  const size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return line;
}

// A name a file can have in one folder.
bool usable_name(std::string_view name) {
  return !name.empty() && name.size() < 200 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  std::string_view text(reinterpret_cast<const char *>(data), size);
  const std::string_view name = take_line(text);
  const std::string_view masks = take_line(text);
  std::string_view others = take_line(text);
  if (!usable_name(name) || masks.find('\0') != std::string_view::npos) return 0;

  const std::string ini = fuzz_file("arc.ini");
  fuzz_write_file(ini, "[ARC]\nSkipFiles=" + std::string(masks) + "\n");
  load_archiver_settings(ini.c_str());

  const std::string folder = fuzz_file("unpacked");
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directory(folder, ec);
  fuzz_write_file(folder + "/" + std::string(name), text);
  while (!others.empty()) {
    const size_t slash = others.find('/');
    const std::string_view other = others.substr(0, slash);
    others = slash == std::string_view::npos ? std::string_view() : others.substr(slash + 1);
    if (usable_name(other) && other != name) fuzz_write_file(folder + "/" + std::string(other), "");
  }

  // One member is taken at once; of several, the user takes the named one.
  const std::vector<std::string> members = list_archive_members(folder);
  std::string chosen;
  if (members.size() == 1) chosen = members[0];
  for (const std::string &m : members)
    if (members.size() > 1 && m == name) chosen = m;
  if (chosen.empty()) return 0;
  const std::string path = folder + "/" + chosen;
  const FileType t = read_and_detect(path.c_str());
  if (load_detected_file(path.c_str(), t)) fuzz_use_loaded(t);
  return 0;
}
