// Trace lines caught for a test. TRACE is compiled out where NDEBUG is set
// (RelWithDebInfo and Release builds): there a recorder marks its test
// skipped, saying so, while the test's other checks still run; the trace
// checks themselves sit behind TraceRecorder::kCompiledIn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxbase.h"

inline void SayTraceUnchecked() {
  GTEST_SKIP() << "trace lines not checked: TRACE is compiled out of this build";
}

struct TraceRecorder {
#ifdef NDEBUG
  static constexpr bool kCompiledIn = false;
#else
  static constexpr bool kCompiledIn = true;
#endif
  std::vector<std::string> lines;
  AfxTraceHook previous;
  TraceRecorder() {
    if (!kCompiledIn) SayTraceUnchecked();
    previous = AfxSetTraceHook([this](const std::string& line) { lines.push_back(line); });
  }
  ~TraceRecorder() { AfxSetTraceHook(previous); }
};
