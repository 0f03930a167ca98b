// Temporary files beside their targets; see temp_file.h.
#include "platform/temp_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// Builds a complete new file next to its target and swaps it in with one rename, which needs both
// names on one file system. replace_file_with takes over the stream and the temporary name from
// create_file_beside: it closes the one, and renames or unlinks the other.
std::FILE* create_file_beside(const std::string& path, std::string& temp_path) {
  std::vector<char> name(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back(0);
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  // mkstemp makes the file private.
  struct stat st;
  if (!stat(path.c_str(), &st)) {
    fchmod(fd, st.st_mode & 07777);
  } else {
    // The mask can only be read by setting it, hence the second call; a mask of 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    const int e = errno;
    close(fd);
    unlink(name.data());
    errno = e;
    return nullptr;
  }
  temp_path = name.data();
  return f;
}

bool replace_file_with(const std::string& path, const void* data, size_t size) {
  std::string temp_path;
  std::FILE* f = create_file_beside(path, temp_path);
  if (!f) return false;
  errno = 0;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  // Saved here because fclose and unlink may overwrite errno.
  int error = ok ? 0 : (errno ? errno : EIO);
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno ? errno : EIO;
  }
  if (ok && std::rename(temp_path.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp_path.c_str());
    errno = error;
  }
  return ok;
}
