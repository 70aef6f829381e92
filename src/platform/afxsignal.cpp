/*
 * Ends the process on SIGINT or SIGTERM after releasing the ports and writing one line to standard
 * error. Describe and SetProgress leave texts and counts in atomics, which OnInterrupt reads when
 * a signal comes. The guard's constructor installs that handler and sets the counts to 0, so
 * progress must be set after it; the texts stay as Describe left them.
 */
#include "afxsignal.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "winserial.h"

namespace {

std::atomic<const char*> g_program{"vexmora"};
std::atomic<const char*> g_verb{"done"};
std::atomic<const char*> g_partial{""};
std::atomic<int> g_done{0};
std::atomic<int> g_total{0};

// One saved pair for the whole process, so guards must not nest: a second would save OnInterrupt
// here as the previous handler.
struct sigaction g_oldInt, g_oldTerm;

// Only calls that are safe in a handler from here on: no allocation, no stdio.
void Put(const char* text) {
  const size_t n = std::strlen(text);
  // write may take only part of the text, so the loop goes on from what was taken. An error ends
  // it silently, as a handler has nobody to tell.
  for (size_t done = 0; done < n;) {
    const ssize_t w = ::write(STDERR_FILENO, text + done, n - done);
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

void PutNumber(int value) {
  // Room for the ten digits of the largest int and the terminator. Digits fill from the end: 305
  // stores 5, 0, 3 and prints from the 3.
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

// Never returns: _exit runs no destructors, so the ports are released by hand, and before any
// output that could block.
void OnInterrupt(int sig) {
  AfxReleasePortsForExit();
  const int done = g_done.load();
  const int total = g_total.load();
  Put("\n");
  Put(g_program.load());
  Put(sig == SIGINT ? ": interrupted; " : ": terminated; ");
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
  ::_exit(128 + sig);
}

}  // namespace

CInterruptGuard::CInterruptGuard() {
  g_done = 0;
  g_total = 0;
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  // Both signals are held back while either is handled, so a second Ctrl-C cannot start another
  // report inside the first.
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &sa, &g_oldInt);
  ::sigaction(SIGTERM, &sa, &g_oldTerm);
}

CInterruptGuard::~CInterruptGuard() {
  ::sigaction(SIGINT, &g_oldInt, nullptr);
  ::sigaction(SIGTERM, &g_oldTerm, nullptr);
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
