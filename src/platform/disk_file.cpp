// Disk files through the POSIX descriptor calls.
#include "platform/disk_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

// Opens, reads, writes and flushes a disk through a descriptor, with open, transfers and flush
// repeated when a signal interrupts them; each transfer carries its own offset, so the
// descriptor's file position is never used.
int disk_file_open(const char *path, unsigned flags, int *error) {
  int mode = (flags & DISK_READ_ONLY) ? O_RDONLY : O_RDWR;
  // Without O_CREAT, Linux defines O_EXCL only for block devices: open fails with EBUSY while one
  // is mounted.
  if (flags & DISK_EXCLUSIVE) mode |= O_EXCL;
  if (flags & DISK_NO_MEDIUM) mode |= O_NONBLOCK;
  int fd;
  do {
    fd = open(path, mode | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && error) *error = errno;
  return fd;
}

void disk_file_close(int &fd) {
  if (fd >= 0) close(fd);
  // A repeated close then does nothing.
  fd = -1;
}

long disk_file_read(int fd, uint64_t offset, void *data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, static_cast<char *>(data) + done, length - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // Reading 512 bytes at offset 1000 of a 1200-byte file returns 200, not -1.
    if (n == 0) break;  // end of the file
    done += size_t(n);
  }
  return long(done);
}

// On failure, pieces already written stay written.
bool disk_file_write(int fd, uint64_t offset, const void *data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = pwrite(fd, static_cast<const char *>(data) + done, length - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += size_t(n);
  }
  return true;
}

bool disk_file_flush(int fd) {
  int r;
  do {
    r = fdatasync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}
