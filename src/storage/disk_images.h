// Disk image readers (TRD, SCL, hobeta, FDI, TD0, UDI, ISD, PRO) and the
// TR-DOS disk operations. A reader builds the new disk in a scratch drive
// and moves it into the target drive only when the whole image was good, so
// a bad image leaves the drive as it was; hobeta adds one file to the disk
// already there (after checking that it fits).
#pragma once

#include <cstdint>

#include "storage/file_types.h"
#include "storage/wd93trk.h"

// Builds the disk of drive 0-3 from snbuf (snapsize bytes) as `type`.
// Non-zero on success; when refused, an error line says why (disk_image_error
// keeps the text) and the drive is unchanged.
uint8_t load_disk_image(int drive, FileType type);
// The reason of the last refused load_disk_image ("" after a success).
const char* disk_image_error();

// TR-DOS sector numbers in track order for [Beta128] IL (0, 1, 2 = IL 1-3).
extern const uint8_t trdos_interleave[3][16];

// Replaces the disk by a blank formatted TR-DOS disk (86 x 2). False when
// the memory cannot be had.
bool make_trdos_disk(FloppyDrive& drive);
// Adds one TR-DOS file: `entry` is the 14-byte header (name, type, start,
// length, size in sectors), `data` size x 256 bytes. False when the disk is
// not a usable TR-DOS disk, the catalogue is full, space is short or a
// sector is missing; nothing is written then.
bool trdos_add_file(FloppyDrive& drive, const uint8_t* entry, const uint8_t* data);
// In the parsed `view`, copies `data` into the first sector numbered `r`
// with c = the view's cylinder and rewrites its data CRC. Returns the data
// length, 0 when there is no such sector or it has no data field.
uint32_t trdos_write_sector(TrackView& view, unsigned r, const uint8_t* data);
// The sector numbered `r` with c = the view's cylinder, or null.
SectorHeader* find_trdos_sector(TrackView& view, unsigned r);
// Rewrites the data CRC behind a sector's data field.
void rewrite_data_crc(TrackView& view, SectorHeader& s);
// Adds the [Beta128] BOOT file to a TR-DOS disk without "boot    B".
void add_boot_file(FloppyDrive& drive);
