/*
 * Builds the interrupt line from the state Describe and SetProgress leave in atomics, and hands it
 * piece by piece to the caller's pfnPut. It neither closes ports nor ends the process, yet the
 * line says the port is closed, so the caller must see to that.
 */
#include <atomic>

#include "afxsignal.h"
#include "afxsignal_p.h"

namespace {

std::atomic<const char*> g_program{"vexmora"};
std::atomic<const char*> g_verb{"done"};
std::atomic<const char*> g_partial{""};
std::atomic<int> g_done{0};
std::atomic<int> g_total{0};

// Only calls that are safe in a handler from here on: no allocation, no stdio.
void PutNumber(int value, AfxPutTextFn pfnPut) {
  char digits[12];
  int i = sizeof digits - 1;
  digits[i] = '\0';
  unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
  // The body runs once even for 0, which prints "0"; a negative count was made 0 above.
  do {
    digits[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && i > 0);
  pfnPut(digits + i);
}

}  // namespace

void AfxPutInterruptReport(bool bInterrupted, AfxPutTextFn pfnPut) {
  // Each count is read once, so the number printed and the test for a partial transfer agree.
  const int done = g_done.load();
  const int total = g_total.load();
  pfnPut("\n");
  pfnPut(g_program.load());
  pfnPut(bInterrupted ? ": interrupted; " : ": terminated; ");
  if (total <= 0) {
    pfnPut("the transfer had not begun; the box is unchanged");
  } else {
    PutNumber(done, pfnPut);
    pfnPut(" of ");
    PutNumber(total, pfnPut);
    pfnPut(" bytes ");
    pfnPut(g_verb.load());
    // 512 of 2048 adds the partial text if there is one; 2048 of 2048 does not, since nothing was
    // cut.
    if (done < total && *g_partial.load()) {
      pfnPut("; ");
      pfnPut(g_partial.load());
    }
  }
  pfnPut("; the port is closed\n");
}

void CInterruptGuard::Describe(const char* lpszProgram, const char* lpszVerb, const char* lpszPartial) {
  g_program = lpszProgram;
  g_verb = lpszVerb;
  g_partial = lpszPartial;
}

void CInterruptGuard::SetProgress(int nDone, int nTotal) {
  g_done = nDone;
  g_total = nTotal;
}
