// Serial devices through termios.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Opens a terminal device as a raw, non-blocking byte stream and changes its speed, format and
// modem lines through the descriptor that serial_open returns. The speed and format calls read the
// current termios, change their own part and write the whole back. A rate found in the table is
// set here, others go to serial_set_other_speed. serial_close ends both the exclusive use and the
// descriptor.
struct StandardRate {
  uint32_t baud;
  speed_t code;
};

const StandardRate standard_rates[] = {
    {50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},       {200, B200},
    {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},     {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// Raw bytes both ways, reads that return at once, no flow control of any
// kind: the emulated program drives DTR and RTS through its MCR only.
void make_raw(termios &t) {
  cfmakeraw(&t);
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
  t.c_cflag &= ~tcflag_t(CRTSCTS | HUPCL);
  t.c_cflag |= CLOCAL | CREAD;
  // This has to follow cfmakeraw, which sets VMIN to 1; with both at 0 a read finding no bytes
  // returns at once.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

}  // namespace

int serial_open(const char *path) {
  // O_NONBLOCK also keeps open itself from waiting for a carrier, since CLOCAL is set only later.
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t;
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
    close(fd);
    // Set after close, which may change errno itself.
    errno = ENOTTY;
    return -1;
  }
  if (ioctl(fd, TIOCEXCL) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  make_raw(t);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    const int error = errno;
    // Exclusive use is already claimed here, so serial_close must give it back; a plain close
    // would not.
    serial_close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void serial_close(int fd) {
  if (fd < 0) return;
  // Exclusive use ends with us: a device others still hold stays usable.
  ioctl(fd, TIOCNXCL);
  close(fd);
}

bool serial_set_speed(int fd, uint32_t baud) {
  for (const StandardRate &r : standard_rates) {
    if (r.baud != baud) continue;
    termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    cfsetspeed(&t, r.code);
    return tcsetattr(fd, TCSANOW, &t) == 0;
  }
  return serial_set_other_speed(fd, baud);
}

uint32_t serial_format_cflag(const SerialFormat &format) {
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // Clamped to 5-8 so that the index stays within 0-3: 7 bits take sizes[2], CS7, and 9 count as
  // 8.
  const unsigned bits = format.data_bits < 5 ? 5 : format.data_bits > 8 ? 8 : format.data_bits;
  tcflag_t flags = sizes[bits - 5];
  switch (format.parity) {
    case PARITY_NONE: break;
    case PARITY_ODD: flags |= PARENB | PARODD; break;
    case PARITY_EVEN: flags |= PARENB; break;
    case PARITY_MARK: flags |= PARENB | CMSPAR | PARODD; break;
    case PARITY_SPACE: flags |= PARENB | CMSPAR; break;
  }
  // 1.5 stop bits are what the line gives for CSTOPB with 5-bit words.
  if (format.stop_bits != STOP_1) flags |= CSTOPB;
  return flags;
}

bool serial_set_format(int fd, const SerialFormat &format) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  make_raw(t);
  // make_raw has just forced CS8, so the size bits must be cleared before the format's are added.
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  t.c_cflag |= serial_format_cflag(format);
  t.c_iflag &= ~tcflag_t(INPCK | PARMRK);
  if (format.check_parity) t.c_iflag |= INPCK;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool serial_set_lines(int fd, bool dtr, bool rts) {
  // With dtr true and rts false, on holds DTR and off holds RTS. Both calls are tried even if the
  // first fails.
  int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  bool ok = true;
  if (on && ioctl(fd, TIOCMBIS, &on) != 0) ok = false;
  if (off && ioctl(fd, TIOCMBIC, &off) != 0) ok = false;
  return ok;
}

bool serial_get_cts(int fd, bool &cts) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return false;
  cts = (lines & TIOCM_CTS) != 0;
  return true;
}

long serial_write(int fd, const uint8_t *data, size_t length) {
  for (;;) {
    const ssize_t n = write(fd, data, length);
    if (n >= 0) return long(n);
    // A signal only restarts the call; a full output queue counts as 0 bytes taken, not as a
    // failure.
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

long serial_read(int fd, uint8_t *data, size_t length) {
  for (;;) {
    const ssize_t n = read(fd, data, length);
    if (n >= 0) return long(n);
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

const char *serial_sysfs_folder = "/sys/class/tty";

bool serial_uart_present(unsigned index) {
  char path[512];
  std::snprintf(path, sizeof path, "%s/ttyS%u/type", serial_sysfs_folder, index);
  FILE *f = std::fopen(path, "r");
  if (!f) return false;
  char text[32] = {};
  const bool read = std::fgets(text, sizeof text, f) != nullptr;
  std::fclose(f);
  char *end = nullptr;
  const long type = std::strtol(text, &end, 10);
  // "4\n" gives true and "0\n" false; text without leading digits leaves end at text and gives
  // false.
  return read && end != text && type != 0;
}
