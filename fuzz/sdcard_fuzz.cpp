// The Z-Controller's SD card as an emulated driver drives it: an image of a
// size from the input, then a stream of SPI byte writes and reads.
#include <cstdint>
#include <string>

#include "fuzz_machine.h"
#include "storage/sdcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  static const std::string path = fuzz_file("sd.img");
  const uint8_t *p = data, *end = data + size;
  auto byte = [&] { return p < end ? *p++ : uint8_t(0); };
  const size_t image_bytes = size_t(byte() % 40) * 512 + byte() % 8 * 64;
  std::string image(image_bytes, 0);
  for (size_t i = 0; i < image_bytes; ++i) image[i] = char(i * 13 + i / 512);
  fuzz_write_file(path, image);
  // A card's protocol state lives for the whole run; each input starts with a fresh card.
  sd_zc = SdCard{};
  open_sdcard_image(sd_zc, path.c_str());
  while (p < end) {
    const uint8_t op = byte();
    if (op & 1) {
      sd_spi_write(sd_zc, byte());
    } else {
      for (unsigned n = 0; n < 1u + (op >> 1) % 64 * 8; ++n) sd_spi_read(sd_zc);
    }
  }
  close_sdcard_image(sd_zc);
  return 0;
}
