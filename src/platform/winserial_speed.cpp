#include "winserial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

int TtySetSpeed(int fd, unsigned int baud) {
  if (baud == 0) return EINVAL;  // speed 0 would hang the line up
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  if (ioctl(fd, TCSETS2, &tio) != 0) return errno;
  return 0;
}

int TtyGetSpeed(int fd, unsigned int* pBaud) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  *pBaud = tio.c_ospeed;
  return 0;
}
