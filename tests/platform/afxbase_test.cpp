/*
 * Checks strings, exception reporting, message boxes, the application name and runtime class
 * lookup against fixed expected values. No dialog has to appear: a recorder takes over as the
 * message box handler, stores each request and answers IDOK, so a test can read back text, caption
 * and type. The handler and the application name outlast a single test, so a test that changes one
 * puts the old value back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "afxbase.h"

namespace {

class CNoTextException : public CException {};

class CTextException : public CException {
 public:
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) override {
    if (pnHelpContext) *pnHelpContext = 0;
    std::snprintf(lpszError, nMaxError, "%s", "Disk on fire.");
    return TRUE;
  }
};

struct MessageBoxRecorder {
  std::vector<AfxMessageBoxRequest> shown;
  AfxMessageBoxHandler previous;
  MessageBoxRecorder() {
    // The lambda holds this, so the recorder must stay at its address until the destructor
    // reinstates the previous handler.
    previous = AfxSetMessageBoxHandler([this](const AfxMessageBoxRequest& r) {
      shown.push_back(r);
      return IDOK;
    });
  }
  ~MessageBoxRecorder() { AfxSetMessageBoxHandler(previous); }
};

TEST(CString, FormatMidAndCompare) {
  CString s;
  s.Format("\\\\.\\COM%d", 12);
  EXPECT_EQ(s, "\\\\.\\COM12");
  EXPECT_EQ(s.Mid(4), "COM12");
  EXPECT_EQ(s.Mid(4, 3), "COM");
  // A count past the end, here 100 on nine characters, yields the whole string.
  EXPECT_EQ(s.Left(100), s);
  EXPECT_EQ(s.Right(2), "12");
  EXPECT_EQ(CString(nullptr), "");
  EXPECT_EQ(AfxFormatString1("Disk full while accessing %1.", "/tmp/a.edd"), "Disk full while accessing /tmp/a.edd.");
}

TEST(CException, ReportErrorShowsOwnTextOrFallbackWithAppCaption) {
  MessageBoxRecorder boxes;
  CTextException withText;
  CNoTextException without;
  withText.ReportError(MB_ICONSTOP, AFX_IDP_INTERNAL_FAILURE);
  without.ReportError(MB_ICONSTOP, AFX_IDP_INTERNAL_FAILURE);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, "Disk on fire.");
  EXPECT_EQ(boxes.shown[1].text, "Internal application error.");
  EXPECT_EQ(boxes.shown[1].caption, AfxGetAppName());
  EXPECT_EQ(boxes.shown[1].type, MB_ICONSTOP);
}

TEST(AfxMessageBox, PlainOkGetsExclamationIcon) {
  MessageBoxRecorder boxes;
  AfxMessageBox("x", MB_OK);
  AfxMessageBox("y", MB_YESNO | MB_ICONQUESTION);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes.shown[1].type, MB_YESNO | MB_ICONQUESTION);
}

TEST(AfxSetAppName, TakesFileNameWithoutFolderOrExtension) {
  const CString before = AfxGetAppName();
  AfxSetAppName("/usr/local/bin/Vexmora.exe");
  EXPECT_EQ(AfxGetAppName(), "Vexmora");
  AfxSetAppName(before);
}

TEST(CObject, RuntimeClassWalksBases) {
  CTextException e;
  EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
  EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CObject)));
  // CTextException declares no runtime class of its own, so its base's name comes back.
  EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "CException");
}

}  // namespace
