// The main window as a place to work: what its title says, what Escape and
// closing do with changes at stake, and loads it refuses. Written against the
// layer alone, so the same cases run on every back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "DialogEDIDCode.h"
#include "EdidSummaryWnd.h"
#include "TabFunPage1.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "displays.h"
#include "gui_support.h"
#include "io/Displays.h"
#include "io/ImageFile.h"
#include "report/Check.h"
#include "resource.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

std::string Image() { return std::string(reinterpret_cast<const char*>(g_edidData.GetStore().data()), 512); }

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
    EXPECT_EQ(g_edidData.GetByte(16), 0xAB);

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

// Load File and Read EDID would replace the changes: they ask as closing
// does, and No leaves the image, its title and the box alone.
TEST_F(MainWindow, LoadAndReadAskFirstWhileChangesWouldBeLost) {
  RunMainWindow([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath("dell-u2414h-badck.bin"));
    EXPECT_TRUE(script.m_boxes.empty());
    EditByte(dlg, 16, "AB");
    ASSERT_TRUE(dlg.IsImageChanged());

    script.AnswerBox(IDNO);
    Load(dlg, SamplePath("asus-vp247.bin"));
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].type, MB_YESNO | MB_ICONWARNING);
    EXPECT_NE(script.m_boxes[0].text.str().find("not saved"), std::string::npos);
    EXPECT_NE(script.m_boxes[0].text.str().find("Load another EDID"), std::string::npos);
    EXPECT_EQ(g_edidData.GetByte(16), 0xAB);
    EXPECT_EQ(Title(dlg), "*dell-u2414h-badck.bin - Vexmora");

    // No opens no port: a second box would be its error.
    script.AnswerBox(IDNO);
    afxdrive::Click(dlg, IDC_READ_EDID);
    ASSERT_EQ(script.m_boxes.size(), 2u);
    EXPECT_NE(script.m_boxes[1].text.str().find("Read the Vexmora's EDID"), std::string::npos);
    EXPECT_EQ(g_edidData.GetByte(16), 0xAB);

    script.AnswerBox(IDYES);
    Load(dlg, SamplePath("asus-vp247.bin"));
    EXPECT_EQ(script.m_boxes.size(), 3u);
    EXPECT_EQ(Title(dlg), "asus-vp247.bin - Vexmora");
    // Nothing at stake now: the next load asks nothing.
    Load(dlg, SamplePath("dell-u2414h-badck.bin"));
    EXPECT_EQ(script.m_boxes.size(), 3u);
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

// The menu bar reaches every window in one step and leaves the controls
// where the template puts them, in a client area of the template's size.
TEST_F(MainWindow, TheMenuBarOpensEachWindowAndTheControlsKeepTheirPlaces) {
  RunMainWindow([&](CVexmoraDlg& dlg) {
    CRect client, button;
    dlg.GetClientRect(&client);
    const CRect want = dlg.MapDialogRect(CRect(0, 0, 225, 281));
    EXPECT_NEAR(client.Width(), want.Width(), 1);
    EXPECT_NEAR(client.Height(), want.Height(), 1);
    dlg.GetDlgItem(IDC_LOAD_FILE)->GetWindowRect(&button);
    EXPECT_EQ(button, dlg.MapDialogRect(CRect(25, 140, 75, 154)));

    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_VIEW_SUMMARY));
    ASSERT_TRUE(dlg.m_pSummary && dlg.m_pSummary->m_hWnd);
    EXPECT_TRUE(dlg.m_pSummary->IsWindowVisible());

    bool bEditor = false;
    afxdrive::Later([&] {
      bEditor = afxdrive::Shown(g_dlgEdidCode);
      if (g_dlgEdidCode.m_hWnd) g_dlgEdidCode.EndDialog(IDCANCEL);
    });
    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_VIEW_ANALYZE));
    EXPECT_TRUE(bEditor);

    script.AnswerFile(IDCANCEL);
    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_FILE_LOAD));
    ASSERT_EQ(script.m_fileDialogs.size(), 1u);
    EXPECT_TRUE(script.m_fileDialogs[0].bOpenFileDialog);
    // The chooser opens on the filter listed first: every file it can load.
    EXPECT_EQ(
        script.m_fileDialogs[0].strFilter.str().rfind("All EDID files (*.edd *.bin *.raw *.hex *.txt)|", 0),
        0u);

    // Load from Display, where no display gives an EDID: the word that none does.
    bool bDisplays = false;
    for (const edid::DisplayInfo& d : edid::DescribeDisplays(DiscoverDisplays())) bDisplays |= d.hasEdid;
    if (!bDisplays) {
      script.AnswerBox(IDOK);
      ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_FILE_LOADDISPLAY));
      ASSERT_EQ(script.m_boxes.size(), 1u);
      EXPECT_EQ(script.m_boxes[0].text, "No connected display gives an EDID.");
    }

    // Exit is the close box: nothing is at stake, so nothing is asked.
    const std::size_t boxes = script.m_boxes.size();
    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_FILE_EXIT));
    EXPECT_EQ(script.m_boxes.size(), boxes);
    EXPECT_FALSE(dlg.IsWindowVisible());
  });
}

// Message boxes carry the program's name, never the path it was started by.
TEST(AppName, IsTheProgramNameWithoutFolderOrExtension) {
  const CString before = AfxGetAppName();
#ifdef _WIN32
  AfxSetAppName("C:\\Program Files\\Edid Tools\\EdidTool.exe");
#else
  AfxSetAppName("/opt/edid tools/bin/EdidTool");
#endif
  EXPECT_EQ(AfxGetAppName(), "EdidTool");
  AfxSetAppName(before);
}

// Every item of a tree, depth first.
void TreeTexts(const CTreeCtrl& tree, HTREEITEM h, std::vector<std::string>& out) {
  for (; h; h = tree.GetNextSiblingItem(h)) {
    out.push_back(tree.GetItemText(h).str());
    TreeTexts(tree, tree.GetChildItem(h), out);
  }
}

// The summary counts as `check` does, warnings apart from faults, and words
// the video capability block as edid-decode does.
TEST_F(MainWindow, TheSummaryCountsWarningsApartAndWordsScanBehaviourAsEdidDecode) {
  // A sample whose findings are warnings only: `check` passes it.
  const char* warned = nullptr;
  for (const char* name : {"dell-u2412m.bin", "dell-p2719h.bin", "hp-vh240a.bin", "asus-vp247.bin",
                           "benq-xl2411t.bin", "dell-e2724hs.bin", "lg-oled-c9-hdmi.bin"}) {
    const std::string raw = ReadAll(PathOf(SamplePath(name)));
    const std::vector<edid::CheckFinding> f =
        edid::CheckEdid(edid::Image(edid::Bytes(raw.begin(), raw.end())));
    if (edid::AllOk(f) && std::any_of(f.begin(), f.end(), [](const auto& x) { return !x.ok; })) {
      warned = name;
      break;
    }
  }
  ASSERT_NE(warned, nullptr) << "no sample with warnings only";
  RunMainWindow([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath(warned));
    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_VIEW_SUMMARY));
    CEdidSummaryWnd& w = *dlg.m_pSummary;
    const std::string status = Text(w, IDC_SUMMARY_STATUS).str();
    EXPECT_NE(status.find("warning(s)"), std::string::npos) << status;
    EXPECT_EQ(status.find("fault"), std::string::npos) << status;
    // The Decode page labels them as warnings too, under their fields.
    std::vector<std::string> decoded;
    const auto& blocks =
        *static_cast<CTreeCtrl*>(w.Holder(IDC_SUMMARY_BLOCKS).GetDlgItem(IDC_SUMMARY_BLOCKS));
    TreeTexts(blocks, blocks.GetRootItem(), decoded);
    const auto labelled = [&](const char* tier) {
      return std::count_if(decoded.begin(), decoded.end(),
                           [&](const std::string& t) { return t.rfind(tier, 0) == 0; });
    };
    EXPECT_GT(labelled("WARN: "), 0);
    EXPECT_EQ(labelled("FAULT: "), 0);
    // The Findings tab counts what the status line counts.
    const std::string counted =
        status.substr(status.find("; ") + 2, status.find(" warning(s)") - status.find("; ") - 2);
    auto& tabs = *static_cast<CTabCtrl*>(w.GetDlgItem(IDC_SUMMARY_TABS));
    EXPECT_EQ(afxdrive::TabText(tabs, CEdidSummaryWnd::kFindings), "Findings (" + counted + ")");

    Load(dlg, SamplePath("lg-oled-c9-hdmi.bin"));  // its PT value is 0
    std::vector<std::string> items;
    const auto& tree = *static_cast<CTreeCtrl*>(w.Holder(IDC_SUMMARY_BLOCKS).GetDlgItem(IDC_SUMMARY_BLOCKS));
    TreeTexts(tree, tree.GetRootItem(), items);
    const auto pt = std::find_if(items.begin(), items.end(),
                                 [](const std::string& t) { return t.rfind("PT scan behavior: ", 0) == 0; });
    ASSERT_NE(pt, items.end());
    EXPECT_EQ(pt->rfind("PT scan behavior: No Data", 0), 0u) << *pt;
  });
}

}  // namespace
