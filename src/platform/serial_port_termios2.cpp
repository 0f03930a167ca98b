// Line speeds without a B-constant (115,200 / 7 = 16,457 baud, say), set
// through termios2 and BOTHER. The kernel's termios header cannot share a
// unit with the C library's <termios.h>, hence a unit of its own.
#include "platform/serial_port.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

bool serial_set_other_speed(int fd, uint32_t baud) {
  termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  // The input speed bits stay 0, "as the output": the C library's speed
  // calls, which set standard rates later, leave them alone.
  t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER;
  t.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &t) == 0;
}
