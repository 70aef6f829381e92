// What the window suites share on every back end: paths as they pass them
// to the program (UTF-8 in a CString) and to the standard library, and the
// main window run with a test's steps inside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "afxwin.h"
#include "test_folder.h"

// The sample EDIDs (under Wine, the Windows build names them through Z:).
inline CString SamplePath(const char* name) { return CString(VEXMORA_SAMPLES "/") + name; }

inline std::filesystem::path PathOf(const CString& s) {
  return std::filesystem::path(std::u8string(s.str().begin(), s.str().end()));
}

inline CString Utf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return CString(std::string(s.begin(), s.end()));
}

// The main window, run modally with the steps inside its loop; it closes
// afterwards if the steps left it open.
inline void RunMainWindow(const std::function<void(CVexmoraDlg&)>& steps) {
  CVexmoraDlg dlg;
  bool bRan = false;
  afxdrive::Later([&] {
    bRan = true;
    EXPECT_TRUE(afxdrive::Shown(dlg));
    steps(dlg);
    if (dlg.m_hWnd) dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  EXPECT_TRUE(bRan);
}
