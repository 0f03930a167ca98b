// A host serial device for the modem UART: any terminal device (/dev/ttyS*,
// a USB adapter, a pty), opened exclusively and non-blocking, in raw mode
// without flow control and with modem lines ignored for reception (CLOCAL).
// Reads and writes return at once with what the device has or takes. Every
// call on a device that lacks a feature (a pty has no modem lines) fails
// without harm; the caller decides what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>

enum SerialParity : uint8_t { PARITY_NONE, PARITY_ODD, PARITY_EVEN, PARITY_MARK, PARITY_SPACE };
enum SerialStopBits : uint8_t { STOP_1, STOP_1_5, STOP_2 };

struct SerialFormat {
  unsigned data_bits = 8;  // 5-8
  SerialParity parity = PARITY_NONE;
  SerialStopBits stop_bits = STOP_1;
  bool check_parity = false;
};

// The device's file descriptor, or -1 with errno set. A path that is not a
// terminal is refused (ENOTTY); a device held exclusively elsewhere gives
// EBUSY.
int serial_open(const char *path);
void serial_close(int fd);

// Line speed in bits per second; rates the terminal interface lacks a
// constant for are set as they are (termios2).
bool serial_set_speed(int fd, uint32_t baud);
bool serial_set_format(int fd, const SerialFormat &format);
// The control-mode bits (CSIZE, PARENB, PARODD, CMSPAR, CSTOPB) of a format.
// A pty keeps only some of them (its driver forces 8 bits, no parity).
uint32_t serial_format_cflag(const SerialFormat &format);
bool serial_set_lines(int fd, bool dtr, bool rts);
// False when the device reports no modem status.
bool serial_get_cts(int fd, bool &cts);

// Bytes taken or read (0 when none now), or -1 on a failure.
long serial_write(int fd, const uint8_t *data, size_t length);
long serial_read(int fd, uint8_t *data, size_t length);

// The sysfs folder of the tty devices, "/sys/class/tty" (tests point it at
// a tree of their own).
extern const char *serial_sysfs_folder;
// Whether /dev/ttyS<index> has a UART behind it: its sysfs "type" reads as
// a number other than 0 (the kernel's unknown port). Nothing is opened, so
// a port another program holds is listed too.
bool serial_uart_present(unsigned index);

// termios2 side (its own unit: the kernel header cannot meet <termios.h>).
bool serial_set_other_speed(int fd, uint32_t baud);
