#include <csignal>
#include <iterator>

#include "afxstop.h"

namespace {

volatile std::sig_atomic_t g_received = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_old[std::size(kSignals)];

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
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, &g_old[i]);
}

CStopRequests::~CStopRequests() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_old[i], nullptr);
}

int CStopRequests::Received() { return g_received; }
