// Paths as the window suites pass them to the program (UTF-8 in a CString)
// and to the standard library, on every back end.
#pragma once

#include <filesystem>
#include <string>

#include "afxwin.h"

// The sample EDIDs; Wine reaches the build machine's files through Z:.
inline CString SamplePath(const char* name) {
#ifdef _WIN32
  return CString("Z:" VEXMORA_SAMPLES "/") + name;
#else
  return CString(VEXMORA_SAMPLES "/") + name;
#endif
}

inline std::filesystem::path PathOf(const CString& s) {
  return std::filesystem::path(std::u8string(s.str().begin(), s.str().end()));
}

inline CString Utf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return CString(std::string(s.begin(), s.end()));
}
