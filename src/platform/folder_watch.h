// A change watch on one folder (not its subfolders): files created, deleted,
// renamed or written. It is polled, never waited on.
#pragma once

// A handle above 0, or -1 when the watch cannot be made.
int folder_watch_open(const char *folder);
// True when something changed since the last call (or the opening); the
// watch stays armed.
bool folder_watch_changed(int handle);
void folder_watch_close(int handle);
