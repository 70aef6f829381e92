// Line speed through termios2, kept apart because <asm/termbits.h> clashes
// with <termios.h>. Both speeds always go through BOTHER, so they never part.
#pragma once

// Each returns 0 or an errno value.
int TtySetSpeed(int fd, unsigned int baud);
int TtyGetSpeed(int fd, unsigned int* pBaud);
