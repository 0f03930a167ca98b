// INI files read by the Windows private-profile rules (see ini_reader.h).
// A file is parsed into its sections and lines once and kept until its size,
// modification time or inode changes.
#include "config/ini_reader.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One line kept in two forms: ini_read_section hands out text, with its quotes, while the
// single-key readers use value without them. The line Name = "a b" has the text Name="a b" and the
// value a b.
struct IniLine {
  std::string text;   // "key=value" trimmed on both sides, or the trimmed line
  std::string key;    // empty for a line without '=' or a comment
  std::string value;  // unquoted
  // Needed beside key because a line such as "=5" has a key that is empty, which a comment line
  // must not be mistaken for.
  bool has_key;
};

struct IniSection {
  std::string name;
  // In file order; with a repeated key the first line wins in find_key.
  std::vector<IniLine> lines;
};

struct IniFile {
  // What stat reported before the text was read, compared by same_identity on each later load.
  struct stat identity {};
  std::vector<IniSection> sections;
};

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for negative values, which bytes above 127 would be
  // where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The result is a view into the caller's text and must not outlive it. Trimming also removes the
// '\r' of DOS line ends, which parse relies on.
std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string_view unquote(std::string_view v) {
  // Only one matching pair is removed. A lone quote, or a value that opens with one kind and
  // closes with the other, stays as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::unique_ptr<IniFile> parse(const std::string &data) {
  auto file = std::make_unique<IniFile>();
  IniSection *current = nullptr;
  size_t pos = 0;
  // Left in place, the mark would hide the '[' of a section header on the first line.
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;  // UTF-8 byte order mark
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    std::string_view line = trim(std::string_view(data).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A header without ']' takes the rest of the line as its name; anything behind the ']' is
      // ignored.
      std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      file->sections.push_back({std::string(trim(name)), {}});
      // Adding a section may move the vector's elements, so the pointer is taken anew after each
      // push_back.
      current = &file->sections.back();
      continue;
    }
    if (!current) continue;  // text before the first section belongs to none
    IniLine entry{};
    size_t eq = line.find('=');
    // The first '=' splits the line, so "a=b=c" has the value "b=c". A ';' makes a comment only at
    // the start of a line: "x=1 ;note" keeps "1 ;note" as its value.
    if (line.front() != ';' && eq != std::string_view::npos) {
      std::string_view key = trim(line.substr(0, eq));
      std::string_view value = trim(line.substr(eq + 1));
      entry.key = std::string(key);
      entry.value = std::string(unquote(value));
      entry.has_key = true;
      // Built from the value before unquoting, so section listings still show the quotes.
      entry.text = entry.key + "=" + std::string(value);
    } else {
      entry.text = std::string(line);
    }
    current->lines.push_back(std::move(entry));
  }
  return file;
}

// Keyed by the path exactly as given; two spellings of one file's path are parsed and kept
// separately.
std::map<std::string, std::unique_ptr<IniFile>> &cache() {
  static std::map<std::string, std::unique_ptr<IniFile>> files;
  return files;
}

bool same_identity(const struct stat &a, const struct stat &b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Returns the parsed file, or null if it is not a readable regular file. The cache owns the
// result: a later load of the same path may replace it, and ini_forget deletes it, so callers copy
// what they need before either can happen.
const IniFile *load(const char *path) {
  if (!path || !*path) return nullptr;
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    cache().erase(path);
    return nullptr;
  }
  // This creates an empty slot for a new path, which is why a failed fopen below has to erase it
  // again.
  auto &slot = cache()[path];
  if (slot && same_identity(slot->identity, st)) return slot.get();
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    cache().erase(path);
    return nullptr;
  }
  std::string data;
  char chunk[8192];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.append(chunk, n);
  std::fclose(f);
  slot = parse(data);
  // st was taken before reading. If the file is changed in between, the next stat differs from it
  // and the file is parsed again.
  slot->identity = st;
  return slot.get();
}

const IniSection *find_section(const IniFile *file, const char *section) {
  if (!file || !section) return nullptr;
  // Sections of the same name are not merged: the first one is used, and keys found only in a
  // later one are not seen.
  for (const auto &s : file->sections)
    if (equal_nocase(s.name, section)) return &s;
  return nullptr;
}

const IniLine *find_key(const IniSection *section, const char *key) {
  if (!section || !key) return nullptr;
  for (const auto &l : section->lines)
    if (l.has_key && equal_nocase(l.key, key)) return &l;
  return nullptr;
}

size_t copy_text(std::string_view text, char *buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  // Cuts to leave room for the NUL and returns the length without it: "abcdef" into 4 bytes gives
  // "abc" and 3.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}

// Lays out texts as NUL-ended strings followed by one more NUL, whole texts
// only, within `size` bytes.
template <class Texts>
size_t copy_list(const Texts &texts, char *buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  size_t used = 0;
  for (std::string_view t : texts) {
    // With "a=1" and "b=22", 10 bytes hold both: the second needs 4 + 4 + 2. With 9 bytes only the
    // first is copied, and the result is 4, which counts its NUL but not the final one.
    if (used + t.size() + 2 > size) break;  // the text, its NUL and the final NUL
    std::memcpy(buffer + used, t.data(), t.size());
    used += t.size();
    buffer[used++] = 0;
  }
  buffer[used] = 0;
  // An empty list still ends in two NULs, so a reader looking for the double NUL stops inside the
  // buffer.
  if (used == 0 && size >= 2) buffer[1] = 0;
  return used;
}

}  // namespace

size_t ini_read_string(const char *section, const char *key, const char *default_value, char *buffer, size_t size,
                       const char *path) {
  const IniLine *line = find_key(find_section(load(path), section), key);
  // A key that is present but empty yields an empty string here, not the default; ini_read_int
  // differs on this point. The default is trimmed but keeps its quotes.
  if (line) return copy_text(line->value, buffer, size);
  return copy_text(trim(default_value ? default_value : ""), buffer, size);
}

uint32_t ini_read_int(const char *section, const char *key, int32_t default_value, const char *path) {
  const IniLine *line = find_key(find_section(load(path), section), key);
  // The default serves only a missing key or an empty value. Text that starts with no digit gives
  // 0 instead.
  if (!line || line->value.empty()) return uint32_t(default_value);
  const char *p = line->value.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  uint32_t base = 10;
  // Hex is accepted behind a sign too. Reading stops at the first character that is no digit of
  // the base: "0x1F" gives 31, "12abc" gives 12, and "-1" gives 0xFFFFFFFF.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  uint32_t value = 0;
  for (;; ++p) {
    int c = static_cast<unsigned char>(*p);
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
    else break;
    value = value * base + digit;  // wraps like the 32-bit original
  }
  return negative ? 0u - value : value;
}

size_t ini_read_section(const char *section, char *buffer, size_t size, const char *path) {
  // The views point into the cached file, so they must be copied out before anything loads that
  // path again. Comment lines and lines without '=' are listed as well.
  std::vector<std::string_view> texts;
  if (const IniSection *s = find_section(load(path), section))
    for (const auto &l : s->lines) texts.push_back(l.text);
  return copy_list(texts, buffer, size);
}

size_t ini_read_section_names(char *buffer, size_t size, const char *path) {
  std::vector<std::string_view> names;
  if (const IniFile *f = load(path))
    for (const auto &s : f->sections) {
      bool seen = false;
      for (auto n : names) seen = seen || equal_nocase(n, s.name);
      // Repeated names appear once, in the spelling of the first section, the one find_section
      // would pick.
      if (!seen) names.push_back(s.name);
    }
  return copy_list(names, buffer, size);
}

void ini_forget(const char *path) {
  // The path must be spelled as it was when read. The next read then parses the file afresh, even
  // if its identity is unchanged.
  if (path) cache().erase(path);
}
