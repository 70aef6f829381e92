// Ctrl-C, Ctrl-Break and a closed console in the middle of a transfer with
// the box, on Windows: the console's control handler, which the system runs
// on a thread of its own.
#include <cstring>

#include "afxbase.h"
#include "afxsignal.h"
#include "afxsignal_p.h"

namespace {

void Put(const char* text) {
  DWORD dwWritten = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &dwWritten,
              nullptr);
}

BOOL WINAPI OnControl(DWORD dwCtrlType) {
  const bool bInterrupt = dwCtrlType == CTRL_C_EVENT || dwCtrlType == CTRL_BREAK_EVENT;
  AfxPutInterruptReport(bInterrupt, Put);
  // The same codes as elsewhere (128 + SIGINT or SIGTERM); the system closes
  // the port's handle with the process.
  ::ExitProcess(bInterrupt ? 130 : 143);
}

}  // namespace

CInterruptGuard::CInterruptGuard() {
  SetProgress(0, 0);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

CInterruptGuard::~CInterruptGuard() { ::SetConsoleCtrlHandler(OnControl, FALSE); }
