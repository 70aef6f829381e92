// The "EDID Summary" window beside the main window: what it says of an
// image, Fix Checksums, Compare with File, Apply, its lists and when it
// refreshes. Written against the layer alone, so it runs on every back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "DialogEDIDCode.h"
#include "EdidSummaryWnd.h"
#include "LoadDisplayDlg.h"
#include "SummaryLists.h"
#include "TabFunPage1.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "base/Base.h"
#include "cta/Cea.h"
#include "gui_support.h"
#include "io/ImageFile.h"
#include "model/Frame.h"
#include "report/Check.h"
#include "report/Fields.h"
#include "resource.h"
#include "templates.h"
#include "test_files.h"
#include "test_store.h"
#include "timings/ModeList.h"
#include "timings/Modes.h"
#include "timings/Timings.h"
#ifndef _WIN32
#include "edid_decode.h"
#endif

namespace fs = std::filesystem;
using Page = CEdidSummaryWnd::Page;

namespace {

std::string Sample(const char* name) { return ReadAll(PathOf(SamplePath(name))); }
std::string Image() { return std::string(reinterpret_cast<const char*>(g_edidData.GetStore().data()), 512); }

constexpr int Field(int f) { return CEdidSummaryWnd::FieldId(f); }
using enum CEdidSummaryWnd::Field;

class SummaryWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_edidData.~CEdidData();
    new (&g_edidData) CEdidData();
  }
  void Run(const std::function<void(CVexmoraDlg&)>& steps) { RunMainWindow(steps); }
  // Loads a file through Load File.
  void Load(CVexmoraDlg& dlg, const std::string& name, const std::string& content) {
    WriteAll(dir / name, content);
    script.AnswerFile(IDOK, Utf8(dir / name));
    afxdrive::Click(dlg, IDC_LOAD_FILE);
  }
  // The system menu's entry.
  static CEdidSummaryWnd* Open(CVexmoraDlg& dlg) {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_EDIDSUMMARY, 0);
    return dlg.m_pSummary && dlg.m_pSummary->m_hWnd ? dlg.m_pSummary.get() : nullptr;
  }
  static std::string Text(CEdidSummaryWnd* w, int nID) {
    CString s;
    w->Holder(nID).GetDlgItemText(nID, s);
    return s.str();
  }
  template <class T>
  static T& Part(CEdidSummaryWnd* w, int nID) {
    return *static_cast<T*>(w->Holder(nID).GetDlgItem(nID));
  }
  static void Click(CEdidSummaryWnd* w, int nID) { afxdrive::Click(w->Holder(nID), nID); }
  static void Type(CEdidSummaryWnd* w, int nID, const std::string& text) {
    afxdrive::Type(w->Holder(nID), nID, text.c_str());
  }
  static void Choose(CEdidSummaryWnd* w, int nID, int nIndex) {
    afxdrive::Choose(w->Holder(nID), nID, nIndex);
  }
  static bool Enabled(CEdidSummaryWnd* w, int nID) {
    return w->Holder(nID).GetDlgItem(nID)->IsWindowEnabled();
  }
  static bool Checked(CEdidSummaryWnd* w, int nID) { return Part<CButton>(w, nID).GetCheck() == BST_CHECKED; }

  static std::vector<std::string> Rows(CEdidSummaryWnd* w, int nID, int nColumn = 0) {
    CListCtrl& list = Part<CListCtrl>(w, nID);
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, nColumn).str());
    return rows;
  }
  static int Select(CEdidSummaryWnd* w, int nID, const std::string& prefix) {
    const std::vector<std::string> rows = Rows(w, nID);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind(prefix, 0) == 0) {
        Part<CListCtrl>(w, nID).SetItemState(static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED,
                                             LVIS_SELECTED | LVIS_FOCUSED);
        return static_cast<int>(i);
      }
    ADD_FAILURE() << "no row " << prefix;
    return -1;
  }
  static std::vector<std::string> Faults(CEdidSummaryWnd* w) {
    std::vector<std::string> faults;
    for (const std::string& row : Rows(w, IDC_FINDING_LIST))
      if (row.rfind("FAULT", 0) == 0) faults.push_back(row);
    return faults;
  }
  // The checksum verdict of each block, as the Decode page's top rows say it.
  static std::vector<std::string> Verdicts(CEdidSummaryWnd* w) {
    CTreeCtrl& tree = Part<CTreeCtrl>(w, IDC_SUMMARY_BLOCKS);
    std::vector<std::string> verdicts;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) {
      const std::string text = tree.GetItemText(h).str();
      const std::size_t from = text.find("checksum "), to = text.rfind(" [");
      verdicts.push_back(from == std::string::npos ? text : text.substr(from + 9, to - from - 9));
    }
    return verdicts;
  }
  static std::string Join(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows) s += "\n  " + r;
    return s;
  }
  static bool Overlap(const CRect& a, const CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  }

  TestFolder dir;
  CAfxTestScript script;
};

}  // namespace

// The window is modeless: the main window goes on taking commands while it
// is up, and every Load File shows in it. It opens beside the main window,
// wholly on the screen.
TEST_F(SummaryWindow, OpensBesideTheMainWindowAndFollowsEachLoad) {
  Run([&](CVexmoraDlg& dlg) {
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsWindowVisible());
    CString title;
    w->GetWindowText(title);
    EXPECT_EQ(title, "EDID Summary");
    // Nothing loaded yet is said as such, not as a fault, and nothing can be applied.
    EXPECT_EQ(Text(w, IDC_SUMMARY_STATUS).rfind("No EDID loaded yet", 0), 0u) << Text(w, IDC_SUMMARY_STATUS);
    EXPECT_TRUE(Faults(w).empty());
    EXPECT_EQ(Part<CTreeCtrl>(w, IDC_SUMMARY_BLOCKS).GetCount(), 0u);
    EXPECT_FALSE(Enabled(w, IDC_APPLY));
    EXPECT_FALSE(Enabled(w, IDC_FIX_CHECKSUMS));

    Load(dlg, "u2414h.bin", Sample("dell-u2414h-badck.bin"));
    EXPECT_TRUE(Enabled(w, IDC_APPLY));
    EXPECT_EQ(Text(w, Field(kManufacturer)), "DEL");
    EXPECT_EQ(Text(w, Field(kName)), "DELL U2414H");
    Load(dlg, "u2412m.edd", EddOf(Sample("dell-u2412m.bin")));
    EXPECT_EQ(Text(w, Field(kName)), "DELL U2412M");
    EXPECT_EQ(Text(w, Field(kExtensions)), "0, 0 present");

    CRect frame, owner;
    w->GetWindowRect(&frame);
    dlg.GetWindowRect(&owner);
    const CRect work = AfxGetWorkArea(&dlg);
    EXPECT_TRUE(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
                frame.bottom <= work.bottom);
    if (work.Width() >= frame.Width() + owner.Width()) {
      EXPECT_FALSE(Overlap(frame, owner));
    }

    // A click on a tab shows its page and only that.
    afxdrive::ClickTab(Part<CTabCtrl>(w, IDC_SUMMARY_TABS), CEdidSummaryWnd::kAudio);
    EXPECT_EQ(w->CurrentPage(), CEdidSummaryWnd::kAudio);
    for (int p = 0; p < CEdidSummaryWnd::kPageCount; ++p)
      EXPECT_EQ(w->PageWnd(static_cast<Page>(p)).IsWindowVisible(), p == CEdidSummaryWnd::kAudio) << p;
    // So does the next tab chosen by key from the strip.
    afxdrive::Press(*w, IDC_SUMMARY_TABS, afxdrive::Key::Right);
    EXPECT_EQ(w->CurrentPage(), CEdidSummaryWnd::kFindings);
    EXPECT_TRUE(w->PageWnd(CEdidSummaryWnd::kFindings).IsWindowVisible());
    EXPECT_FALSE(w->PageWnd(CEdidSummaryWnd::kAudio).IsWindowVisible());

    // Close hides it; asked for again, the same window comes back.
    Click(w, IDCANCEL);
    EXPECT_FALSE(w->IsWindowVisible());
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(Open(dlg), w);
    EXPECT_TRUE(w->IsWindowVisible());
  });
}

// The window goes with its owner's window and is made again, whole, with
// the owner's next one.
TEST_F(SummaryWindow, IsMadeAgainWithItsOwnersNextWindow) {
  CVexmoraDlg dlg;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bool bRan = false;
    afxdrive::Later([&] {
      bRan = true;
      EXPECT_TRUE(afxdrive::Shown(dlg));
      Load(dlg, "u2414h.bin", Sample("dell-u2414h-badck.bin"));
      CEdidSummaryWnd* w = Open(dlg);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(Text(w, Field(kName)), "DELL U2414H");
      afxdrive::ClickTab(Part<CTabCtrl>(w, IDC_SUMMARY_TABS), CEdidSummaryWnd::kAudio);
      EXPECT_TRUE(w->PageWnd(CEdidSummaryWnd::kAudio).IsWindowVisible());
      EXPECT_EQ(Part<CTabCtrl>(w, IDC_SUMMARY_TABS).GetItemCount(), CEdidSummaryWnd::kPageCount);
      dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(bRan);
    ASSERT_TRUE(dlg.m_pSummary);
    EXPECT_EQ(dlg.m_pSummary->m_hWnd, nullptr);
  }
}

// On every page, no control lies over another: the templates' items, then
// the real controls as the back end laid them out (labels grow to their
// text on some), group boxes aside since they hold others.
TEST_F(SummaryWindow, NoControlLiesOverAnother) {
  // A combo box's height in a template includes its open list.
  const auto rect = [](const AfxDlgItem& it) {
    return CRect(it.x, it.y, it.x + it.cx, it.y + (it.kind == AfxCtl::ComboBox ? 12 : it.cy));
  };
  const auto isGroup = [](const AfxDlgItem& it) {
    return it.kind == AfxCtl::Button && (it.dwStyle & BS_TYPEMASK) == BS_GROUPBOX;
  };
  for (UINT id = IDD_EDID_SUMMARY; id <= IDD_SUMMARY_COMPARE; ++id) {
    const AfxDlgTemplate* t = AfxFindDialogTemplate(id);
    ASSERT_NE(t, nullptr) << id;
    for (std::size_t i = 0; i < t->items.size(); ++i) {
      const AfxDlgItem& a = t->items[i];
      const CRect r = rect(a);
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= t->cx && r.bottom <= t->cy)
          << id << ": " << a.pszText << " " << a.nID;
      if (isGroup(a)) continue;
      for (std::size_t j = i + 1; j < t->items.size(); ++j)
        if (!isGroup(t->items[j]) && t->items[j].kind != AfxCtl::Tab && a.kind != AfxCtl::Tab) {
          EXPECT_FALSE(Overlap(rect(a), rect(t->items[j])))
              << id << ": " << a.nID << " \"" << a.pszText << "\" over " << t->items[j].nID << " \""
              << t->items[j].pszText << "\"";
        }
    }
  }
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "c9.bin", Sample("lg-oled-c9-hdmi.bin"));
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    for (int p = 0; p < CEdidSummaryWnd::kPageCount; ++p) {
      CDialog& page = w->PageWnd(static_cast<Page>(p));
      std::vector<std::pair<int, CRect>> shown;
      for (const AfxDlgItem& it : page.GetTemplate()->items) {
        CWnd* c = it.nID == IDC_STATIC ? nullptr : page.GetDlgItem(it.nID);
        if (!c || isGroup(it) || !(c->GetStyle() & WS_VISIBLE)) continue;
        CRect r;
        c->GetWindowRect(&r);
        CRect client;
        page.GetClientRect(&client);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
            << "page " << p << ": " << it.nID;
        shown.emplace_back(it.nID, r);
      }
      for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
          EXPECT_FALSE(Overlap(shown[i].second, shown[j].second))
              << "page " << p << ": " << shown[i].first << " over " << shown[j].first;
    }
  });
}

// The window's size is its own, not the screen's: the Timings list shows
// several rows and every column, its Change column in view.
TEST_F(SummaryWindow, TheTimingsListShowsSixRowsAndItsChangeColumn) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "c9.bin", Sample("lg-oled-c9-hdmi.bin"));
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    w->ShowPage(CEdidSummaryWnd::kTimings);
    CListCtrl& list = Part<CListCtrl>(w, IDC_TIMING_LIST);
    ASSERT_GT(list.GetItemCount(), 0);
    EXPECT_GE(list.GetCountPerPage(), 6);
    ASSERT_EQ(list.GetColumnCount(), 3);
    int right = 0;
    for (int c = 0; c < 3; ++c) {
      EXPECT_GT(list.GetColumnWidth(c), 0) << c;
      right += list.GetColumnWidth(c);
    }
    EXPECT_LE(right, list.GetViewWidth());
    // Both windows fit a 1024x768 screen side by side.
    CRect main, summary;
    dlg.GetWindowRect(&main);
    w->GetWindowRect(&summary);
    EXPECT_LE(main.Width() + summary.Width(), 1024);
    EXPECT_LE(std::max(main.Height(), summary.Height()), 740);
  });
}

TEST_F(SummaryWindow, GivesEachBlocksChecksumVerdictAndTheFindingsInTheirTier) {
  std::string damaged = Sample("dell-u2412m.bin");
  damaged[1] = 0x00;  // header pattern broken, checksum with it
  struct Case {
    const char* name;
    std::string edd;
    std::string made;
    std::vector<std::string> verdicts;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      {"u2414h",
       EddOf(Sample("dell-u2414h-badck.bin")),
       "week 45 of 2014",
       {"0x65 ok", "0x37 WRONG, should be 0x69"},
       {"FAULT block 1: checksum 0x37 wrong, should be 0x69 (not conformant)"}},
      {"overrun",
       EddOf(Sample("samsung-tv-2020-overrun.bin")),
       "",
       {"0x5a ok", "0xff WRONG, should be 0xa4"},
       {"FAULT block 1: checksum 0xff wrong, should be 0xa4 (not conformant)",
        "FAULT block 1: Ext:reserved 0xff data block at 72 (length 31) runs past the descriptor offset 78 "
        "(not conformant)"}},
      {"damaged",
       EddOf(damaged),
       "",
       {"0xe2 WRONG, should be 0xe1"},
       {"FAULT block 0: header pattern is not 00 ff ff ff ff ff ff 00 (cannot be parsed)",
        "FAULT block 0: checksum 0xe2 wrong, should be 0xe1 (not conformant)"}},
  };
  Run([&](CVexmoraDlg& dlg) {
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Load(dlg, std::string(c.name) + ".edd", c.edd);
      EXPECT_EQ(Verdicts(w), c.verdicts);
      // Among the others the checks find in these monitors.
      const std::vector<std::string> faults = Faults(w);
      for (const std::string& fault : c.faults)
        EXPECT_NE(std::find(faults.begin(), faults.end(), fault), faults.end())
            << fault << "\n in" << Join(faults);
      if (!c.made.empty()) {
        EXPECT_EQ(Text(w, Field(kMade)), c.made);
      }
    }
  });
}

// Byte 127 of each block present and nothing else: not the path, not the
// padding behind a one-block image.
TEST_F(SummaryWindow, FixChecksumsSetsByte127OfEachBlockPresentOnly) {
  std::string one = Sample("dell-u2412m.bin");
  one[127] = 0x00;
  std::string acer = Sample("acer-h6517st-badck.bin");
  std::string acerFixed = acer;
  acerFixed[255] = 0x38;
  std::string oneFixed = one;
  oneFixed[127] = static_cast<char>(0xE2);
  struct Case {
    const char* name;
    std::string raw;
    std::string fixed;  // the whole 512-byte image after the fix
  };
  const Case cases[] = {
      {"acer.edd", acer, acerFixed + std::string(256, '\xFF')},
      {"one.edd", one, oneFixed + std::string(384, '\xFF')},
      // Saved after a read of the box: the padding is in the file.
      {"read.edd", one + std::string(128, '\xFF'), oneFixed + std::string(384, '\xFF')},
  };
  Run([&](CVexmoraDlg& dlg) {
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (dlg.IsImageChanged()) script.AnswerBox(IDYES);  // the last fix went nowhere
      Load(dlg, c.name, EddOf(c.raw));
      const int blocks = g_edidData.m_byBlockCount;
      Click(w, IDC_FIX_CHECKSUMS);
      EXPECT_EQ(Image(), c.fixed);
      EXPECT_EQ(g_edidData.m_byBlockCount, blocks);
      CString path;
      dlg.GetDlgItemText(IDC_CODE_PATH, path);
      EXPECT_EQ(path, Utf8(dir / c.name));
      for (const std::string& fault : Faults(w))
        EXPECT_EQ(fault.find("checksum"), std::string::npos) << fault;
    }
  });
}

TEST_F(SummaryWindow, CompareWithFileListsEachDifferingByteWithItsField) {
  const std::string image = Sample("dell-u2414h-badck.bin");
  std::string other = image;
  other[10] = 0x42;  // product code, low byte
  WriteAll(dir / "other.bin", other);
  WriteAll(dir / "same.bin", image);
  WriteAll(dir / "broken.bin", image.substr(0, 100));
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "image.bin", image);
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    const auto rows = [&] { return Part<CListCtrl>(w, IDC_DIFFERENCE_LIST).GetItemCount(); };
    // The comparison brings its page up.
    EXPECT_FALSE(Part<CListCtrl>(w, IDC_DIFFERENCE_LIST).IsWindowVisible());

    script.AnswerFile(IDOK, Utf8(dir / "other.bin"));
    Click(w, IDC_COMPARE_FILE);
    EXPECT_TRUE(Part<CListCtrl>(w, IDC_DIFFERENCE_LIST).IsWindowVisible());
    ASSERT_TRUE(script.m_fileDialogs.back().bOpenFileDialog);
    EXPECT_NE(script.m_fileDialogs.back().strFilter.str().find("EDID Binaries (*.bin *.raw)"),
              std::string::npos);
    ASSERT_EQ(rows(), 1);
    std::vector<std::string> row;
    for (int c = 0; c < 6; ++c)
      row.push_back(Part<CListCtrl>(w, IDC_DIFFERENCE_LIST).GetItemText(0, c).str());
    EXPECT_EQ(row, (std::vector<std::string>{"0x00a", "0", "10", "a4", "42", "product code"}));
    const std::string status = Text(w, IDC_COMPARE_STATUS);
    EXPECT_TRUE(status.size() > 16 && status.substr(status.size() - 16) == "1 byte(s) differ") << status;

    // The list follows the image: fixing the checksums adds block 1's.
    Click(w, IDC_FIX_CHECKSUMS);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(Part<CListCtrl>(w, IDC_DIFFERENCE_LIST).GetItemText(1, 5), "checksum");

    script.AnswerFile(IDOK, Utf8(dir / "same.bin"));
    Click(w, IDC_COMPARE_FILE);
    EXPECT_EQ(rows(), 1);  // the fixed checksum alone

    // A file the readers refuse: the reason in a box, the list as it was.
    script.AnswerBox(IDOK);
    script.AnswerFile(IDOK, Utf8(dir / "broken.bin"));
    Click(w, IDC_COMPARE_FILE);
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_NE(script.m_boxes[0].text.str().find("not a whole number of 128-byte blocks"), std::string::npos)
        << script.m_boxes[0].text.str();
    EXPECT_EQ(rows(), 1);

    script.AnswerFile(IDCANCEL);
    Click(w, IDC_COMPARE_FILE);
    EXPECT_EQ(rows(), 1);
  });
}

// Compare with Display offers the displays that give an EDID, as Load from
// Display does, and lists how the chosen one's EDID differs; with none to
// offer it says so and the comparison stays as it was.
TEST_F(SummaryWindow, CompareWithDisplayListsHowTheChosenDisplaysEdidDiffers) {
  const std::string image = Sample("dell-u2412m.bin");
  std::string edid = image;
  edid[10] = 0x42;  // product code, low byte
  DisplayConnector shown, dark;
  shown.card = dark.card = "card0";
  shown.connector = "HDMI-A-1";
  shown.status = "connected";
  shown.edid = edid;
  dark.connector = "DP-1";
  dark.status = "disconnected";
  std::vector<DisplayConnector> displays = {dark, shown};
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "image.bin", image);
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    w->m_listDisplays = [&] { return displays; };
    const auto rows = [&] { return Rows(w, IDC_DIFFERENCE_LIST, 0); };

    std::string caption;
    int offered = -1;
    afxdrive::Later([&] {
      CLoadDisplayDlg* chooser = w->DisplayChooser();
      if (!chooser || !afxdrive::Shown(*chooser)) {
        ADD_FAILURE() << "no chooser";
        if (chooser) chooser->EndDialog(IDCANCEL);
        return;
      }
      CString text;
      chooser->GetWindowText(text);
      caption = text.str();
      offered = chooser->m_ctlDisplay.GetCount();
      afxdrive::Click(*chooser, IDOK);
    });
    Click(w, IDC_COMPARE_DISPLAY);
    EXPECT_EQ(caption, "Compare with Display");
    EXPECT_EQ(offered, 1);  // the dark connector is not offered
    EXPECT_TRUE(script.m_boxes.empty());
    EXPECT_EQ(rows(), std::vector<std::string>{"0x00a"});
    EXPECT_EQ(Part<CListCtrl>(w, IDC_DIFFERENCE_LIST).GetItemText(0, 4), "42");
    EXPECT_EQ(Text(w, IDC_COMPARE_STATUS), "display:HDMI-A-1: 1 byte(s) differ");
    EXPECT_EQ(Image().substr(0, 128), image);

    // Only a dark connector left: the word that none gives an EDID.
    displays = {dark};
    script.AnswerBox(IDOK);
    Click(w, IDC_COMPARE_DISPLAY);
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].text, "No connected display gives an EDID.");
    EXPECT_EQ(rows(), std::vector<std::string>{"0x00a"});
    EXPECT_EQ(Text(w, IDC_COMPARE_STATUS), "display:HDMI-A-1: 1 byte(s) differ");
  });
}

// The editor's OK changes the image: the window shows the new checksum
// verdict.
TEST_F(SummaryWindow, RefreshesAfterTheEditorsOk) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "u2412m.bin", Sample("dell-u2412m.bin"));
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(Verdicts(w).empty());
    EXPECT_EQ(Verdicts(w)[0], "0xe2 ok");
    afxdrive::Later([&] {
      ASSERT_TRUE(afxdrive::Shown(g_dlgEdidCode));
      afxdrive::Type(*g_pEdidBlock0Page, IDC_BYTE127, "00");
      afxdrive::Click(g_dlgEdidCode, IDC_EDID_OK);
    });
    afxdrive::Click(dlg, IDC_ANALYZE);
    EXPECT_EQ(g_edidData.GetByte(127), 0x00);
    ASSERT_FALSE(Verdicts(w).empty());
    EXPECT_EQ(Verdicts(w)[0], "0x00 WRONG, should be 0xe2");
  });
}

// Apply writes the fields that changed, the chosen mode and the audio and
// extension choices into the image with its checksums right; a change that
// cannot be made is shown in a box and the image stays as it was.
TEST_F(SummaryWindow, ApplyWritesTheEditedFieldsIntoTheImage) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "u2414h.bin", Sample("dell-u2414h-badck.bin"));
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    w->ShowPage(CEdidSummaryWnd::kFields);
    const std::string loaded = Image();

    Type(w, Field(kName), "LABORATORY 007");
    script.AnswerBox(IDOK);
    Click(w, IDC_APPLY);
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_NE(script.m_boxes[0].text.str().find("at most 13"), std::string::npos)
        << script.m_boxes[0].text.str();
    EXPECT_EQ(Image(), loaded);

    Type(w, Field(kName), "LAB 7");
    Type(w, Field(kMade), "week 12 of 2021");
    Type(w, Field(kSerial), "0x1234");
    Type(w, IDC_PREFERRED_MODE, "2560x1440@60");
    Choose(w, IDC_PREFERRED_STANDARD, 3);  // CVT RB
    ASSERT_TRUE(Checked(w, IDC_BASIC_AUDIO));
    Click(w, IDC_BASIC_AUDIO);
    Click(w, IDC_APPLY);
    EXPECT_EQ(script.m_boxes.size(), 1u);

    const edid::Bytes bytes = StoreBytes(g_edidData, 256);
    const edid::BaseInfo base = edid::DecodeBase(edid::Parse(edid::Image(bytes)));
    EXPECT_EQ(base.monitorName, "LAB 7");
    EXPECT_EQ(base.week, 12);
    EXPECT_EQ(base.year, 2021);
    EXPECT_EQ(base.serialNumber, 0x1234u);
    EXPECT_EQ(base.manufacturer, "DEL");  // untouched fields stay as they were
    EXPECT_EQ(base.productCode, 0xA0A4u);
    EXPECT_EQ(edid::Describe(*edid::DecodeDescriptor(&bytes[54])), "2560x1440 @ 59.95 Hz (241.50 MHz)");
    EXPECT_EQ(bytes[128 + 3] & 0x40, 0);
    for (const edid::CeaDataBlock& db : edid::DecodeCea(edid::ParseCtaBlock(&bytes[128])).dataBlocks)
      EXPECT_NE(db.tag, 1);
    char ok0[16], ok1[16];
    std::snprintf(ok0, sizeof ok0, "0x%02x ok", bytes[127]);
    std::snprintf(ok1, sizeof ok1, "0x%02x ok", bytes[255]);
    EXPECT_EQ(Verdicts(w), (std::vector<std::string>{ok0, ok1}));
    EXPECT_EQ(Text(w, Field(kName)), "LAB 7");
    EXPECT_EQ(Text(w, Field(kPreferred)).rfind("2560x1440 @ 59.95 Hz", 0), 0u) << Text(w, Field(kPreferred));
    EXPECT_EQ(Text(w, IDC_PREFERRED_MODE), "");

    // Nothing changed, nothing written.
    const std::string applied = Image();
    Click(w, IDC_APPLY);
    EXPECT_EQ(Image(), applied);

    Click(w, IDC_DROP_EXTENSIONS);
    Click(w, IDC_APPLY);
    EXPECT_EQ(g_edidData.m_byBlockCount, 1);
    EXPECT_EQ(Image(), applied.substr(0, 126) + '\0' + char(applied[127] + 1) + std::string(384, '\xFF'));
    EXPECT_EQ(Text(w, Field(kExtensions)), "0, 0 present");
    EXPECT_FALSE(Enabled(w, IDC_DROP_EXTENSIONS));

    // Text far longer than anyone types is read, not crashed on; the product
    // code is taken in the form the field shows it.
    w->Holder(IDC_PREFERRED_MODE)
        .SetDlgItemText(IDC_PREFERRED_MODE, (std::string(20000, ' ') + "1920x1080@60").c_str());
    Choose(w, IDC_PREFERRED_STANDARD, 0);
    w->Holder(Field(kMade)).SetDlgItemText(Field(kMade), (std::string(20000, ' ') + "2020").c_str());
    Type(w, Field(kProduct), "0A0B (2571)");
    Click(w, IDC_APPLY);
    EXPECT_EQ(script.m_boxes.size(), 1u);
    const edid::BaseInfo after = edid::DecodeBase(edid::Parse(g_edidData.GetImage()));
    EXPECT_EQ(after.year, 2020);
    EXPECT_EQ(after.productCode, 0x0A0Bu);
    EXPECT_EQ(edid::Describe(*edid::DecodeDescriptor(g_edidData.GetStore().data() + 54)),
              "1920x1080 @ 60.00 Hz (148.50 MHz)");
    EXPECT_EQ(Text(w, Field(kProduct)), "0A0B (2571)");
  });
}

// Range limits typed as the list shows them are no edit, even when the
// shown clock (CVT data trims it in quarter megahertz) could not be typed.
TEST(SummaryLists, RangeLimitsLeftAsShownAreNoEdit) {
  const std::string raw = Sample("dell-u2412m.bin");
  edid::Bytes image(raw.begin(), raw.end());
  const std::optional<edid::RangeLimits> limits =
      edid::DecodeBase(edid::Parse(edid::Image(image))).rangeLimits;
  ASSERT_TRUE(limits);
  std::uint8_t* d = &image[static_cast<std::size_t>(limits->offset)];
  d[10] = 0x04;  // CVT support information
  d[11] = 0x11;
  d[12] = 3 << 2;  // 0.75 MHz off the clock
  edid::FixChecksums(image.data(), 1);

  summary::ListChoices lists = summary::ListChoices::Read(edid::Image(image));
  ASSERT_TRUE(lists.limitsBefore);
  ASSERT_NE(lists.rangeText.find(".25"), std::string::npos) << lists.rangeText;
  lists.range = summary::RangeChoice::Typed;
  edid::EdidEdits edits;
  std::string error;
  ASSERT_TRUE(lists.AddEdits(edits, error)) << error;
  EXPECT_FALSE(edits.rangeLimits);

  lists.rangeText = "50-75,30-83,170";
  ASSERT_TRUE(lists.AddEdits(edits, error)) << error;
  ASSERT_TRUE(edits.rangeLimits);
  EXPECT_EQ(edits.rangeLimits->maxPixelClockMHz, 170);
}

// The lists: a timing removed and another made preferred, a VIC dropped, one
// marked native and one added, 5.1 audio, typed range limits and a new HDMI
// address, all in one Apply. Refusals, whether the window's or the
// library's, leave the image as it was.
TEST_F(SummaryWindow, ApplyWritesTheListEdits) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "vw246.bin", Sample("asus-vw246-hdmi.bin"));
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    w->ShowPage(CEdidSummaryWnd::kTimings);
    const std::string loaded = Image();
    ASSERT_EQ(Rows(w, IDC_TIMING_LIST).size(), 6u);
    EXPECT_EQ(Rows(w, IDC_TIMING_LIST, 1)[2].rfind("1366x768", 0), 0u) << Rows(w, IDC_TIMING_LIST, 1)[2];

    // Made preferred, then removed: the window refuses, the list stays.
    Select(w, IDC_TIMING_LIST, "2");
    Click(w, IDC_MAKE_PREFERRED);
    script.AnswerBox(IDOK);
    Click(w, IDC_REMOVE_TIMING);
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(Rows(w, IDC_TIMING_LIST, 2)[1], "to become preferred");
    Select(w, IDC_TIMING_LIST, "3");
    Click(w, IDC_REMOVE_TIMING);
    EXPECT_EQ(Rows(w, IDC_TIMING_LIST, 2)[2], "to remove");

    Part<CListCtrl>(w, IDC_VIC_LIST).SetCheck(Select(w, IDC_VIC_LIST, "5"), FALSE);
    Select(w, IDC_VIC_LIST, "4");
    Click(w, IDC_TOGGLE_NATIVE);
    EXPECT_EQ(Part<CListCtrl>(w, IDC_VIC_LIST).GetItemText(Select(w, IDC_VIC_LIST, "4"), 1), "native");
    const auto& table = edid::VicTable();
    const auto vic32 =
        std::find_if(std::begin(table), std::end(table), [](const edid::Vic& v) { return v.vic == 32; });
    ASSERT_NE(vic32, std::end(table));
    Choose(w, IDC_VIC_TABLE, static_cast<int>(vic32 - std::begin(table)));
    Click(w, IDC_ADD_VIC);
    EXPECT_EQ(Rows(w, IDC_VIC_LIST).back(), "32 (new)");
    // The first VIC's check box was left as the user set it.
    EXPECT_FALSE(Part<CListCtrl>(w, IDC_VIC_LIST).GetCheck(Select(w, IDC_VIC_LIST, "5")));

    w->ShowPage(CEdidSummaryWnd::kAudio);
    Choose(w, IDC_AUDIO_PRESET, 2);  // 5.1
    bool lfe = false;
    for (int id = IDC_SPEAKER_BOX0; id < IDC_SPEAKER_BOX0 + 24; ++id)
      if (Text(w, id) == "LFE1") lfe = Checked(w, id);
    EXPECT_TRUE(lfe);
    Choose(w, IDC_RANGE_CHOICE, 2);  // as typed
    Type(w, IDC_RANGE_LIMITS, "50-76,30-83,170");
    EXPECT_EQ(Text(w, IDC_HDMI_ADDRESS), "1.0.0.0");
    Type(w, IDC_HDMI_ADDRESS, "2.0.0.0");
    Click(w, IDC_APPLY);
    ASSERT_EQ(script.m_boxes.size(), 1u) << script.m_boxes.back().text.str();

    const edid::Bytes bytes = StoreBytes(g_edidData, 256);
    const edid::CeaInfo cea = edid::DecodeCea(edid::ParseCtaBlock(&bytes[128]));
    std::vector<int> vics;
    for (const edid::CeaVic& v : cea.vics) vics.push_back(v.vic * (v.native ? -1 : 1));
    EXPECT_EQ(std::count(vics.begin(), vics.end(), 5), 0);
    EXPECT_EQ(std::count(vics.begin(), vics.end(), -16), 1);
    EXPECT_EQ(std::count(vics.begin(), vics.end(), 32), 1);
#ifndef _WIN32
    // As an independent decoder reads it.
    WriteAll(dir / "applied.bin", Image().substr(0, 128u * g_edidData.m_byBlockCount));
    const std::string text = RunEdidDecode((dir / "applied.bin").string());
    EXPECT_NE(text.find("DTD 1:  1920x1080   59.987872 Hz"), std::string::npos) << text;
    EXPECT_EQ(text.find("1366x768"), std::string::npos) << text;
    EXPECT_EQ(text.find("VIC   5:"), std::string::npos) << text;
    EXPECT_NE(text.find("VIC  16:  1920x1080   60.000000 Hz  16:9     67.500 kHz    148.500000 MHz (native)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("VIC  32:"), std::string::npos) << text;
    EXPECT_NE(text.find("Max channels: 6"), std::string::npos) << text;
    EXPECT_NE(text.find("50-76 Hz V, 30-83 kHz H, max dotclock 170 MHz"), std::string::npos) << text;
    EXPECT_NE(text.find("Source physical address: 2.0.0.0"), std::string::npos) << text;
    EXPECT_FALSE(text.find("Checksum: 0x") != std::string::npos &&
                 text.find("(should be") != std::string::npos)
        << text;
#endif
    // The window shows the image as it now is, nothing pending.
    EXPECT_EQ(Rows(w, IDC_TIMING_LIST).size(), 5u);
    EXPECT_EQ(Rows(w, IDC_TIMING_LIST, 2)[0], "preferred");
    EXPECT_EQ(Text(w, IDC_HDMI_ADDRESS), "2.0.0.0");

    // Refused by the window (typed limits that do not parse) and by the
    // library (no room for one more detailed timing): the reason in a box,
    // the image as it was.
    const std::string applied = Image();
    Choose(w, IDC_RANGE_CHOICE, 2);
    Type(w, IDC_RANGE_LIMITS, "fifty");
    script.AnswerBox(IDOK);
    Click(w, IDC_APPLY);
    ASSERT_EQ(script.m_boxes.size(), 2u);
    EXPECT_NE(script.m_boxes[1].text.str().find("Range limits"), std::string::npos)
        << script.m_boxes[1].text.str();
    EXPECT_EQ(Image(), applied);

    Choose(w, IDC_RANGE_CHOICE, 0);
    w->ShowPage(CEdidSummaryWnd::kTimings);
    // The mode that finds no room is refused at Add, not the batch at Apply.
    script.AnswerBox(IDOK);
    std::size_t added = 0;
    for (const char* mode : {"2560x1440@60", "1600x900@60", "1280x1024@60", "800x600@60"}) {
      Type(w, IDC_TIMING_MODE, mode);
      Click(w, IDC_ADD_TIMING);
      if (script.m_boxes.size() == 3u) break;
      ++added;
    }
    ASSERT_EQ(script.m_boxes.size(), 3u) << "every mode was taken";
    EXPECT_NE(script.m_boxes[2].text.str().find("room"), std::string::npos) << script.m_boxes[2].text.str();
    const std::vector<std::string> rows = Rows(w, IDC_TIMING_LIST);
    EXPECT_EQ(static_cast<std::size_t>(std::count(rows.begin(), rows.end(), "new")), added);
    EXPECT_EQ(Image(), applied);
    EXPECT_NE(Image(), loaded);
  });
}

// Before Apply, a typed mode shows the library's timing and the range limits
// it would cross: the image's, or the typed ones once they parse.
TEST_F(SummaryWindow, PreviewsATypedModeAgainstTheRangeLimits) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "vw246.bin", Sample("asus-vw246-hdmi.bin"));  // limits 56-76 Hz, 31-83 kHz, 170 MHz
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    w->ShowPage(CEdidSummaryWnd::kTimings);
    CWnd& preview = *w->Holder(IDC_TIMING_PREVIEW).GetDlgItem(IDC_TIMING_PREVIEW);
    EXPECT_FALSE(preview.IsWindowVisible());
    Type(w, IDC_TIMING_MODE, "2560x1440@60,rb");
    const std::string crossed = Text(w, IDC_TIMING_PREVIEW);
    EXPECT_TRUE(preview.IsWindowVisible());
    EXPECT_NE(crossed.find("2560x1440: pixel clock 241.500 MHz"), std::string::npos) << crossed;
    EXPECT_NE(crossed.find("pixel clock 241.500 MHz is above the maximum 170 MHz"), std::string::npos)
        << crossed;
    EXPECT_NE(crossed.find("horizontal rate 88.787 kHz is above the maximum 83 kHz"), std::string::npos)
        << crossed;

    w->ShowPage(CEdidSummaryWnd::kAudio);
    Choose(w, IDC_RANGE_CHOICE, 2);  // as typed
    Type(w, IDC_RANGE_LIMITS, "50-76,30-100,250");
    EXPECT_NE(Text(w, IDC_TIMING_PREVIEW).find("range limits 50-76,30-100,250: within them"),
              std::string::npos)
        << Text(w, IDC_TIMING_PREVIEW);

    // The new preferred mode on the fields page is previewed the same way;
    // a mode that cannot be computed says why.
    w->ShowPage(CEdidSummaryWnd::kFields);
    Type(w, IDC_PREFERRED_MODE, "1920x1080@60");
    EXPECT_NE(Text(w, IDC_PREFERRED_PREVIEW).find("1920x1080: pixel clock 148.500 MHz"), std::string::npos)
        << Text(w, IDC_PREFERRED_PREVIEW);
    Type(w, IDC_PREFERRED_MODE, "1920x@60");
    EXPECT_FALSE(Text(w, IDC_PREFERRED_PREVIEW).empty());
    EXPECT_EQ(Text(w, IDC_PREFERRED_PREVIEW).find("pixel clock"), std::string::npos)
        << Text(w, IDC_PREFERRED_PREVIEW);
  });
}

// At its longest (a mode over every range limit) the Timings page's preview
// has seven lines; its control is high enough for all of them and ends
// above the VIC list.
TEST_F(SummaryWindow, TheTimingPreviewShowsEveryLine) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "vw246.bin", Sample("asus-vw246-hdmi.bin"));  // limits 56-76 Hz, 31-83 kHz, 170 MHz
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    w->ShowPage(CEdidSummaryWnd::kTimings);
    Type(w, IDC_TIMING_MODE, "2560x1440@120,rb");
    const std::string text = Text(w, IDC_TIMING_PREVIEW);
    const auto lines =
        std::count(text.begin(), text.end(), '\n') + (text.empty() || text.back() == '\n' ? 0 : 1);
    ASSERT_EQ(lines, 7) << text;

    CDialog& page = w->PageWnd(CEdidSummaryWnd::kTimings);
    CWnd& preview = *page.GetDlgItem(IDC_TIMING_PREVIEW);
    EXPECT_TRUE(preview.IsWindowVisible());
    CRect r, vics, client;
    preview.GetWindowRect(&r);
    page.GetDlgItem(IDC_VIC_LIST)->GetWindowRect(&vics);
    page.GetClientRect(&client);
    // A dialog unit is an eighth of the font's height.
    const int lineHeight = page.MapDialogRect(CRect(0, 0, 0, 8)).Height();
    EXPECT_GE(r.Height(), lines * lineHeight) << text;
    EXPECT_LT(r.bottom, vics.top);
    EXPECT_LE(r.right, client.right);
  });
}

// The Decode page holds the whole decode, block by section by field with the
// field's bytes, and a fault sits under the field whose bytes it concerns.
TEST_F(SummaryWindow, DecodeShowsEveryFieldWithItsFaultsBesideIt) {
  std::string raw = Sample("asus-vw246-hdmi.bin");
  raw[255] = 0x00;  // block 1's checksum
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "vw246.bin", raw);
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    CTreeCtrl& tree = Part<CTreeCtrl>(w, IDC_SUMMARY_BLOCKS);
    const edid::Bytes bytes(raw.begin(), raw.end());
    const std::vector<edid::DecodedBlock> decoded =
        edid::DecodeFields(edid::Image(bytes), edid::CheckEdid(edid::Image(bytes)));
    const auto children = [&](HTREEITEM parent) {
      std::vector<HTREEITEM> items;
      for (HTREEITEM h = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); h;
           h = tree.GetNextSiblingItem(h))
        items.push_back(h);
      return items;
    };
    const auto text = [&](HTREEITEM h) { return tree.GetItemText(h).str(); };
    const std::vector<HTREEITEM> blocks = children(nullptr);
    ASSERT_EQ(blocks.size(), decoded.size());
    EXPECT_EQ(tree.GetSelectedItem(), blocks[0]);  // read from the start
    int fields = 0;
    for (std::size_t b = 0; b < decoded.size(); ++b) {
      EXPECT_EQ(text(blocks[b]).rfind(decoded[b].title + ": checksum", 0), 0u) << text(blocks[b]);
      std::vector<HTREEITEM> sections = children(blocks[b]);
      // The block's own findings come first.
      sections.erase(sections.begin(), std::find_if(sections.begin(), sections.end(), [&](HTREEITEM h) {
                       return text(h).rfind("FAULT: ", 0) && text(h).rfind("WARN: ", 0);
                     }));
      ASSERT_EQ(sections.size(), decoded[b].sections.size());
      for (std::size_t s = 0; s < sections.size(); ++s) {
        const edid::DecodedSection& section = decoded[b].sections[s];
        EXPECT_EQ(text(sections[s]).rfind(section.title, 0), 0u) << text(sections[s]);
        const std::vector<HTREEITEM> rows = children(sections[s]);
        ASSERT_EQ(rows.size(), section.fields.size()) << section.title;
        for (std::size_t f = 0; f < rows.size(); ++f, ++fields)
          EXPECT_EQ(text(rows[f]).rfind(section.fields[f].name + ": " + section.fields[f].value, 0), 0u)
              << text(rows[f]);
      }
    }
    EXPECT_GT(fields, 60);

    // Read as a user would: by name, with the bytes each field comes from.
    const auto find = [&](std::size_t block, const std::string& name) -> HTREEITEM {
      for (HTREEITEM s : children(blocks.at(block)))
        for (HTREEITEM f : children(s))
          if (text(f).rfind(name + ": ", 0) == 0) return f;
      ADD_FAILURE() << "no field " << name << " in block " << block;
      return nullptr;
    };
    const struct {
      std::size_t block;
      const char* name;
      const char* row;
    } rows[] = {
        {0, "Manufacturer", "Manufacturer: ACI [8-9]"},
        {1, "VIC 16", "VIC 16: 1920x1080 @ 60.000 Hz, 16:9, 148.500 MHz, native [5]"},
        {1, "Physical address", "Physical address: 1.0.0.0 [28-29]"},
    };
    for (const auto& r : rows) {
      HTREEITEM row = find(r.block, r.name);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(text(row), r.row);
    }
    HTREEITEM checksum = find(1, "Checksum");
    ASSERT_NE(checksum, nullptr);
    const std::vector<HTREEITEM> faults = children(checksum);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(text(faults[0]), "FAULT: checksum 0x00 wrong, should be 0x69 (not conformant)");
  });
}

// DisplayID timings are listed after the DTDs, by their number among the
// image's DisplayID timings; the window keeps them, so removing one or making
// it preferred is refused with the reason and the list stays.
TEST_F(SummaryWindow, TimingsListShowsDisplayIdTimings) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "ultrafine.bin", Sample("lg-ultrafine-displayid.bin"));
    CEdidSummaryWnd* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    w->ShowPage(CEdidSummaryWnd::kTimings);
    const edid::Bytes bytes = StoreBytes(g_edidData, 128u * g_edidData.m_byBlockCount);
    std::vector<std::string> expected;
    for (const edid::ListedMode& m : edid::ListModes(edid::Image(bytes)))
      if (m.source == edid::ModeSource::DisplayId) expected.push_back(edid::Describe(*m.timing));
    ASSERT_EQ(expected.size(), 8u);
    const std::vector<std::string> names = Rows(w, IDC_TIMING_LIST), timings = Rows(w, IDC_TIMING_LIST, 1),
                                   changes = Rows(w, IDC_TIMING_LIST, 2);
    ASSERT_GE(names.size(), expected.size());
    const std::size_t first = names.size() - expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(names[first + i], "ID " + std::to_string(i + 1));
      EXPECT_EQ(timings[first + i], expected[i]);
      EXPECT_EQ(changes[first + i], "DisplayID, kept");
    }
    for (const int button : {IDC_REMOVE_TIMING, IDC_MAKE_PREFERRED}) {
      Select(w, IDC_TIMING_LIST, "ID 2");
      script.AnswerBox(IDOK);
      Click(w, button);
      ASSERT_FALSE(script.m_boxes.empty());
      EXPECT_NE(script.m_boxes.back().text.str().find("DisplayID timings are kept"), std::string::npos);
      EXPECT_EQ(Rows(w, IDC_TIMING_LIST, 2), changes);
    }
  });
}
