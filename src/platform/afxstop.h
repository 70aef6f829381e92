// A request to stop that a long run takes between its steps: Ctrl-C and
// termination, on every system.
#pragma once

// While one lives, Ctrl-C (SIGINT; Ctrl-Break on Windows) and termination
// (SIGTERM, and SIGHUP when the terminal closes; a closed console, logoff or
// shutdown on Windows) are recorded rather than ending the process, and a
// blocking read of standard input returns. A second one ends the process as
// the system would.
class CStopRequests {
 public:
  CStopRequests();
  ~CStopRequests();
  CStopRequests(const CStopRequests&) = delete;
  CStopRequests& operator=(const CStopRequests&) = delete;

  // 0 while none came; else the signal's number (SIGINT 2, SIGTERM 15,
  // SIGHUP 1), so 128 + it is the exit code everywhere.
  static int Received();
};
