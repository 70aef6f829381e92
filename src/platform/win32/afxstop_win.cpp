// The console's control handler runs on a thread of its own; the run reads
// the flag between its steps.
#include <atomic>
#include <csignal>

#include "afxbase.h"
#include "afxstop.h"

namespace {

std::atomic<int> g_received{0};
std::atomic<bool> g_bRunning{false};

BOOL WINAPI OnControl(DWORD dwCtrlType) {
  const int sig = dwCtrlType == CTRL_C_EVENT || dwCtrlType == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  // The second one goes on to the system's handler, which ends the process.
  if (!g_received.compare_exchange_strong(none, sig)) return FALSE;
  // A console read waiting for the next line gives up.
  ::CancelIoEx(::GetStdHandle(STD_INPUT_HANDLE), nullptr);
  // A closed console, logoff or shutdown ends the process once this
  // returns: the run gets the few seconds the system allows to record the
  // unit in flight.
  if (sig == SIGTERM)
    for (int i = 0; i < 45 && g_bRunning; ++i) ::Sleep(100);
  return TRUE;
}

}  // namespace

CStopRequests::CStopRequests() {
  g_received = 0;
  g_bRunning = true;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

CStopRequests::~CStopRequests() {
  g_bRunning = false;
  ::SetConsoleCtrlHandler(OnControl, FALSE);
}

int CStopRequests::Received() { return g_received; }
