// Pauses on Windows: a waitable timer to a deadline on steady_clock.
#include "afxbase.h"
#include "afxtime.h"
// After <windows.h>, which afxbase.h brings.
#include <mmsystem.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// One timer per thread. The high-resolution kind keeps a 1 ms pause near
// 1 ms; where the system lacks it, an ordinary timer with the system's
// timer period at 1 ms does nearly as well.
HANDLE ThreadTimer() {
  thread_local struct Timer {
    HANDLE h = nullptr;
    bool bPeriodSet = false;
    Timer() {
      h = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
      if (!h) {
        h = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
        bPeriodSet = ::timeBeginPeriod(1) == TIMERR_NOERROR;
      }
    }
    ~Timer() {
      if (h) ::CloseHandle(h);
      if (bPeriodSet) ::timeEndPeriod(1);
    }
  } timer;
  return timer.h;
}

}  // namespace

void AfxSleepUntil(AfxClock::time_point deadline) {
  const HANDLE hTimer = ThreadTimer();
  for (auto now = AfxClock::now(); now < deadline; now = AfxClock::now()) {
    // Relative due time in 100 ns units, negative; at least one unit.
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(deadline - now)
            .count();
    LARGE_INTEGER due{};
    due.QuadPart = -(ticks > 0 ? ticks : 1);
    if (hTimer && ::SetWaitableTimer(hTimer, &due, 0, nullptr, nullptr, FALSE))
      ::WaitForSingleObject(hTimer, INFINITE);
    else
      ::Sleep(static_cast<DWORD>((ticks + 9999) / 10000));
  }
}

bool AfxUtcTime(std::time_t t, std::tm& fields) { return gmtime_s(&fields, &t) == 0; }
bool AfxLocalTime(std::time_t t, std::tm& fields) { return localtime_s(&fields, &t) == 0; }
