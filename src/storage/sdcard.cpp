// SD card entry points; the SPI protocol arrives with the SD card issue.
#include "storage/sdcard.h"

SdCard sd_zc;
SdCard sd_ngs;

void sd_spi_write(SdCard &, uint8_t) {}
uint8_t sd_spi_read(SdCard &) { return 0xFF; }
