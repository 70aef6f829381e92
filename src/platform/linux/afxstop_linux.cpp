#include <csignal>

#include "afxstop.h"

namespace {

volatile std::sig_atomic_t g_received = 0;
struct sigaction g_oldInt, g_oldTerm;

void OnSignal(int sig) { g_received = sig; }

}  // namespace

// SA_RESETHAND: the second signal finds the default action. No SA_RESTART,
// so a read waiting for the next line ends too.
CStopRequests::CStopRequests() {
  g_received = 0;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, &g_oldInt);
  ::sigaction(SIGTERM, &sa, &g_oldTerm);
}

CStopRequests::~CStopRequests() {
  ::sigaction(SIGINT, &g_oldInt, nullptr);
  ::sigaction(SIGTERM, &g_oldTerm, nullptr);
}

int CStopRequests::Received() { return g_received; }
