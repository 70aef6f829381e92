#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "afxtime.h"

void AfxSleepUntil(AfxClock::time_point deadline) {
  thread_local const bool bSlackSet = [] {
    // One nanosecond: the default 50 us would add up over hundreds of pauses.
    return prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  }();
  (void)bSlackSet;
  // steady_clock is CLOCK_MONOTONIC on Linux.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  while (AfxClock::now() < deadline) {
    const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    if (rc != 0 && rc != EINTR) break;
  }
}

bool AfxUtcTime(std::time_t t, std::tm& fields) { return gmtime_r(&t, &fields) != nullptr; }
bool AfxLocalTime(std::time_t t, std::tm& fields) { return localtime_r(&t, &fields) != nullptr; }
