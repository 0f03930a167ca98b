// Disk image files and host drive nodes as the IDE devices use them: plain
// descriptors without a stdio buffer, sectors read and written at 64-bit
// offsets (pread/pwrite, so there is no file position to lose), and a cache
// flush that waits for the data to reach the medium (fdatasync).
#pragma once

#include <cstddef>
#include <cstdint>

enum : unsigned {
  DISK_READ_ONLY = 1,  // O_RDONLY instead of O_RDWR
  DISK_EXCLUSIVE = 2,  // O_EXCL: a block device is claimed (refused while mounted, and bars later mounts)
  DISK_NO_MEDIUM = 4,  // O_NONBLOCK: a CD drive opens without a disc
};

// The open descriptor, or -1 with the errno value in *error.
int disk_file_open(const char *path, unsigned flags, int *error);
// Closes and sets `fd` to -1; nothing for -1.
void disk_file_close(int &fd);
// Reads up to `length` bytes at `offset`; the count read (short only at the
// end of the file), or -1 on a failure.
long disk_file_read(int fd, uint64_t offset, void *data, size_t length);
// True only when all `length` bytes were written: a short write is retried
// for the rest, and fails when the rest cannot be written.
bool disk_file_write(int fd, uint64_t offset, const void *data, size_t length);
bool disk_file_flush(int fd);
