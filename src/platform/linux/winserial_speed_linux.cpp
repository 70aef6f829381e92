/*
 * Sets and reads a tty's line speed by ioctl; one table turns baud into its constant when setting
 * and back when reading.
 */
#include "winserial_speed_linux.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace {

struct SpeedCode {
  unsigned int baud;
  unsigned int code;
};

// The classic speeds a serial line is commonly set to.
constexpr SpeedCode kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

unsigned int CodeFor(unsigned int baud) {
  for (const SpeedCode& s : kSpeeds)
    if (s.baud == baud) return s.code;
  return BOTHER;
}

}  // namespace

int TtySetSpeed(int fd, unsigned int baud) {
  if (baud == 0) return EINVAL;  // speed 0 would hang the line up
  struct termios2 tio {};
  // TCSETS2 writes the whole struct, so start from the current settings to keep parity, character
  // size and the rest.
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  const unsigned int code = CodeFor(baud);
  // Clear the output and the input speed bits first, or the OR below would mix the old code with
  // the new.
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= code | (code << IBSHIFT);
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  if (ioctl(fd, TCSETS2, &tio) != 0) return errno;
  return 0;
}

int TtyGetSpeed(int fd, unsigned int* pBaud) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  const unsigned int code = tio.c_cflag & CBAUD;
  *pBaud = tio.c_ospeed;
  // A table code overrides c_ospeed: B9600 gives 9600. BOTHER, as set for 250000, matches no
  // entry, so c_ospeed stands.
  for (const SpeedCode& s : kSpeeds)
    if (s.code == code) *pBaud = s.baud;
  return 0;
}
