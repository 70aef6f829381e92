// Line speed through termios2, kept apart because <asm/termbits.h> clashes
// with <termios.h>. Both speeds always go through the same call, so they
// never part; a speed with a standard constant is set with it, and BOTHER
// only carries the others, so drivers and tools that read the classic
// encoding see the right speed.
#pragma once

// Each returns 0 or an errno value.
int TtySetSpeed(int fd, unsigned int baud);
int TtyGetSpeed(int fd, unsigned int* pBaud);
