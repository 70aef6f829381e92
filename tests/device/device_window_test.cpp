// The main window's device commands against a box on COM 1 that behaves:
// on Linux a simulated box on a pseudo-terminal, on Windows (under Wine) the
// box the suite's script puts on COM 1. Cases that need the box to
// misbehave, or to see its wire, are in device_dialog_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "DeviceCommands.h"
#include "EdidSummaryWnd.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "io/ImageFile.h"
#include "main_window_fixture.h"
#include "resource.h"
#include "test_data.h"
#include "test_files.h"
#ifndef _WIN32
#include "VexmoraSim.h"
#endif

namespace {

using DC = CDeviceCommands;

// Two blocks whose checksums hold, so Write EDID sends them as they are.
constexpr const char* kSample = "asus-vp247.bin";

class DeviceWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetImage();
#ifndef _WIN32
    std::string error;
    // First in line on a busy machine, so closing the port loses none of its bytes.
    box.SetUrgent(true);
    ASSERT_TRUE(box.Start(&error)) << error;
    setenv("VEXMORA_COM1", box.TerminalPath().c_str(), 1);
#endif
  }
  void TearDown() override {
    g_serialPort.Close();
    g_serialPort.m_bQuietOpen = 0;
#ifndef _WIN32
    unsetenv("VEXMORA_COM1");
#endif
  }

  void Run(const std::function<void(CVexmoraDlg&)>& body) { RunMainWindow(bar, body); }

  CAfxTestScript script;
  afxdrive::WindowEvents* bar = nullptr;
#ifndef _WIN32
  VexmoraSim box;
#endif
};

// The bar's range and last position, and that it paints while the handler
// still holds the event loop.
TEST_F(DeviceWindow, WriteShowsTheBarFromZeroToNMinusOneAndPaintsItDuringTheTransfer) {
  LoadImage(ReadAll(SamplePath(kSample)));
  Run([&](CVexmoraDlg& dlg) {
    bool barVisible = false, portOpen = false;
    int lower = -1, upper = -1, pos = -1, paints = -1;
    script.OnNextBox([&] {
      barVisible = dlg.m_ctlProgress.IsWindowVisible();
      portOpen = g_serialPort.IsOpen();
      dlg.m_ctlProgress.GetRange(lower, upper);
      pos = dlg.m_ctlProgress.GetPos();
      paints = bar->m_nPaints;
    });
    bar->m_nPaints = 0;
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_WRITE_EDID);
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].text, DC::kWriteFinished);
    EXPECT_TRUE(barVisible);
    EXPECT_TRUE(portOpen);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 256);
    EXPECT_EQ(pos, 255);
    EXPECT_GE(paints, 100) << "the bar must repaint while the transfer blocks the event loop";
    ExpectReleased(dlg);
  });
}

// An open "EDID Summary" window shows what a read brought in.
TEST_F(DeviceWindow, TheSummaryWindowShowsTheImageRead) {
  LoadImage(ReadAll(SamplePath(kSample)));
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_WRITE_EDID);
    ResetImage();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_EDIDSUMMARY, 0);
    ASSERT_TRUE(dlg.m_pSummary);
    const int kName = CEdidSummaryWnd::FieldId(CEdidSummaryWnd::kName);
    const auto name = [&] {
      CString text;
      dlg.m_pSummary->Holder(kName).GetDlgItemText(kName, text);
      return text;
    };
    EXPECT_EQ(name(), "");
    script.AnswerBox(IDYES);  // the image emptied here is a change the read replaces
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_READ_EDID);
    ASSERT_EQ(script.m_boxes.size(), 3u);
    EXPECT_EQ(script.m_boxes[2].text, DC::kReadFinished);
    EXPECT_EQ(name(), "ASUS VP247");
    ExpectReleased(dlg);
  });
}

}  // namespace
