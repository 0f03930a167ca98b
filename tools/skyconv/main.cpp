// skyconv: converts the text picture of the scrolling sky into its packed
// pixel file and its attribute file, in the current folder.
//
//   skyconv [--night] [--preview FILE.png]
//
// Without --night it reads skyscroll_bez1.zxp, codes the rows upward and
// writes skyscr.dat and skyattr.dat; with it, skyscroll_night.zxp, downward,
// skyscrdown.dat and skyattrdown.dat. The report goes to standard output.
// Every output is built in memory and renamed into place only once all of
// them are written, so a failed run leaves the old files as they were.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "skyconv_core.h"

namespace {

const char USAGE[] =
    "usage: skyconv [--night] [--preview FILE.png]\n"
    "  Converts skyscroll_bez1.zxp into skyscr.dat and skyattr.dat (rows coded upward),\n"
    "  or with --night skyscroll_night.zxp into skyscrdown.dat and skyattrdown.dat\n"
    "  (rows coded downward), in the current folder.\n"
    "  --preview FILE.png  also writes the decoded picture, 256 x 384 pixels\n";

bool read_file(const char* name, std::string& text) {
  FILE* f = std::fopen(name, "rb");
  if (!f) {
    std::fprintf(stderr, "skyconv: %s: %s\n", name, std::strerror(errno));
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool ok = !std::ferror(f);
  const int error = errno;
  std::fclose(f);
  if (!ok) std::fprintf(stderr, "skyconv: %s: %s\n", name, std::strerror(error));
  return ok;
}

void append_png_data(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool encode_png(const std::vector<uint8_t>& rgb, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, append_png_data, nullptr);
  png_set_IHDR(png, info, SKY_WIDTH, SKY_ROWS, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < SKY_ROWS; ++y) png_write_row(png, const_cast<png_bytep>(rgb.data() + size_t(y) * SKY_WIDTH * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

mode_t process_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// One output on its way: its bytes, then a temporary file beside its name.
struct Output {
  std::string name;
  std::vector<uint8_t> bytes;
  std::string temporary;
};

// Writes the bytes to a fresh temporary file in the target's folder and
// syncs it. Reports a failure with the target's name and the system's reason.
bool write_temporary(Output& out) {
  struct stat target;
  if (stat(out.name.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {  // the rename would fail last
    std::fprintf(stderr, "skyconv: %s: %s\n", out.name.c_str(), std::strerror(EISDIR));
    return false;
  }
  std::string pattern = out.name + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    std::fprintf(stderr, "skyconv: %s: %s\n", out.name.c_str(), std::strerror(errno));
    return false;
  }
  out.temporary = pattern;
  fchmod(fd, 0666 & ~process_umask());  // mkstemp's 0600 would outlive the rename
  size_t done = 0;
  int error = 0;
  while (done < out.bytes.size()) {
    const ssize_t n = write(fd, out.bytes.data() + done, out.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += size_t(n);
  }
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (error) std::fprintf(stderr, "skyconv: %s: %s\n", out.name.c_str(), std::strerror(error));
  return !error;
}

// All outputs or none: each is written beside its name first, and renamed
// into place only when every one of them is complete.
bool write_all(std::vector<Output>& outputs) {
  bool ok = true;
  for (Output& out : outputs)
    if (!(ok = write_temporary(out))) break;
  for (Output& out : outputs) {
    if (out.temporary.empty()) continue;
    if (ok && std::rename(out.temporary.c_str(), out.name.c_str()) != 0) {
      std::fprintf(stderr, "skyconv: %s: %s\n", out.name.c_str(), std::strerror(errno));
      ok = false;
    }
    if (!ok) unlink(out.temporary.c_str());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  SkyDirection direction = SkyDirection::up;
  const char* preview = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--night")) {
      direction = SkyDirection::down;
    } else if (!std::strcmp(argv[i], "--preview") && i + 1 < argc) {
      preview = argv[++i];
    } else {
      std::fprintf(stderr, "skyconv: unknown option '%s'\n%s", argv[i], USAGE);
      return 2;
    }
  }

  const SkyFileNames names = sky_file_names(direction);
  std::string text;
  if (!read_file(names.input, text)) return 1;
  SkyPicture picture;
  ZxpError error;
  if (!parse_zxp(text, picture, error)) {
    std::fprintf(stderr, "skyconv: %s:%d: %s\n", names.input, error.line, error.message.c_str());
    return 1;
  }

  normalise_attributes(picture);
  const SkyEscapes escapes = choose_escapes(picture);
  for (const std::string& line : report_lines(picture, escapes)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (!escapes.usable()) {
    std::fprintf(stderr,
                 "skyconv: %s: the picture uses %d of the 256 byte values; the run code needs two that it "
                 "does not use, so no file is written\n",
                 names.input, 256 - escapes.free_values);
    return 1;
  }

  std::vector<Output> outputs;
  outputs.push_back({names.pixel_file, encode_pixels(picture, escapes, direction), {}});
  SkyPicture decoded = picture;
  if (!decode_pixels(outputs[0].bytes, escapes, direction, decoded) || decoded.pixels != picture.pixels) {
    std::fprintf(stderr, "skyconv: the packed pixels do not unpack to the picture; no file is written\n");
    return 1;
  }
  outputs.push_back({names.attribute_file, attribute_file(decoded), {}});
  if (preview) {
    Output png{preview, {}, {}};
    if (!encode_png(preview_rgb(decoded), png.bytes)) {
      std::fprintf(stderr, "skyconv: %s: cannot make the PNG picture\n", preview);
      return 1;
    }
    outputs.push_back(std::move(png));
  }
  return write_all(outputs) ? 0 : 1;
}
