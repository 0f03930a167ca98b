// The save dialog and the disk image writers (TRD, FDI, TD0, UDI, ISD, PRO).
// A save writes a temporary file next to the target and renames it over the
// target only when every byte was written, so a failed save never truncates
// the old image.
#pragma once

#include <cstdint>
#include <cstdio>

#include "storage/file_types.h"
#include "storage/wd93trk.h"

// Drive 0-3: saves that drive's disk; negative: a snapshot. Success shows in
// the drive's `modified`, 0 afterwards.
void save_image_as(int index);
// The snapshot writer, set by the snapshot unit; null = none available.
extern bool (*save_snapshot_file)(FILE* file);

// "Disk A: changed. Save ?" for drive 0-3 (Yes/No/Cancel, Yes/No while
// exiting); Yes runs save_image_as with snbuf kept. 0 Cancel (or still
// unsaved), 1 nothing to save or saved, 2 No.
int confirm_save_disk(int drive);
// confirm_save_disk for every changed drive A-D in turn. With
// `stop_when_unsaved`, a Cancel or a disk left unsaved ends the round with
// false (the exit and "main.saveall" go back to emulation).
bool ask_changed_disks(bool stop_when_unsaved);
// The "main.saveall" command: CMOS/NVRAM, then every changed disk; "all
// saved" on the status line when no disk is left changed.
void save_all_changed();

// The writers, each to an open file; true on success.
bool save_trd(FloppyDrive& drive, FILE* file);
bool save_fdi(FloppyDrive& drive, FILE* file);
bool save_udi(FloppyDrive& drive, FILE* file);
bool save_isd(FloppyDrive& drive, FILE* file);  // ISD and PRO share the layout
bool write_disk_image(FloppyDrive& drive, FileType type, FILE* file);
// Writes `drive` as `type` to `path` through a temporary file and a rename.
// False (the old file untouched) when anything failed.
bool save_disk_file(FloppyDrive& drive, FileType type, const char* path);

// The UDI format's own CRC (an arithmetic-shift variant of CRC-32).
uint32_t udi_crc(const uint8_t* data, uint32_t length);
