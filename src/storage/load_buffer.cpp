// The shared load buffer.
#include "storage/file_types.h"

alignas(16) uint8_t snbuf[SNBUF_SIZE];
uint32_t snapsize;
