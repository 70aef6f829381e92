// What every device suite does with the main window and the one image, on
// Linux and under Wine alike: an image put in as a load leaves it, the
// window run with its bar watched, and what a finished command releases.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "io/ImageFile.h"
#include "resource.h"
#include "serialport.h"

inline void ResetImage() {
  g_edidData.~CEdidData();
  new (&g_edidData) CEdidData();
}

// The image as a load leaves it: blocks, padding, valid.
inline void LoadImage(const std::string& edid) {
  ResetImage();
  g_edidData.SetImage(*edid::Image::ForStore(edid::Bytes(edid.begin(), edid.end())));
}
inline void LoadImage(const edid::Bytes& edid) { LoadImage(std::string(edid.begin(), edid.end())); }

// Shows the main window and runs `body` in it, the bar's paints and
// showings in `bar` meanwhile; the window is closed after.
inline void RunMainWindow(afxdrive::WindowEvents*& bar, const std::function<void(CVexmoraDlg&)>& body) {
  CVexmoraDlg dlg;
  afxdrive::Later([&] {
    EXPECT_TRUE(afxdrive::Shown(dlg));
    afxdrive::WindowEvents events(*dlg.GetDlgItem(IDC_PROGRESS));
    bar = &events;
    body(dlg);
    bar = nullptr;
    if (dlg.m_hWnd) dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}

// Every command that ran to its end leaves this behind.
inline void ExpectReleased(CVexmoraDlg& dlg) {
  EXPECT_FALSE(g_serialPort.IsOpen());
  EXPECT_FALSE(g_serialPort.m_bQuietOpen);
  EXPECT_FALSE(dlg.m_ctlProgress.IsWindowVisible());
}
