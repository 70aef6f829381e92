#include "afxmain.h"

#include <unistd.h>

// POSIX already hands the program its arguments as bytes and reads and
// writes its streams unchanged.
void AfxInitCommandLine(int& /*argc*/, char**& /*argv*/) {}

bool AfxIsTerminal(int fd) { return isatty(fd) != 0; }
