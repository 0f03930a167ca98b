/*
 * Sets aside the one cache-line-aligned buffer that the display filters share.
 */
#include "filters/filter_scratch.h"

alignas(64) uint8_t filter_scratch[FILTER_SCRATCH_SIZE];
