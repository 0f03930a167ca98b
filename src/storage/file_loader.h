// The one way every file reaches the machine: archives are unpacked by the
// configured outside archivers, other files are read into snbuf, classified
// and handed to the snapshot, tape or disk image loaders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_types.h"

// Drive 0-3 for the next disk image, -1 to let the loader choose (it then
// stores its choice here).
extern int32_t load_drive;
// Drives that received a disk image from load_any_file (the automatic
// drive choice only).
extern uint8_t drive_loaded[4];

// Members an archiver produced that survived the [ARC] SkipFiles masks.
extern std::vector<std::string> archive_members;
// The member being loaded (its full path), or empty.
extern std::string archive_choice;

// Non-zero when the file was taken (see the results of each loader).
uint8_t load_any_file(const char *name);
// The second half of load_any_file: the file `name`, already in snbuf and
// classified as `t`, goes to its loader.
uint8_t load_detected_file(const char *name, FileType t);
// The files an archiver left in `folder` that are offered to the user:
// regular files that no [ARC] SkipFiles mask skips.
std::vector<std::string> list_archive_members(const std::string &folder);
// 1: an archiver took the file and a member of it loaded; 0 otherwise.
int unpack_archive(const char *name);
