// The console's control handler runs on a thread of its own; the run reads
// the flag between its steps.
#include <atomic>
#include <csignal>

#include "afxbase.h"
#include "afxstop.h"

namespace {

std::atomic<int> g_received{0};

BOOL WINAPI OnControl(DWORD dwCtrlType) {
  const int sig = dwCtrlType == CTRL_C_EVENT || dwCtrlType == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  // The second one goes on to the system's handler, which ends the process.
  if (!g_received.compare_exchange_strong(none, sig)) return FALSE;
  // A console read waiting for the next line gives up.
  ::CancelIoEx(::GetStdHandle(STD_INPUT_HANDLE), nullptr);
  return TRUE;
}

}  // namespace

CStopRequests::CStopRequests() {
  g_received = 0;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

CStopRequests::~CStopRequests() { ::SetConsoleCtrlHandler(OnControl, FALSE); }

int CStopRequests::Received() { return g_received; }
