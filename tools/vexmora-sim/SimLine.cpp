// termios2 lives here alone: <asm/termbits.h> clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "VexmoraSim.h"

bool SimReadLineSettings(int fd, SimLineSettings& out) {
  struct termios2 tio {};
  // Fails before the first assignment, so out keeps its old contents and errno is that of ioctl.
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  // termios2 carries speeds as plain numbers, 9600 rather than the constant B9600.
  out.inputBaud = tio.c_ispeed;
  out.outputBaud = tio.c_ospeed;
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      out.dataBits = 5;
      break;
    case CS6:
      out.dataBits = 6;
      break;
    case CS7:
      out.dataBits = 7;
      break;
    default:
      out.dataBits = 8;
      break;
  }
  // Parity bits count only with PARENB set. CMSPAR then turns odd into mark and even into space:
  // PARENB and CMSPAR without PARODD give 'S'.
  if (!(tio.c_cflag & PARENB))
    out.parity = 'N';
  else if (tio.c_cflag & CMSPAR)
    out.parity = (tio.c_cflag & PARODD) ? 'M' : 'S';
  else
    out.parity = (tio.c_cflag & PARODD) ? 'O' : 'E';
  out.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  out.crtscts = (tio.c_cflag & CRTSCTS) != 0;
  out.ixon = (tio.c_iflag & IXON) != 0;
  out.ixoff = (tio.c_iflag & IXOFF) != 0;
  out.xonChar = tio.c_cc[VSTART];
  out.xoffChar = tio.c_cc[VSTOP];
  return true;
}
