// Screenshots, video frames, the bitmap writer and the converters.
#include "host/screenshot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "host/console.h"
#include "host/host_services.h"
#include "host/present.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "platform/png_library.h"
#include "screen/palette.h"
#include "screen/status.h"
#include "storage/le_bytes.h"

// Saves the picture of the moment as a file and turns the video mode's pixel layouts into 24-bit
// blue, green, red rows. A screenshot and a captured video frame both go through save_picture,
// which picks the format, writes the file and reports whether it is complete. The bitmap and PNG
// paths first call render_rgb24, where the selected renderer fills a scratch buffer and
// screenshot_converter rewrites it. Sizes come from the shared temp state, so renderer, converter
// and writer must all run with the same output size.
uint32_t screenshot_counter;
uint32_t video_counter;
uint8_t video_capture_on;
// Starts at the empty routine, so it can be called before any capture was switched on.
void (*video_capture_hook)() = capture_nothing;

namespace {

const char *const extensions[3] = {"scr", "bmp", "png"};

// Walks the rows for the fixed-size layouts; pixel turns one source pixel into three bytes. The
// destination's padding bytes are not touched.
template <typename PixelFn>
void convert_rows(uint8_t *rgb, const uint8_t *source, int32_t pitch, unsigned bytes_per_pixel, PixelFn pixel) {
  const uint32_t stride = rgb24_stride();
  for (uint32_t y = 0; y < temp.out_height; ++y) {
    // The signed offset keeps a negative pitch working.
    const uint8_t *s = source + ptrdiff_t(y) * pitch;
    uint8_t *d = rgb + size_t(y) * stride;
    for (uint32_t x = 0; x < temp.out_width; ++x, s += bytes_per_pixel, d += 3) pixel(s, d);
  }
}

uint8_t clamp_byte(double v) {
  const long t = long(v);  // towards zero, then clamped
  return uint8_t(t < 0 ? 0 : t > 255 ? 255 : t);
}

// The name is filled in on failure too, since the status messages quote it.
struct SaveResult {
  bool written;
  std::string name;  // without the folder
};

// Writes one picture file "<prefix>%06u.<ext>" in the program folder.
SaveResult save_picture(const char *prefix, uint32_t number) {
  // A setting above 2 falls back to the raw screen, which also keeps the index inside extensions.
  const unsigned format = config.scr_shot <= 2 ? config.scr_shot : 0;
  char name[64];
  std::snprintf(name, sizeof name, "%s%06u.%s", prefix, unsigned(number), extensions[format]);
  SaveResult result{false, name};
  if (format == 2 && !temp.png_ok) return result;  // nothing to write with
  const std::string path = std::string(program_folder()) + "/" + name;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return result;
  bool ok;
  if (format == 0) {
    // A raw ZX screen is 6144 bytes of pixels and 768 of attributes, copied without the filter. A
    // null page counts as a failed write.
    ok = temp.screen_page && std::fwrite(temp.screen_page, 1, 6912, f) == 6912;
  } else {
    const std::string rgb = render_rgb24();
    const auto *p = reinterpret_cast<const uint8_t *>(rgb.data());
    ok = format == 1 ? write_bmp(f, p) : write_png(f, p);
  }
  // The file is closed even after a failed write, and a failing close counts too, because buffered
  // data may only reach the disk there.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::remove(path.c_str());  // a cut file would pass for a picture
  result.written = ok;
  return result;
}

}  // namespace

// Rounds up to a multiple of 4: a width of 5 gives 15 bytes, stored as 16.
uint32_t rgb24_stride() { return (3 * temp.out_width + 3) & ~3u; }

void convert_pal8_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch) {
  convert_rows(rgb, source, pitch, 1, [](const uint8_t *s, uint8_t *d) {
    const PaletteEntry &e = host_palette[*s];
    d[0] = e.blue, d[1] = e.green, d[2] = e.red;
  });
}

void convert_rgb32_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch) {
  convert_rows(rgb, source, pitch, 4, [](const uint8_t *s, uint8_t *d) { d[0] = s[0], d[1] = s[1], d[2] = s[2]; });
}

void convert_rgb565_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch) {
  convert_rows(rgb, source, pitch, 2, [](const uint8_t *s, uint8_t *d) {
    const unsigned p = unsigned(s[0]) | unsigned(s[1]) << 8;
    // The cast to a byte drops the bits of the higher fields, so no masks are needed: 0xFFFF gives
    // 248, 252, 248.
    d[0] = uint8_t(p * 8), d[1] = uint8_t((p >> 5) * 4), d[2] = uint8_t((p >> 11) * 8);
  });
}

void convert_rgb555_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch) {
  convert_rows(rgb, source, pitch, 2, [](const uint8_t *s, uint8_t *d) {
    const unsigned p = unsigned(s[0]) | unsigned(s[1]) << 8;
    // Bit 15 is shifted out of the byte as well: 0xFFFF and 0x7FFF both give 248, 248, 248.
    d[0] = uint8_t(p * 8), d[1] = uint8_t((p >> 5) * 8), d[2] = uint8_t((p >> 10) * 8);
  });
}

// Has its own loop because two neighbouring pixels share one U and V. Pixel 5 takes its Y from
// byte 10 and U and V from bytes 9 and 11.
void convert_yuy2_to_rgb24(uint8_t *rgb, const uint8_t *source, int32_t pitch) {
  const uint32_t stride = rgb24_stride();
  for (uint32_t row = 0; row < temp.out_height; ++row) {
    const uint8_t *s = source + ptrdiff_t(row) * pitch;
    uint8_t *d = rgb + size_t(row) * stride;
    for (uint32_t x = 0; x < temp.out_width; ++x, d += 3) {
      const uint8_t *pair = s + (x / 2) * 4;
      const double y = 0.9803921569 * s[2 * x];
      const double u = pair[1], v = pair[3];
      // With U and V at 128 the constants cancel out, so Y 0 gives black.
      d[0] = clamp_byte(2.004732928 * u - 255.3076403 - 0.01014198783 * v + y);
      d[1] = clamp_byte(186.07167 - 0.478025693 * u - 0.9756592292 * v + y);
      d[2] = clamp_byte(0.004732927654 * u - 255.3076403 + 1.989858012 * v + y);
    }
  }
}

bool write_bmp(std::FILE *file, const uint8_t *rgb) {
  // The fields not set below stay zero, among them the compression field, where zero means plain
  // pixels.
  uint8_t h[54] = {'B', 'M'};
  const uint32_t w = temp.out_width, ht = temp.out_height, image = 3 * w * ht;
  put_le32(h + 2, image + 54);
  put_le32(h + 10, 54);
  put_le32(h + 14, 40);
  put_le32(h + 18, w);
  put_le32(h + 22, ht);
  put_le16(h + 26, 1);
  put_le16(h + 28, 24);
  put_le32(h + 34, image);
  if (std::fwrite(h, 1, 54, file) != 54) return false;
  const uint32_t stride = rgb24_stride();
  // A positive height in the header means the bottom row comes first.
  for (uint32_t y = ht; y-- > 0;)
    if (std::fwrite(rgb + size_t(y) * stride, 1, 3 * w, file) != 3 * w) return false;
  return true;
}

bool write_png(std::FILE *file, const uint8_t *rgb) {
  if (!temp.png_ok) return false;
  const char *error = nullptr;
  if (png_write_bgr24(file, rgb, temp.out_width, temp.out_height, rgb24_stride(), &error)) return true;
  print_errorf("png: %s", error ? error : "write failed");
  return false;
}

std::string render_rgb24() {
  const size_t pitch = size_t(temp.out_width) * temp.out_bpp / 8;
  // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes become 128.
  const size_t bytes = (pitch * temp.out_height + 63) / 64 * 64;
  uint8_t *buffer = static_cast<uint8_t *>(std::aligned_alloc(64, bytes ? bytes : 64));
  std::memset(buffer, 0, bytes);
  // Without a renderer the zeroed buffer is converted as it is.
  if (const RendererFn render = selected_renderer()) {
    host_video.presenting = true;
    render(buffer, int32_t(pitch));
    host_video.presenting = false;
  }
  std::string rgb(size_t(rgb24_stride()) * temp.out_height, '\0');
  screenshot_converter(reinterpret_cast<uint8_t *>(rgb.data()), buffer, int32_t(pitch));
  std::free(buffer);
  if (host_video.mode_change_pending) set_video_mode();
  return rgb;
}

void save_screenshot() {
  const SaveResult r = save_picture("sshot", screenshot_counter);
  // The number advances only after a complete file, so a failed one is tried again next time.
  if (r.written) {
    std::snprintf(status_text, sizeof status_text, "saving %s", r.name.c_str());
    ++screenshot_counter;
  } else if (config.scr_shot == 2 && !temp.png_ok) {
    std::snprintf(status_text, sizeof status_text, "png unavailable, %s not saved", r.name.c_str());
  } else {
    std::snprintf(status_text, sizeof status_text, "cannot write %s", r.name.c_str());
  }
  status_frames = 30;
}

void capture_nothing() {}

void capture_video_frame() {
  // Failures stay silent here and keep the number, leaving no gap in the sequence.
  if (save_picture("video", video_counter).written) ++video_counter;
}

void toggle_video_capture() {
  if (video_capture_on) {
    std::snprintf(status_text, sizeof status_text, "stop saving video");
    video_capture_on = 0;
    video_capture_hook = capture_nothing;
  } else {
    std::snprintf(status_text, sizeof status_text, "start saving video");
    video_capture_on = 1;
    video_capture_hook = capture_video_frame;
  }
  status_frames = 30;
}

// Only reports the outcome; temp.png_ok is not set here.
bool load_libpng() {
  if (png_library_load()) return true;
  set_console_color(CON_WARNING);
  std::printf("warning: %s not found or wrong version -> png support disabled\n", png_library_default_name());
  set_console_color(CON_NORMAL);
  return false;
}

void free_libpng() { png_library_free(); }
