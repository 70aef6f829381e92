/*
 * Releases the open ports, reports to stderr and ends the process when SIGINT or SIGTERM arrives
 * while a CInterruptGuard exists. The exit status is 128 plus the signal number, so SIGINT (2)
 * gives 130.
 */
#include "afxsignal.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

#include "afxsignal_p.h"
#include "winserial.h"

namespace {

struct sigaction g_oldInt, g_oldTerm;

// Only calls that are safe in a handler from here on: no allocation, no stdio.
void Put(const char* text) {
  const size_t n = std::strlen(text);
  for (size_t done = 0; done < n;) {
    const ssize_t w = ::write(STDERR_FILENO, text + done, n - done);
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

void OnInterrupt(int sig) {
  AfxReleasePortsForExit();
  AfxPutInterruptReport(sig == SIGINT, Put);
  ::_exit(128 + sig);
}

}  // namespace

CInterruptGuard::CInterruptGuard() {
  SetProgress(0, 0);
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  // Both signals are blocked while the handler runs, so a second one cannot cut the release short.
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &sa, &g_oldInt);
  ::sigaction(SIGTERM, &sa, &g_oldTerm);
}

CInterruptGuard::~CInterruptGuard() {
  ::sigaction(SIGINT, &g_oldInt, nullptr);
  ::sigaction(SIGTERM, &g_oldTerm, nullptr);
}
