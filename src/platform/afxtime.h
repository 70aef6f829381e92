// Time for the device commands: a monotonic clock in milliseconds and a
// sleep to a deadline on it.
#pragma once

#include <chrono>
#include <ctime>

using AfxClock = std::chrono::steady_clock;

// Sleeps until the monotonic clock has reached the deadline; a signal does
// not cut it short. The thread's timer slack is kept small, so a 1 ms pause
// lasts 1 ms and not 1 ms plus the kernel's default slack.
void AfxSleepUntil(AfxClock::time_point deadline);

// The calendar fields of a time in UTC or in the local zone, safe on any
// thread; false when the system cannot give them.
bool AfxUtcTime(std::time_t t, std::tm& fields);
bool AfxLocalTime(std::time_t t, std::tm& fields);
