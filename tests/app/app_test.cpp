// The main window on a real widget tree: start-up, keys, file commands,
// the About entry, the minimised icon, error reports and the link label.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "HyperLinker.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "io/ImageFile.h"
#include "resource.h"
#include "test_data.h"
#include "test_files.h"
#include "test_folder.h"
#include "version.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const CWnd& dlg, int nID) {
  CString s;
  dlg.GetDlgItemText(nID, s);
  return std::string(s);
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += (all.empty() ? "" : " | ") + t;
  return all;
}

// The title of the modal dialog over `owner` when the loop next turns, and
// Enter pressed on it; nothing if none came up.
void TitleOfNextModal(const CWnd& owner, CString& title) {
  afxdrive::Later([&owner, &title] {
    CWnd* w = afxdrive::Active();
    if (!w || w == &owner) return;
    EXPECT_TRUE(afxdrive::Shown(*w));
    w->GetWindowText(title);
    afxdrive::Press(afxdrive::Key::Enter);
  });
}

void ResetImage() {
  g_edidData.~CEdidData();
  new (&g_edidData) CEdidData();
}

// The main dialog, run modally; each test body runs inside its loop and
// leaves it open unless it closes it.
class MainDialog : public ::testing::Test {
 protected:
  void SetUp() override { ResetImage(); }

  INT_PTR Run(std::function<void(CVexmoraDlg&)> body, bool bClose = true) {
    CVexmoraDlg dlg;
    afxdrive::Later([&] {
      EXPECT_TRUE(afxdrive::Shown(dlg));
      body(dlg);
      if (bClose && dlg.m_hWnd && dlg.IsWindowVisible()) dlg.EndDialog(-2);
    });
    return dlg.DoModal();
  }

  TestFolder dir;
  CAfxTestScript script;
};
}  // namespace

// The window's own port.
TEST(SerialPortGlobal, StartsClosedAndNotQuiet) {
  EXPECT_FALSE(g_serialPort.IsOpen());
  EXPECT_FALSE(g_serialPort.m_bOverlapped);
  EXPECT_EQ(g_serialPort.m_bQuietOpen, 0);
}

TEST_F(MainDialog, StartsWithComOneAt9600AnEmptyPathTheBarHiddenAndTheLinkSetUp) {
  Run([](CVexmoraDlg& dlg) {
    EXPECT_EQ(Text(dlg, IDC_PORT), "COM 1");
    EXPECT_EQ(Text(dlg, IDC_BAUD), "9600");
    EXPECT_EQ(dlg.m_ctlPort.GetCount(), 9);
    EXPECT_EQ(dlg.m_ctlBaud.GetCount(), 4);
    EXPECT_EQ(dlg.GetDlgItemInt(IDC_BAUD), 9600u);
    EXPECT_EQ(dlg.m_nPort, 0);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), "");
    EXPECT_FALSE(dlg.m_ctlProgress.IsWindowVisible());
    EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_CODE_PATH));

    EXPECT_EQ(CWnd::FromHandle(dlg.m_ctlLink.GetSafeHwnd()), &dlg.m_ctlLink);
    EXPECT_EQ(Text(dlg, IDC_LINK), VEXMORA_WEB_ADDRESS);
    EXPECT_EQ(dlg.m_ctlLink.m_strAddress, VEXMORA_WEB_ADDRESS);
    EXPECT_EQ(dlg.m_ctlLink.m_crNormal, 0xFF0000u);
    EXPECT_EQ(dlg.m_ctlLink.m_crHover, 0xFF0000u);
    EXPECT_EQ(dlg.m_ctlLink.m_crVisited, 0xFF0000u);
    EXPECT_TRUE(dlg.m_ctlLink.GetStyle() & SS_NOTIFY);

    CMenu* pMenu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(pMenu, nullptr);
    const auto& items = pMenu->GetItems();
    ASSERT_GE(items.size(), 5u);
    EXPECT_TRUE(items[items.size() - 5].nFlags & MF_SEPARATOR);
    EXPECT_EQ(items[items.size() - 4].nID, 64u);
    EXPECT_EQ(items[items.size() - 4].strText, "&Production...");
    EXPECT_EQ(items[items.size() - 3].nID, 48u);
    EXPECT_EQ(items[items.size() - 3].strText, "Load from &Display...");
    EXPECT_EQ(items[items.size() - 2].nID, 32u);
    EXPECT_EQ(items[items.size() - 2].strText, "EDID &Summary...");
    EXPECT_EQ(items.back().nID, 16u);
    EXPECT_EQ(items.back().strText, "&About Vexmora...");
    EXPECT_NE(dlg.GetIcon(TRUE), nullptr);
    EXPECT_EQ(dlg.GetIcon(TRUE), dlg.GetIcon(FALSE));
    CString title;
    dlg.GetWindowText(title);
    EXPECT_EQ(title, "Vexmora");
  });
}

TEST_F(MainDialog, EnterAndEscapeDoNothingAndTheCloseBoxCloses) {
  const INT_PTR r = Run(
      [](CVexmoraDlg& dlg) {
        for (int id : {IDC_CODE_PATH, IDC_PORT}) {
          afxdrive::Focus(dlg, id);
          afxdrive::Press(afxdrive::Key::Enter);
          ASSERT_NE(dlg.m_hWnd, nullptr);
          EXPECT_TRUE(dlg.IsWindowVisible());
          afxdrive::Press(afxdrive::Key::Escape);
          EXPECT_TRUE(dlg.IsWindowVisible());
        }
        afxdrive::Close(dlg);
      },
      false);
  EXPECT_EQ(r, IDCANCEL);
}

TEST_F(MainDialog, LoadShowsThePathAndFillsTheImageOrChangesNothing) {
  const std::string raw = ReadAll(SamplePath("acer-h6517st-badck.bin"));
  ASSERT_EQ(raw.size(), 256u);
  const fs::path good = dir / "good.edd", shortFile = dir / "short.edd";
  WriteAll(good, EddOf(raw));
  WriteAll(shortFile, EddOf(raw).substr(0, 100));
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerFile(IDOK, CString(good.string()));
    afxdrive::Click(dlg, IDC_LOAD_FILE);
    ASSERT_EQ(script.m_fileDialogs.size(), 1u);
    EXPECT_TRUE(script.m_fileDialogs[0].bOpenFileDialog);
    EXPECT_EQ(script.m_fileDialogs[0].strFilter,
              "All EDID files (*.edd *.bin *.raw *.hex *.txt)|*.edd;*.bin;*.raw;*.hex;*.txt|"
              "EDID Files (*.edd)|*.edd|All Files (*.*)|*.*|");
    EXPECT_EQ(script.m_fileDialogs[0].strDefExt, "edd");
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), good.string().c_str());
    EXPECT_TRUE(g_edidData.IsValid());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_edidData.GetStore().data()), 256), raw);

    // A name that does not exist: nothing happens, nothing is said.
    script.AnswerFile(IDOK, CString((dir / "missing.edd").string()));
    afxdrive::Click(dlg, IDC_LOAD_FILE);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), good.string().c_str());
    EXPECT_TRUE(g_edidData.IsValid());

    // A file cut short is refused with a word; path and image stay.
    script.AnswerBox(IDOK);
    script.AnswerFile(IDOK, CString(shortFile.string()));
    afxdrive::Click(dlg, IDC_LOAD_FILE);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), good.string().c_str());
    EXPECT_TRUE(g_edidData.IsValid());
    EXPECT_EQ(script.m_boxes.size(), 1u);

    // A cancelled chooser changes nothing.
    script.AnswerFile(IDCANCEL);
    afxdrive::Click(dlg, IDC_LOAD_FILE);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), good.string().c_str());
    EXPECT_EQ(script.m_boxes.size(), 1u);
  });
}

// Load File tells a file by its content: .edd as always, a raw EDID or its
// hexadecimal text imported, other text through the .edd reader. What it
// cannot take is refused with a word, and the image and its path stay.
TEST_F(MainDialog, LoadFileImportsRawEdidsByTheirContent) {
  const std::string one = ReadAll(SamplePath("dell-u2412m.bin"));
  const std::string two = ReadAll(SamplePath("acer-h6517st-badck.bin"));
  ASSERT_EQ(one.size(), 128u);
  ASSERT_EQ(two.size(), 256u);
  std::string hex;  // upper case, uneven spacing, line breaks
  for (std::size_t i = 0; i < two.size(); ++i) {
    char pair[8];
    std::snprintf(pair, sizeof pair, i % 5 == 4 ? "%02X\n" : "%02X  ", static_cast<unsigned char>(two[i]));
    hex += pair;
  }
  std::string seven;
  for (int n = 0; n < 7; ++n) seven += two.substr(0, 128);
#ifndef _WIN32
  const fs::path fifo = dir / "fifo.edd";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
  fs::create_directories(dir / "folder.edd");

  struct Case {
    const char* name;  // in the test folder, or an absolute path
    std::string content;
    bool valid;
    int blocks;                     // the image's block count after the load
    std::string image;              // its first bytes; empty: not looked at
    bool overridesCleared;          // the .edd header's length overrides are gone
    const char* refusal = nullptr;  // what the box says; the image stays
  };
  const Case cases[] = {
      {"two.edd", EddOf(two), true, 2, two, true},
      {"one.bin", one, true, 1, one + std::string(128, '\xFF'), true},
      {"two.raw", two, true, 2, two, true},
      {"two.txt", hex, true, 2, two, true},
      // Text that is no EDID goes to the .edd reader, which cannot read it.
      {"garbage.txt", "hello, this is not an EDID\n", true, 3, "", false, "no EDID in it"},
      {"seven.bin", seven, true, 3, "", false, "7 blocks, more than the image holds (4)"},
      {"cut.bin", two.substr(0, 200), true, 3, "", false,
       "200 bytes is not a whole number of 128-byte blocks"},
      {"zeros.bin", std::string(640, '\0'), true, 3, "", false, "no EDID in it"},
      {"huge.txt", std::string((1 << 20) + 1, ' '), true, 3, "", false, "longer than 1048576 bytes"},
      {"folder.edd", "", true, 3, "", false, "folder.edd: is a directory"},
#ifndef _WIN32  // files that are neither plain files nor folders, Linux's own
      {"/dev/zero", "", true, 3, "", false, "/dev/zero: not a plain file"},
      // No writer: opening it would wait for ever.
      {"fifo.edd", "", true, 3, "", false, "fifo.edd: not a plain file"},
#endif
  };
  Run([&](CVexmoraDlg& dlg) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // What an earlier .edd left behind: three blocks, both overrides.
      g_edidData.SetExtensionCount(2);
      g_edidData.m_byHeader[1] = 0x03;
      g_edidData.m_bVideoLenOverride = g_edidData.m_bAudioLenOverride = 1;
      g_edidData.m_nVideoLen = 5;
      g_edidData.m_bValid = 1;
      for (int i = 0; i < 128; ++i) g_edidData.SetByte(i, 0xA5);
      const fs::path file = c.name[0] == '/' ? fs::path(c.name) : dir / c.name;
      if (!c.content.empty()) WriteAll(file, c.content);
      const std::string pathBefore(Text(dlg, IDC_CODE_PATH));
      // The image set up here is a change of the window's: the load asks first.
      ASSERT_TRUE(dlg.IsImageChanged());
      script.AnswerBox(IDYES);
      const std::size_t boxes = script.m_boxes.size() + 1;
      if (c.refusal) script.AnswerBox(IDOK);
      script.AnswerFile(IDOK, CString(file.string()));
      afxdrive::Click(dlg, IDC_LOAD_FILE);
      EXPECT_EQ(g_edidData.IsValid(), c.valid);
      EXPECT_EQ(g_edidData.m_byBlockCount, c.blocks);
      if (c.refusal) {
        EXPECT_EQ(std::string(Text(dlg, IDC_CODE_PATH)), pathBefore);
        ASSERT_EQ(script.m_boxes.size(), boxes + 1);
        EXPECT_NE(script.m_boxes.back().text.str().find(c.refusal), std::string::npos)
            << script.m_boxes.back().text.str();
        EXPECT_EQ(g_edidData.GetByte(0), 0xA5);
        EXPECT_EQ(g_edidData.m_bVideoLenOverride, 1);
        continue;
      }
      EXPECT_EQ(Text(dlg, IDC_CODE_PATH), file.string().c_str());
      EXPECT_EQ(script.m_boxes.size(), boxes);
      if (!c.image.empty()) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_edidData.GetStore().data()), c.image.size()),
                  c.image);
      }
      if (c.overridesCleared) {
        EXPECT_EQ(g_edidData.m_bVideoLenOverride, 0);
        EXPECT_EQ(g_edidData.m_bAudioLenOverride, 0);
        EXPECT_EQ(g_edidData.m_nVideoLen, 0);
        EXPECT_EQ(g_edidData.m_byHeader[1], 0);
      }
    }

    // An imported image saves as the .edd of its blocks.
    script.AnswerBox(IDYES);  // the last refused load kept the set-up image
    script.AnswerFile(IDOK, CString((dir / "one.bin").string()));
    afxdrive::Click(dlg, IDC_LOAD_FILE);
    script.AnswerFile(IDOK, CString((dir / "one").string()));
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    // The chooser starts beside the file loaded, under its name as an .edd.
    EXPECT_EQ(script.m_fileDialogs.back().strFileName, CString((dir / "one.edd").string()));
    EXPECT_EQ(script.m_fileDialogs.back().strFilter,
              "EDID Files (*.edd)|*.edd|Raw EDID (*.bin)|*.bin|All Files (*.*)|*.*|");
    EXPECT_EQ(ReadAll(dir / "one.edd"), EddOf(one));
    // A .bin name gets the raw blocks, without the padding behind one block.
    script.AnswerFile(IDOK, CString((dir / "copy.BIN").string()));
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    EXPECT_EQ(script.m_fileDialogs.back().strFileName, CString((dir / "one.edd").string()));
    EXPECT_EQ(ReadAll(dir / "copy.BIN"), one);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), CString((dir / "copy.BIN").string()));
    EXPECT_FALSE(dlg.IsImageChanged());
  });
}

TEST_F(MainDialog, SaveWritesTheEmptyImageAndReplacesAnExistingFileWithoutAsking) {
  const fs::path target = dir / "out.edd", other = dir / "old.edd";
  WriteAll(other, "something else entirely");
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerFile(IDOK, CString((dir / "out").string()));  // the default extension is added
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    ASSERT_EQ(script.m_fileDialogs.size(), 1u);
    EXPECT_FALSE(script.m_fileDialogs[0].bOpenFileDialog);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), target.string().c_str());
    EXPECT_EQ(ReadAll(target), std::string(16, '\0') + "\r\n");
    EXPECT_TRUE(g_edidData.IsValid());

    script.AnswerFile(IDOK, CString(other.string()));
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    EXPECT_EQ(ReadAll(other), std::string(16, '\0') + "\r\n");
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), other.string().c_str());

    script.AnswerFile(IDCANCEL);
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), other.string().c_str());
    EXPECT_TRUE(script.m_boxes.empty());
  });
}

TEST_F(MainDialog, EverySystemCommandFrom16To31OpensTheAboutBox) {
  Run([&](CVexmoraDlg& dlg) {
    for (UINT nID : {15u, 16u, 17u, 24u, 31u, 32u}) {
      CString seen;
      TitleOfNextModal(dlg, seen);
      dlg.SendMessage(WM_SYSCOMMAND, nID, 0);
      afxdrive::Settle();
      if ((nID & 0xFFF0) == 16)
        EXPECT_EQ(seen, "About Vexmora") << nID;
      else  // 32 opens the summary window, which takes the keyboard on Windows
        EXPECT_NE(seen, "About Vexmora") << nID;
      ASSERT_NE(dlg.m_hWnd, nullptr);
    }
  });
}

// The window manager owns the real system menu: the entry is in the
// window's context menu and still arrives as system command 16.
TEST_F(MainDialog, TheAboutEntryOfTheContextMenuOpensTheAboutBox) {
  Run([&](CVexmoraDlg& dlg) {
    CString seen;
    std::vector<std::string> entries, texts;
    // The box comes up from inside the menu's own loop: wait for it.
    std::function<void(int)> onAbout = [&](int nTurns) {
      afxdrive::Later([&, nTurns] {
        CWnd* w = afxdrive::Active();
        if (!w || w == &dlg) {
          if (nTurns > 0) onAbout(nTurns - 1);
          return;
        }
        EXPECT_TRUE(afxdrive::Shown(*w));
        w->GetWindowText(seen);
        texts = afxdrive::Labels(*w);
        afxdrive::Press(afxdrive::Key::Enter);
      });
    };
    onAbout(100);
    EXPECT_TRUE(afxdrive::ChooseSystemMenu(dlg, "&About Vexmora...", &entries)) << Joined(entries);
    afxdrive::Settle();
    EXPECT_EQ(seen, "About Vexmora");
    // The project's one version and the source's year, not numbers of its own.
    EXPECT_TRUE(Has(texts, "Vexmora Version " VEXMORA_VERSION)) << Joined(texts);
    EXPECT_TRUE(Has(texts, "Copyright (C) " VEXMORA_YEAR " the Vexmora developers")) << Joined(texts);
    EXPECT_TRUE(Has(entries, "&Close")) << Joined(entries);
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(dlg.IsWindowVisible());
  });
}

TEST(MinimisedIcon, IsCentredWithHalvesTruncatedTowardZero) {
  struct Case {
    int w, h;
    CPoint expected;
  };
  for (const Case& c :
       {Case{36, 36, {2, 2}}, Case{37, 37, {3, 3}}, Case{32, 40, {0, 4}}, Case{30, 29, {0, -1}}}) {
    EXPECT_EQ(CVexmoraDlg::IconPosition(CRect(0, 0, c.w, c.h), 32, 32), c.expected) << c.w << "x" << c.h;
  }
}

// ---------------------------------------------------------------- link label
namespace {
COLORREF ColourNow(CHyperLinker& link, HBRUSH* phbr = nullptr, CDC* pdc = nullptr) {
  CDC dc;
  CDC& d = pdc ? *pdc : dc;
  const auto hbr = reinterpret_cast<HBRUSH>(
      link.SendMessage(WM_REFLECT_BASE + WM_CTLCOLOR, reinterpret_cast<WPARAM>(&d), CTLCOLOR_STATIC));
  if (phbr) *phbr = hbr;
  return d.GetTextColor();
}
}  // namespace

TEST_F(MainDialog, LinkIsBlueAndUnderlinedInEveryStateWithTheProgramsColours) {
  Run([&](CVexmoraDlg& dlg) {
    CHyperLinker& link = dlg.m_ctlLink;
    CDC dc;
    HBRUSH hbr = nullptr;
    EXPECT_EQ(ColourNow(link, &hbr, &dc), RGB(0, 0, 255));
    EXPECT_EQ(hbr, GetStockObject(NULL_BRUSH));
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    ASSERT_EQ(dc.GetCurrentFont(), &link.m_font);
    LOGFONT lf;
    ASSERT_EQ(link.m_font.GetLogFont(&lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfUnderline, 1);

    // Painted for real: blue pixels on the dialog's background.
    int cx = 0;
    int blue = 0;
    for (const COLORREF c : afxdrive::Pixels(link, &cx))
      if ((c >> 16 & 0xFF) > 200 && (c & 0xFF) < 60 && (c >> 8 & 0xFF) < 60) ++blue;
    EXPECT_GT(blue, 50);

    script.AnswerShell(42);
    afxdrive::MouseClick(link, CPoint(5, 5));
    EXPECT_EQ(ColourNow(link), RGB(0, 0, 255));
  });
}

TEST_F(MainDialog, LinkColoursFollowHoverAndVisitedAndTheFontIsMadeOnce) {
  Run([&](CVexmoraDlg& dlg) {
    CHyperLinker& link = dlg.m_ctlLink;
    link.SetLink("https://example.org/", RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), TRUE);
    afxdrive::WindowEvents paints(link);
    link.Invalidate();
    link.UpdateWindow();
    const HGDIOBJ hFont = link.m_font.GetSafeHandle();
    ASSERT_NE(hFont, nullptr);

    EXPECT_EQ(ColourNow(link), RGB(1, 0, 0));
    afxdrive::MouseMove(link, CPoint(5, 5));
    EXPECT_TRUE(link.m_bHover);
    EXPECT_TRUE(g_bHyperLinkCapture);
    EXPECT_EQ(CWnd::GetCapture(), &link);
    EXPECT_EQ(ColourNow(link), RGB(3, 0, 0));
    // The hand cursor, whatever the hover state.
    CPoint hotSpot(-1, -1);
    EXPECT_EQ(afxdrive::CursorSize(link, &hotSpot), CSize(32, 32));
    EXPECT_EQ(hotSpot, CPoint(0, 0));
    afxdrive::Settle();

    paints.m_nPaints = 0;
    afxdrive::MouseMove(link, CPoint(9, 6));
    afxdrive::MouseMove(link, CPoint(12, 7));
    afxdrive::Settle();
    EXPECT_EQ(paints.m_nPaints, 0);  // moving within: no repaint

    afxdrive::MouseMove(link, CPoint(-20, 5));
    afxdrive::Settle();
    EXPECT_FALSE(link.m_bHover);
    EXPECT_FALSE(g_bHyperLinkCapture);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(paints.m_nPaints, 1);  // leaving: once
    EXPECT_EQ(ColourNow(link), RGB(1, 0, 0));

    // A failed opening says so once and still marks the link visited.
    script.AnswerShell(2);
    script.AnswerBox(IDOK);
    afxdrive::MouseMove(link, CPoint(5, 5));
    afxdrive::MouseClick(link, CPoint(5, 5));
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].text, "提供的超級鏈接或者製定的檔案無法執行");
    EXPECT_EQ(script.m_boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(script.m_opened, std::vector<CString>{"https://example.org/"});
    EXPECT_TRUE(link.m_bVisited);
    EXPECT_EQ(ColourNow(link), RGB(2, 0, 0));  // visited beats hover

    // A new font on the control changes nothing: the link keeps the one it made.
    CFont big;
    LOGFONT lf{};
    lf.lfHeight = -30;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "DejaVu Serif");
    big.CreateFontIndirect(&lf);
    link.SetFont(&big);
    link.Invalidate();
    link.UpdateWindow();
    EXPECT_EQ(link.m_font.GetSafeHandle(), hFont);
    LOGFONT now;
    link.m_font.GetLogFont(&now);
    EXPECT_NE(now.lfHeight, -30);
    EXPECT_EQ(now.lfUnderline, 1);
    afxdrive::MouseMove(link, CPoint(-20, 5));
  });
}

TEST_F(MainDialog, AStaticThatIsNoPlainTextIsLeftToTheDefaultPainting) {
  Run([&](CVexmoraDlg& dlg) {
    CHyperLinker& link = dlg.m_ctlLink;
    link.SetWindowLong(GWL_STYLE, static_cast<LONG>((link.GetStyle() & ~0xFFu) | SS_ICON));
    auto hbr = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    ColourNow(link, &hbr);
    EXPECT_EQ(hbr, nullptr);
  });
}

#ifndef _WIN32  // the failed write comes from a file-size cap (setrlimit)
// A save that fails while writing leaves the old file whole, reports the
// error in a stop box, and the window carries on.
TEST_F(MainDialog, AFailedSaveKeepsTheOldFileAndTheWindowStaysOpen) {
  const std::string raw = ReadAll(SamplePath("acer-h6517st-badck.bin"));
  const fs::path target = dir / "keep.edd";
  const std::string old = EddOf(raw);
  WriteAll(target, old);
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerFile(IDOK, CString(target.string()));
    afxdrive::Click(dlg, IDC_LOAD_FILE);
    ASSERT_TRUE(g_edidData.IsValid());

    // Files may grow to 100 bytes only: writing the 594-byte image fails.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    script.AnswerFile(IDOK, CString(target.string()));
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].type, MB_ICONSTOP | MB_OK);
    EXPECT_EQ(script.m_boxes[0].caption, AfxGetAppName());
    EXPECT_NE(script.m_boxes[0].text.str().find("keep.edd"), std::string::npos)
        << script.m_boxes[0].text.str();
    EXPECT_EQ(ReadAll(target), old);
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(dlg.IsWindowVisible());

    script.AnswerFile(IDOK, CString(target.string()));
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    EXPECT_EQ(ReadAll(target), old);  // now it goes through, with the same image
  });
}
#endif
