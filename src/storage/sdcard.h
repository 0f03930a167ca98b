// SD cards on SPI: the Z-Controller's card (port 0x57) and the NGS card.
// The card protocol is not built yet: bytes sent are dropped and the card
// answers 0xFF, as a card without an image does.
#pragma once

#include <cstdint>

struct SdCard {
  uint8_t has_image = 0;
};

extern SdCard sd_zc;
extern SdCard sd_ngs;

void sd_spi_write(SdCard &card, uint8_t value);
uint8_t sd_spi_read(SdCard &card);
