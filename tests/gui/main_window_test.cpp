// The main window as a place to work: what its title says, what Escape and
// closing do with changes at stake, and loads it refuses. Written against the
// layer alone, so the same cases run on every back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>

#include "DialogEDIDCode.h"
#include "EdidData.h"
#include "TabFunPage1.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "gui_support.h"
#include "resource.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

std::string Image() { return std::string(reinterpret_cast<const char*>(g_edidData.m_byData), 512); }

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_edidData.~CEdidData();
    new (&g_edidData) CEdidData();
    dir = fs::temp_directory_path() / ("vexmora-main-" + std::to_string(ProcessId()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void Load(CVexmoraDlg& dlg, const CString& path) {
    script.AnswerFile(IDOK, path);
    afxdrive::Click(dlg, IDC_LOAD_FILE);
  }
  static CString Text(const CWnd& wnd, int nID) {
    CString s;
    wnd.GetDlgItemText(nID, s);
    return s;
  }
  static CString Title(const CWnd& wnd) {
    CString s;
    wnd.GetWindowText(s);
    return s;
  }
  // The editor, one byte of the base block typed and taken with OK.
  static void EditByte(CVexmoraDlg& dlg, int nByte, const char* pszHex) {
    bool bRan = false;
    afxdrive::Later([&] {
      bRan = true;
      ASSERT_TRUE(afxdrive::Shown(g_dlgEdidCode));
      afxdrive::Type(*g_pEdidBlock0Page, IDC_BYTE0 + nByte, pszHex);
      afxdrive::Click(g_dlgEdidCode, IDC_EDID_OK);
    });
    afxdrive::Click(dlg, IDC_ANALYZE);
    EXPECT_TRUE(bRan);
  }

  fs::path dir;
  CAfxTestScript script;
};

// Escape never ends the program; the close box does, and asks first only
// while the image holds changes that went nowhere. The title names what is
// loaded and stars it while it is changed.
TEST_F(MainWindow, EscapeKeepsTheWindowAndClosingAsksOnlyWhileChangesWouldBeLost) {
  const fs::path saved = dir / "saved.edd";
  RunMainWindow([&](CVexmoraDlg& dlg) {
    EXPECT_EQ(Title(dlg), "Vexmora");
    afxdrive::Press(dlg, IDC_CODE_PATH, afxdrive::Key::Escape);
    ASSERT_TRUE(dlg.IsWindowVisible()) << "Escape closed the main window";

    Load(dlg, SamplePath("dell-u2414h-badck.bin"));
    EXPECT_EQ(Title(dlg), "dell-u2414h-badck.bin - Vexmora");
    EXPECT_FALSE(dlg.IsImageChanged());

    EditByte(dlg, 16, "AB");
    EXPECT_TRUE(dlg.IsImageChanged());
    EXPECT_EQ(Title(dlg), "*dell-u2414h-badck.bin - Vexmora");
    afxdrive::Press(dlg, IDC_LOAD_FILE, afxdrive::Key::Escape);
    ASSERT_TRUE(dlg.IsWindowVisible()) << "Escape closed the main window with changes in it";
    EXPECT_TRUE(script.m_boxes.empty());

    // Asked, and told no: the window and its changes stay.
    script.AnswerBox(IDNO);
    afxdrive::Close(dlg);
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].caption, AfxGetAppName());
    EXPECT_EQ(script.m_boxes[0].type, MB_YESNO | MB_ICONWARNING);
    EXPECT_NE(script.m_boxes[0].text.str().find("not saved"), std::string::npos);
    ASSERT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(g_edidData.m_byData[16], 0xAB);

    // Saved: nothing is at stake, so closing asks nothing.
    script.AnswerFile(IDOK, Utf8(saved));
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    EXPECT_EQ(Title(dlg), "saved.edd - Vexmora");
    afxdrive::Close(dlg);
    EXPECT_EQ(script.m_boxes.size(), 1u);
    EXPECT_FALSE(dlg.IsWindowVisible());
  });
}

TEST_F(MainWindow, ClosingWithChangesAndSayingYesEndsTheWindow) {
  RunMainWindow([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath("dell-u2414h-badck.bin"));
    EditByte(dlg, 17, "01");
    script.AnswerBox(IDYES);
    afxdrive::Close(dlg);
    EXPECT_EQ(script.m_boxes.size(), 1u);
    EXPECT_FALSE(dlg.IsWindowVisible());
  });
}

// A file Load File cannot take says why, and the image and its path stay as
// they were, so Save File and Write EDID still act on what is shown.
TEST_F(MainWindow, ARefusedLoadSaysWhyAndKeepsTheImageAndItsPath) {
  const std::string two = ReadAll(PathOf(SamplePath("dell-u2414h-badck.bin")));
  ASSERT_EQ(two.size(), 256u);
  std::string fiveBlocks = EddOf(two + two + two.substr(0, 128));
  fiveBlocks[0] = 5;
  std::string cut = EddOf(two);
  cut.resize(cut.size() / 2);
  struct Case {
    const char* name;
    std::string content;
    const char* why;
  } const cases[] = {
      {"five.edd", fiveBlocks, "asks for 5 blocks, more than the image holds (4)"},
      {"empty.edd", "", "empty file"},
      {"mebibyte.txt", std::string(1 << 20, 'a'), "no EDID in it"},
      {"cut.edd", cut, "ends before its 2 block(s) do"},
  };
  RunMainWindow([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath("dell-u2414h-badck.bin"));
    const std::string before = Image();
    const CString path = Text(dlg, IDC_CODE_PATH);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      WriteAll(dir / c.name, c.content);
      script.AnswerBox(IDOK);
      Load(dlg, Utf8(dir / c.name));
      ASSERT_EQ(script.m_boxes.size(), 1u);
      EXPECT_NE(script.m_boxes[0].text.str().find(c.why), std::string::npos) << script.m_boxes[0].text.str();
      EXPECT_NE(script.m_boxes[0].text.str().find(c.name), std::string::npos);
      EXPECT_EQ(script.m_boxes[0].caption, AfxGetAppName());
      script.m_boxes.clear();
      EXPECT_EQ(Text(dlg, IDC_CODE_PATH), path);
      EXPECT_EQ(Image(), before);
      EXPECT_TRUE(g_edidData.IsValid());
      EXPECT_EQ(g_edidData.m_byBlockCount, 2);
      EXPECT_FALSE(dlg.IsImageChanged());
    }
  });
}

}  // namespace
