// The folder watch over inotify, non-blocking.
#include "platform/folder_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

// Watches one folder through a non-blocking inotify descriptor, which is itself the handle. Each
// poll drains the event queue and reports whether it held anything, so a burst of events counts as
// one change.
int folder_watch_open(const char *folder) {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  if (fd == 0) {
    // 0 means "not yet made" to the callers.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    close(fd);
    if (moved < 0) return -1;
    fd = moved;
  }
  const uint32_t events = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
  if (inotify_add_watch(fd, folder, events | IN_ONLYDIR) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool folder_watch_changed(int handle) {
  if (handle <= 0) return false;
  bool changed = false;
  // The kernel writes whole inotify_event records here, hence the alignment. 4096 bytes hold
  // several events even with the longest file name.
  alignas(struct inotify_event) char buffer[4096];
  while (read(handle, buffer, sizeof buffer) > 0) changed = true;
  return changed;
}

void folder_watch_close(int handle) {
  if (handle > 0) close(handle);
}
