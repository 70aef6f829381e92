// The four device buttons of the real main window against a simulated box on
// a pseudo-terminal: bytes on the wire, the bar, the boxes and what the image
// and the window keep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "DeviceCommands.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "VexmoraSim.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "comports.h"
#include "device_fixture.h"
#include "io/ImageFile.h"
#include "resource.h"
#include "test_store.h"

namespace {

using Bytes = VexmoraSim::Bytes;
using DC = CDeviceCommands;

std::string Text(const CWnd& dlg, int nID) {
  CString s;
  dlg.GetDlgItemText(nID, s);
  return std::string(s);
}

// The bar and the port as they are while a box is up.
struct Seen {
  bool barVisible = false, portOpen = false;
  int lower = -1, upper = -1, pos = -1;
};

class DeviceDialog : public DeviceTest {
 protected:
  void Run(const std::function<void(CVexmoraDlg&)>& body) { RunMainWindow(bar, body); }
  void Click(CVexmoraDlg& dlg, int id) { afxdrive::Click(dlg, id); }
  // Records the bar and the port while the next box is up.
  void WatchNextBox(CVexmoraDlg& dlg, Seen& seen) {
    script.OnNextBox([&dlg, &seen] {
      seen.barVisible = dlg.m_ctlProgress.IsWindowVisible();
      seen.portOpen = g_serialPort.IsOpen();
      dlg.m_ctlProgress.GetRange(seen.lower, seen.upper);
      seen.pos = dlg.m_ctlProgress.GetPos();
    });
  }
  void ExpectBox(size_t i, const std::string& text, const char* caption, UINT type) {
    ASSERT_GT(script.m_boxes.size(), i);
    EXPECT_EQ(script.m_boxes[i].text, text);
    EXPECT_EQ(script.m_boxes[i].caption, caption);
    EXPECT_EQ(script.m_boxes[i].type, type);
  }

  CAfxTestScript script;
  afxdrive::WindowEvents* bar = nullptr;
};

TEST_F(DeviceDialog, ReadTakesTheBoxImageAndPadsOneBlockToTwo) {
  struct Case {
    const char* sample;
    int count;
  };
  for (const Case c : {Case{"dell-u2414h-badck.bin", 1}, Case{"dell-u2412m.bin", 0}}) {
    SCOPED_TRACE(c.sample);
    ResetImage();
    const Bytes edid = Sample(c.sample);
    sim.SetImage(edid);
    sim.ClearReceived();
    script.m_boxes.clear();
    g_edidData.m_bVideoLenOverride = 1;
    g_edidData.m_bAudioLenOverride = 1;
    Run([&](CVexmoraDlg& dlg) {
      Seen seen;
      WatchNextBox(dlg, seen);
      script.AnswerBox(IDOK);
      Click(dlg, IDC_READ_EDID);
      ExpectBox(0, DC::kReadFinished, DC::kCaptionTransmission, MB_OK);
      EXPECT_EQ(script.m_boxes.size(), 1u);
      const int n = (c.count + 1) * 128;
      EXPECT_TRUE(seen.barVisible);
      EXPECT_TRUE(seen.portOpen);
      EXPECT_EQ(seen.lower, 0);
      EXPECT_EQ(seen.upper, n);
      EXPECT_EQ(seen.pos, n - 1);
      ExpectReleased(dlg);

      EXPECT_EQ(sim.Received(), Bytes{0x52});  // no probe before a read
      EXPECT_EQ(StoreBytes(g_edidData, n), edid);
      for (int i = n; i < 256; ++i) ASSERT_EQ(g_edidData.GetByte(i), 0xFF) << i;
      EXPECT_EQ(g_edidData.m_byBlockCount, 2);
      EXPECT_EQ(g_edidData.m_byHeader[0], 2);
      EXPECT_TRUE(g_edidData.m_bValid);
      EXPECT_FALSE(g_edidData.m_bVideoLenOverride);
      EXPECT_FALSE(g_edidData.m_bAudioLenOverride);
      EXPECT_EQ(dlg.m_strCodePath, DC::kFromDevice);
      EXPECT_EQ(Text(dlg, IDC_CODE_PATH), DC::kFromDevice);
    });
  }
}

// No answer, silence mid-image, a count the image cannot hold and an answer
// that is no image: the box says so and the image stays as it was, not half
// replaced.
TEST_F(DeviceDialog, ReadThatIsNotAnsweredInFullSaysNotReady) {
  struct Case {
    const char* name;
    std::function<void(VexmoraSim&)> misbehave;
    std::string message;  // empty: the not-ready message
  };
  const Bytes edid = Sample("dell-u2414h-badck.bin");
  const Case cases[] = {
      {"no answer", [](VexmoraSim& s) { s.SetNeverAnswer(true); }, ""},
      {"silent after 100 bytes", [](VexmoraSim& s) { s.SetSilentAfter(100); }, ""},
      // The box answered: what it said is named, not the connector.
      {"extension count 4", [](VexmoraSim& s) { s.SetExtensionCount(4); },
       "The Vexmora announced 4 extension blocks; an image holds at most 3."},
      {"extension count 255", [](VexmoraSim& s) { s.SetExtensionCount(255); },
       "The Vexmora announced 255 extension blocks; an image holds at most 3."},
      {"bytes without the header", [](VexmoraSim& s) { s.SetImage(Bytes(256, 0)); },
       std::string(DC::AnswerFault(Bytes(256, 0), 1))},
      {"one block of a two-block image", [](VexmoraSim& s) { s.SetExtensionCount(0); },
       std::string(DC::AnswerFault(Bytes(edid.begin(), edid.begin() + 128), 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VexmoraSim box;
    StartAt(box, 1);
    box.SetImage(edid);
    c.misbehave(box);
    // A loaded four-block image with a path shown.
    ResetImage();
    g_edidData.SetStore(edid::Bytes(edid::Image::kStoreSize, 0x5A));
    g_edidData.SetExtensionCount(3);
    g_edidData.m_bValid = 1;
    script.m_boxes.clear();
    Run([&](CVexmoraDlg& dlg) {
      dlg.m_strCodePath = "/data/old.edd";
      dlg.UpdateData(FALSE);
      script.AnswerBox(IDOK);
      Click(dlg, IDC_READ_EDID);
      ExpectBox(0, c.message.empty() ? NotReady(DC::kReadNotReady) : c.message, DC::kCaptionError,
                MB_ICONWARNING);
      EXPECT_EQ(script.m_boxes.size(), 1u);
      ExpectReleased(dlg);
      EXPECT_EQ(g_edidData.m_byBlockCount, 4);
      for (int i = 0; i < 512; ++i) ASSERT_EQ(g_edidData.GetByte(i), 0x5A) << i;
      EXPECT_TRUE(g_edidData.m_bValid);
      EXPECT_EQ(Text(dlg, IDC_CODE_PATH), "/data/old.edd");
    });
  }
}

TEST_F(DeviceDialog, WriteAndMonitorSendTheExtensionCountThenTheImage) {
  struct Case {
    const char* sample;
    int button;
    BYTE command;
    const char* finished;
  };
  const Case cases[] = {
      {"apple-cinemahd-30-dvi.bin", IDC_WRITE_EDID, 0x57, DC::kWriteFinished},
      {"dell-e1909w-vga.bin", IDC_WRITE_EDID, 0x57, DC::kWriteFinished},
      {"asus-vp247.bin", IDC_MONITOR_WRITER, 0x4D, DC::kMonitorFinished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const Bytes edid = Sample(c.sample);
    LoadImage(edid);
    sim.ClearReceived();
    script.m_boxes.clear();
    const int storedBefore = sim.StoredCount();
    const bool monitor = c.button == IDC_MONITOR_WRITER;
    Run([&](CVexmoraDlg& dlg) {
      if (monitor) script.AnswerBox(IDYES);
      script.AnswerBox(IDOK);
      Click(dlg, c.button);
      ASSERT_EQ(script.m_boxes.size(), monitor ? 2u : 1u);
      if (monitor) ExpectBox(0, DC::kMonitorQuestion, DC::kCaptionWarning, MB_ICONWARNING | MB_YESNO);
      ExpectBox(monitor ? 1 : 0, c.finished, DC::kCaptionTransmission, MB_OK);
      ExpectReleased(dlg);
      ASSERT_TRUE(sim.WaitStored(storedBefore + 1, 15000));

      const int count = static_cast<int>(edid.size() / 128) - 1;
      Bytes expected{0x53, c.command, static_cast<BYTE>(count)};
      expected.insert(expected.end(), edid.begin(), edid.end());
      EXPECT_EQ(sim.Received(), expected);
      EXPECT_EQ(sim.Image(), edid);
      if (monitor) {
        EXPECT_EQ(sim.MonitorImage(), edid);
      }
    });
  }
}

// Nothing valid to send, or a box that is not ready: the bar never shows and
// no image byte goes out.
TEST_F(DeviceDialog, WriteAndMonitorRefuseWithoutAnImageOrAReadyBox) {
  struct Case {
    const char* name;
    bool valid;
    int blockCount;
    std::function<void(VexmoraSim&)> misbehave;
    bool ready;  // the box was asked and said not ready
    Bytes wire;
  };
  const Case cases[] = {
      {"no valid image", false, 2, [](VexmoraSim&) {}, false, {}},
      {"valid image without blocks", true, 0, [](VexmoraSim&) {}, false, {}},
      // Asked again once the line has fallen quiet: a box just interrupted
      // may still be busy with the rest of that transfer.
      {"wrong ready byte", true, 2, [](VexmoraSim& s) { s.SetReadyByte(0x30); }, true, {0x53, 0x53}},
      {"no answer", true, 2, [](VexmoraSim& s) { s.SetNeverAnswer(true); }, true, {0x53, 0x53}},
  };
  for (const Case& c : cases) {
    for (const int button : {IDC_WRITE_EDID, IDC_MONITOR_WRITER}) {
      SCOPED_TRACE(std::string(c.name) + (button == IDC_WRITE_EDID ? " / write" : " / monitor"));
      VexmoraSim box;
      StartAt(box, 1);
      c.misbehave(box);
      LoadImage(Sample("asus-vp247.bin"));
      g_edidData.m_bValid = c.valid;
      g_edidData.SetExtensionCount(c.blockCount - 1);
      script.m_boxes.clear();
      Run([&](CVexmoraDlg& dlg) {
        bar->m_nShows = 0;
        const size_t first = button == IDC_MONITOR_WRITER ? 1 : 0;
        if (first) script.AnswerBox(IDYES);
        script.AnswerBox(IDOK);
        Click(dlg, button);
        ExpectBox(first, c.ready ? NotReady(DC::kNotReady) : std::string(DC::kNoData), DC::kCaptionError,
                  MB_ICONWARNING);
        EXPECT_EQ(script.m_boxes.size(), first + 1);
        EXPECT_EQ(bar->m_nShows, 0);
        ExpectReleased(dlg);
      });
      box.WaitReceived(c.wire.size(), 20000);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(box.Received(), c.wire);
    }
  }
}

// A block whose sum is wrong goes out only when the user says so: No comes
// before the port is opened (it is held here, so an open would show an
// error) and sends nothing; Yes sends the image as it stands.
TEST_F(DeviceDialog, AWrongChecksumIsSentOnlyWhenTheUserSaysSo) {
  const Bytes edid = Sample("dell-u2414h-badck.bin");
  const std::string question =
      "In the image, block 1 has checksum 0x37, should be 0x69: a display refuses such a block (Fix "
      "Checksums in "
      "the summary window mends it).\n\nWrite the image as it is?";
  for (const int button : {IDC_WRITE_EDID, IDC_MONITOR_WRITER}) {
    SCOPED_TRACE(button);
    const bool monitor = button == IDC_MONITOR_WRITER;
    LoadImage(edid);
    script.m_boxes.clear();
    std::string error;
    ASSERT_TRUE(sim.SetBusy(true, &error)) << error;
    Run([&](CVexmoraDlg& dlg) {
      script.AnswerBox(IDNO);
      Click(dlg, button);
      ASSERT_EQ(script.m_boxes.size(), 1u);
      ExpectBox(0, question, DC::kCaptionWarning, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
      ExpectReleased(dlg);
    });
    ASSERT_TRUE(sim.SetBusy(false, &error)) << error;
    EXPECT_TRUE(sim.Received().empty());

    script.m_boxes.clear();
    const int storedBefore = sim.StoredCount();
    Run([&](CVexmoraDlg& dlg) {
      script.AnswerBox(IDYES);
      if (monitor) script.AnswerBox(IDYES);
      script.AnswerBox(IDOK);
      Click(dlg, button);
      ASSERT_EQ(script.m_boxes.size(), monitor ? 3u : 2u);
      ExpectBox(0, question, DC::kCaptionWarning, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
      ExpectBox(monitor ? 2 : 1, monitor ? DC::kMonitorFinished : DC::kWriteFinished,
                DC::kCaptionTransmission, MB_OK);
      ExpectReleased(dlg);
      ASSERT_TRUE(sim.WaitStored(storedBefore + 1, 15000));
      EXPECT_EQ(sim.Image(), edid);
    });
    sim.ClearReceived();
  }
}

// No to the monitor's question: the port is not even opened (it is held by
// someone else here, so an open would show an error).
TEST_F(DeviceDialog, MonitorAnsweredNoLeavesThePortAlone) {
  LoadImage(Sample("asus-vp247.bin"));
  std::string error;
  ASSERT_TRUE(sim.SetBusy(true, &error)) << error;
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerBox(IDNO);
    Click(dlg, IDC_MONITOR_WRITER);
    ASSERT_EQ(script.m_boxes.size(), 1u);
    ExpectBox(0, DC::kMonitorQuestion, DC::kCaptionWarning, MB_ICONWARNING | MB_YESNO);
    ExpectReleased(dlg);
  });
  EXPECT_TRUE(sim.Received().empty());
}

TEST_F(DeviceDialog, ScanFindsTheFirstPortThatAnswersAt9600WhateverTheBaudList) {
  // COM 1 has no device, COM 2 is silent, COM 3 answers, COM 4 answers too.
  Unplug(1);
  VexmoraSim silent, found, later;
  StartAt(silent, 2);
  silent.SetNeverAnswer(true);
  StartAt(found, 3);
  StartAt(later, 4);
  Run([&](CVexmoraDlg& dlg) {
    dlg.m_ctlBaud.SetCurSel(3);  // 57600 on the list, never stored
    ASSERT_EQ(Text(dlg, IDC_BAUD), "57600");
    Seen seen;
    SimLineSettings line;
    bool haveLine = false;
    script.OnNextBox([&] {
      seen.portOpen = g_serialPort.IsOpen();
      haveLine = found.LineSettings(line);
    });
    script.AnswerBox(IDOK);
    Click(dlg, IDC_AUTO_SCAN);
    ExpectBox(0, std::string(DC::kScanFound) + "\nThe Vexmora answers on COM 3.", DC::kCaptionScan, MB_OK);
    EXPECT_EQ(script.m_boxes.size(), 1u);
    EXPECT_TRUE(seen.portOpen) << "the box is shown while the port is open";
    ASSERT_TRUE(haveLine);
    EXPECT_EQ(line.inputBaud, 9600u);
    EXPECT_EQ(line.outputBaud, 9600u);
    EXPECT_EQ(dlg.m_nPort, 2);
    EXPECT_EQ(Text(dlg, IDC_PORT), "COM 3");
    EXPECT_EQ(Text(dlg, IDC_BAUD), "9600");  // the stored index comes back with UpdateData(FALSE)
    ExpectReleased(dlg);
  });
  EXPECT_EQ(silent.Received(), Bytes{0x53});
  EXPECT_EQ(found.Received(), Bytes{0x53});
  EXPECT_TRUE(later.Received().empty());
}

TEST_F(DeviceDialog, ScanWithNoAnswerSaysSoAndKeepsThePort) {
  VexmoraSim wrong;
  StartAt(wrong, 5);
  wrong.SetReadyByte(0x52);
  Unplug(1);
  Run([&](CVexmoraDlg& dlg) {
    dlg.m_nPort = 1;
    dlg.UpdateData(FALSE);
    script.AnswerBox(IDOK);
    Click(dlg, IDC_AUTO_SCAN);
    ExpectBox(0, DC::kNotReady, DC::kCaptionScan, MB_ICONWARNING);
    EXPECT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(dlg.m_nPort, 1);
    ExpectReleased(dlg);
  });
  EXPECT_EQ(wrong.Received(), Bytes{0x53});
}

// A port that cannot be opened: the system's text in a stop box with the
// program's name, before anything else the command would say; under it the
// port, its device and who holds it.
TEST_F(DeviceDialog, APortThatCannotBeOpenedGivesTheSystemsErrorBox) {
  std::string error;
  ASSERT_TRUE(sim.SetBusy(true, &error)) << error;
  for (const int button : {IDC_READ_EDID, IDC_WRITE_EDID, IDC_MONITOR_WRITER}) {
    SCOPED_TRACE(button);
    ResetImage();  // no image either: the port error comes first
    script.m_boxes.clear();
    Run([&](CVexmoraDlg& dlg) {
      const size_t first = button == IDC_MONITOR_WRITER ? 1 : 0;
      if (first) script.AnswerBox(IDYES);
      script.AnswerBox(IDOK);
      Click(dlg, button);
      ASSERT_EQ(script.m_boxes.size(), first + 1);
      EXPECT_EQ(script.m_boxes[first].text, std::string(std::strerror(EBUSY)) + "\n" + Label(1) +
                                                " \u2014 in use by test_device (pid " +
                                                std::to_string(getpid()) + ")");
      EXPECT_EQ(script.m_boxes[first].caption, AfxGetAppName());
      EXPECT_EQ(script.m_boxes[first].type, MB_ICONSTOP | MB_OK);
      ExpectReleased(dlg);
      EXPECT_FALSE(g_edidData.m_bValid);
      EXPECT_TRUE(dlg.IsWindowVisible());
    });
  }
  EXPECT_TRUE(sim.Received().empty());
}

// The box goes away in the middle of a write: the error is reported, the
// port released and the bar hidden there, and the next command works.
TEST_F(DeviceDialog, AfterAPortErrorMidTransferTheNextCommandWorks) {
  LoadImage(Sample("asus-vp247.bin"));
  Run([&](CVexmoraDlg& dlg) {
    // The box vanishes once it has said it is ready, as the bar comes up for
    // the 1.5 s pause, however long the machine takes to get there.
    bar->m_onShow = [&] { sim.Stop(); };
    script.AnswerBox(IDOK);
    Click(dlg, IDC_WRITE_EDID);
    bar->m_onShow = nullptr;
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].type, MB_ICONSTOP | MB_OK);
    EXPECT_EQ(script.m_boxes[0].caption, AfxGetAppName());
    // The system's text, then the port it happened on.
    const std::string text(script.m_boxes[0].text);
    EXPECT_NE(text.find("\n" + Label(1)), std::string::npos) << text;
    EXPECT_GT(text.find('\n'), 0u) << text;
    ExpectReleased(dlg);

    VexmoraSim again;
    StartAt(again, 1);
    script.AnswerBox(IDOK);
    Click(dlg, IDC_READ_EDID);
    ExpectBox(1, DC::kReadFinished, DC::kCaptionTransmission, MB_OK);
    ExpectReleased(dlg);
  });
}

}  // namespace

namespace {

// COM 1 pinned to the box's terminal, no variable: Read EDID and Auto Scan
// reach the box through the pin. Each time the port list opens, its items
// say what is behind them now.
TEST_F(DeviceDialog, ThePortListReachesAPinnedBoxAndNamesItsDevices) {
  const std::string dir = testing::TempDir() + "vexmora-dialog-pin-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ScopedConfig config(dir + "/config");
  const std::string link = dir + "/vexmora-box";
  ASSERT_TRUE(sim.MakeLink(link));
  std::string error;
  ASSERT_TRUE(PinComPort(1, link, error)) << error;
  unsetenv("VEXMORA_COM1");
  setenv("VEXMORA_COM2", "/nonexistent/other-box", 1);
  const Bytes edid = Sample("dell-u2414h-badck.bin");
  sim.SetImage(edid);
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerBox(IDOK);
    Click(dlg, IDC_READ_EDID);
    ExpectBox(0, DC::kReadFinished, DC::kCaptionTransmission, MB_OK);
    EXPECT_EQ(StoreBytes(g_edidData, 256), edid);

    CComboBox* list = &dlg.m_ctlPort;
    auto tip = [&](int i) { return std::string(list->GetItemTip(i)); };
    afxdrive::DropDown(dlg, IDC_PORT);
    EXPECT_EQ(tip(0), link);
    EXPECT_EQ(tip(1), "/nonexistent/other-box");
    EXPECT_EQ(list->GetCount(), 9);
    CString first;
    list->GetLBText(0, first);
    EXPECT_EQ(first, "COM 1");

    unsetenv("VEXMORA_COM2");
    ASSERT_TRUE(PinComPort(2, link, error)) << error;
    ASSERT_TRUE(PinComPort(1, "", error)) << error;
    setenv("VEXMORA_COM1", "/nonexistent/vexmora-com1", 1);
    afxdrive::DropDown(dlg, IDC_PORT);
    EXPECT_EQ(tip(0), "/nonexistent/vexmora-com1");
    EXPECT_EQ(tip(1), link);

    script.AnswerBox(IDOK);
    Click(dlg, IDC_AUTO_SCAN);
    ExpectBox(1, std::string(DC::kScanFound) + "\nThe Vexmora answers on COM 2.", DC::kCaptionScan, MB_OK);
    EXPECT_EQ(dlg.m_nPort, 1);
  });
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Run by the ports suite as a user who may not open the port it names: the
// box shows the system's text, then the port with the fix the suite expects.
TEST_F(DeviceDialog, APortWeMayNotOpenGivesTheSystemsTextAndTheFix) {
  const char* device = std::getenv("VEXMORA_NO_ACCESS_PORT");
  const char* fix = std::getenv("VEXMORA_NO_ACCESS_FIX");
  if (!device || !fix) GTEST_SKIP() << "run by the ports suite as a user without access";
  setenv("VEXMORA_COM1", device, 1);
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerBox(IDOK);
    Click(dlg, IDC_READ_EDID);
    ExpectBox(0, std::string(std::strerror(EACCES)) + "\n" + Label(1) + " \u2014 " + fix, AfxGetAppName(),
              MB_ICONSTOP | MB_OK);
    ExpectReleased(dlg);
  });
}

}  // namespace
