// Ctrl-C and SIGTERM in the middle of a transfer with the box.
#pragma once

// While one lives, SIGINT and SIGTERM close every open port (so its
// exclusive flag is cleared for the next user), print on standard error how
// far the transfer got, and end the process with 128 + the signal's number
// (130, 143). The previous handlers come back when it goes.
class CInterruptGuard {
 public:
  CInterruptGuard();
  ~CInterruptGuard();
  CInterruptGuard(const CInterruptGuard&) = delete;
  CInterruptGuard& operator=(const CInterruptGuard&) = delete;

  // What the line says: the program's name, what the transfer does ("sent
  // to the box"), and what a cut leaves behind ("the box now holds a partial
  // image"). The texts must outlive the guard.
  static void Describe(const char* lpszProgram, const char* lpszVerb, const char* lpszPartial);
  // Bytes done of the total; a total of 0 means the transfer has not begun.
  static void SetProgress(int nDone, int nTotal);
};
