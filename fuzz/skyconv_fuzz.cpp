// skyconv's input, a .zxp text picture, through the whole conversion as the
// program runs it in both directions: parsed, normalised, escapes chosen,
// reported, packed, unpacked again (which must give back the normalised
// pixels whenever the escapes are usable), the attribute file and the
// preview.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "skyconv_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SkyPicture picture;
  ZxpError error;
  if (!parse_zxp(std::string_view(reinterpret_cast<const char *>(data), size), picture, error)) {
    if (error.line < 1 || error.line > SKY_ZXP_LINES + 1 || error.message.empty()) std::abort();
    return 0;
  }
  normalise_attributes(picture);
  const SkyEscapes escapes = choose_escapes(picture);
  report_lines(picture, escapes);
  if (escapes.usable()) {
    for (SkyDirection direction : {SkyDirection::up, SkyDirection::down}) {
      const std::vector<uint8_t> code = encode_pixels(picture, escapes, direction);
      SkyPicture back = picture;
      back.pixels.fill(0);
      if (!decode_pixels(code, escapes, direction, back) || back.pixels != picture.pixels) std::abort();
    }
  }
  if (attribute_file(picture).size() != 1536) std::abort();
  if (preview_rgb(picture).size() != size_t(SKY_WIDTH) * SKY_ROWS * 3) std::abort();
  return 0;
}
