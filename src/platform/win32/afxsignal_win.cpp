// Ctrl-C, Ctrl-Break and a closed console in the middle of a transfer with
// the box, on Windows: the console's control handler, which the system runs
// on a thread of its own.
#include <atomic>
#include <cstring>

#include "afxbase.h"
#include "afxsignal.h"

namespace {

std::atomic<const char*> g_program{"vexmora"};
std::atomic<const char*> g_verb{"done"};
std::atomic<const char*> g_partial{""};
std::atomic<int> g_done{0};
std::atomic<int> g_total{0};

void Put(const char* text) {
  DWORD dwWritten = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &dwWritten,
              nullptr);
}

void PutNumber(int value) {
  char digits[12];
  int i = sizeof digits - 1;
  digits[i] = '\0';
  unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
  do {
    digits[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && i > 0);
  Put(digits + i);
}

BOOL WINAPI OnControl(DWORD dwCtrlType) {
  const bool bInterrupt = dwCtrlType == CTRL_C_EVENT || dwCtrlType == CTRL_BREAK_EVENT;
  const int done = g_done.load();
  const int total = g_total.load();
  Put("\n");
  Put(g_program.load());
  Put(bInterrupt ? ": interrupted; " : ": terminated; ");
  if (total <= 0) {
    Put("the transfer had not begun; the box is unchanged");
  } else {
    PutNumber(done);
    Put(" of ");
    PutNumber(total);
    Put(" bytes ");
    Put(g_verb.load());
    if (done < total && *g_partial.load()) {
      Put("; ");
      Put(g_partial.load());
    }
  }
  Put("; the port is closed\n");
  // The same codes as elsewhere (128 + SIGINT or SIGTERM); the system closes
  // the port's handle with the process.
  ::ExitProcess(bInterrupt ? 130 : 143);
}

}  // namespace

CInterruptGuard::CInterruptGuard() {
  g_done = 0;
  g_total = 0;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

CInterruptGuard::~CInterruptGuard() { ::SetConsoleCtrlHandler(OnControl, FALSE); }

void CInterruptGuard::Describe(const char* lpszProgram, const char* lpszVerb, const char* lpszPartial) {
  g_program = lpszProgram;
  g_verb = lpszVerb;
  g_partial = lpszPartial;
}

void CInterruptGuard::SetProgress(int nDone, int nTotal) {
  g_done = nDone;
  g_total = nTotal;
}
