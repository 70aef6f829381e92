// The main window on a real widget tree: start-up, keys, file commands,
// the About entry, the minimised icon, error reports and the link label.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "EdidData.h"
#include "HyperLinker.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxtest.h"
#include "afxwin_p.h"
#include "resource.h"
#include "test_data.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_widgets.h"
#include "version.h"

namespace fs = std::filesystem;

namespace {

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
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(QTest::qWaitForWindowActive(W(&dlg)));
      body(dlg);
      if (bClose && dlg.m_hWnd && W(&dlg)->isVisible()) dlg.EndDialog(-2);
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
    EXPECT_EQ(W(&dlg)->windowTitle(), "Vexmora");
  });
}

TEST_F(MainDialog, EnterAndEscapeDoNothingAndTheCloseBoxCloses) {
  const INT_PTR r = Run(
      [](CVexmoraDlg& dlg) {
        for (int id : {IDC_CODE_PATH, IDC_PORT}) {
          dlg.GetDlgItem(id)->SetFocus();
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
          ASSERT_NE(dlg.m_hWnd, nullptr);
          EXPECT_TRUE(W(&dlg)->isVisible());
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
          EXPECT_TRUE(W(&dlg)->isVisible());
        }
        W(&dlg)->close();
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
    QTest::mouseClick(W(dlg, IDC_LOAD_FILE), Qt::LeftButton);
    ASSERT_EQ(script.m_fileDialogs.size(), 1u);
    EXPECT_TRUE(script.m_fileDialogs[0].bOpenFileDialog);
    EXPECT_EQ(script.m_fileDialogs[0].strFilter,
              "All EDID files (*.edd *.bin *.raw *.hex *.txt)|*.edd;*.bin;*.raw;*.hex;*.txt|"
              "EDID Files (*.edd)|*.edd|All Files (*.*)|*.*|");
    EXPECT_EQ(script.m_fileDialogs[0].strDefExt, "edd");
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), good.string().c_str());
    EXPECT_TRUE(g_edidData.IsValid());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_edidData.m_byData), 256), raw);

    // A name that does not exist: nothing happens, nothing is said.
    script.AnswerFile(IDOK, CString((dir / "missing.edd").string()));
    QTest::mouseClick(W(dlg, IDC_LOAD_FILE), Qt::LeftButton);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), good.string().c_str());
    EXPECT_TRUE(g_edidData.IsValid());

    // A file cut short is refused with a word; path and image stay.
    script.AnswerBox(IDOK);
    script.AnswerFile(IDOK, CString(shortFile.string()));
    QTest::mouseClick(W(dlg, IDC_LOAD_FILE), Qt::LeftButton);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), good.string().c_str());
    EXPECT_TRUE(g_edidData.IsValid());
    EXPECT_EQ(script.m_boxes.size(), 1u);

    // A cancelled chooser changes nothing.
    script.AnswerFile(IDCANCEL);
    QTest::mouseClick(W(dlg, IDC_LOAD_FILE), Qt::LeftButton);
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
  const fs::path fifo = dir / "fifo.edd";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
      {"/dev/zero", "", true, 3, "", false, "/dev/zero: not a plain file"},
      // No writer: opening it would wait for ever.
      {"fifo.edd", "", true, 3, "", false, "fifo.edd: not a plain file"},
      {"folder.edd", "", true, 3, "", false, "folder.edd: is a directory"},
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
      std::fill_n(g_edidData.m_byData, 128, 0xA5);
      const fs::path file = c.name[0] == '/' ? fs::path(c.name) : dir / c.name;
      if (!c.content.empty()) WriteAll(file, c.content);
      const std::string pathBefore(Text(dlg, IDC_CODE_PATH));
      const std::size_t boxes = script.m_boxes.size();
      if (c.refusal) script.AnswerBox(IDOK);
      script.AnswerFile(IDOK, CString(file.string()));
      QTest::mouseClick(W(dlg, IDC_LOAD_FILE), Qt::LeftButton);
      EXPECT_EQ(g_edidData.IsValid(), c.valid);
      EXPECT_EQ(g_edidData.m_byBlockCount, c.blocks);
      if (c.refusal) {
        EXPECT_EQ(std::string(Text(dlg, IDC_CODE_PATH)), pathBefore);
        ASSERT_EQ(script.m_boxes.size(), boxes + 1);
        EXPECT_NE(script.m_boxes.back().text.str().find(c.refusal), std::string::npos)
            << script.m_boxes.back().text.str();
        EXPECT_EQ(g_edidData.m_byData[0], 0xA5);
        EXPECT_EQ(g_edidData.m_bVideoLenOverride, 1);
        continue;
      }
      EXPECT_EQ(Text(dlg, IDC_CODE_PATH), file.string().c_str());
      EXPECT_EQ(script.m_boxes.size(), boxes);
      if (!c.image.empty()) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_edidData.m_byData), c.image.size()), c.image);
      }
      if (c.overridesCleared) {
        EXPECT_EQ(g_edidData.m_bVideoLenOverride, 0);
        EXPECT_EQ(g_edidData.m_bAudioLenOverride, 0);
        EXPECT_EQ(g_edidData.m_nVideoLen, 0);
        EXPECT_EQ(g_edidData.m_byHeader[1], 0);
      }
    }

    // An imported image saves as the .edd of its blocks.
    script.AnswerFile(IDOK, CString((dir / "one.bin").string()));
    QTest::mouseClick(W(dlg, IDC_LOAD_FILE), Qt::LeftButton);
    script.AnswerFile(IDOK, CString((dir / "one").string()));
    QTest::mouseClick(W(dlg, IDC_SAVE_FILE), Qt::LeftButton);
    EXPECT_EQ(script.m_fileDialogs.back().strFilter, "EDID Files (*.edd)|*.edd|All Files (*.*)|*.*|");
    EXPECT_EQ(ReadAll(dir / "one.edd"), EddOf(one));
  });
}

TEST_F(MainDialog, SaveWritesTheEmptyImageAndReplacesAnExistingFileWithoutAsking) {
  const fs::path target = dir / "out.edd", other = dir / "old.edd";
  WriteAll(other, "something else entirely");
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerFile(IDOK, CString((dir / "out").string()));  // the default extension is added
    QTest::mouseClick(W(dlg, IDC_SAVE_FILE), Qt::LeftButton);
    ASSERT_EQ(script.m_fileDialogs.size(), 1u);
    EXPECT_FALSE(script.m_fileDialogs[0].bOpenFileDialog);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), target.string().c_str());
    EXPECT_EQ(ReadAll(target), std::string(16, '\0') + "\r\n");
    EXPECT_TRUE(g_edidData.IsValid());

    script.AnswerFile(IDOK, CString(other.string()));
    QTest::mouseClick(W(dlg, IDC_SAVE_FILE), Qt::LeftButton);
    EXPECT_EQ(ReadAll(other), std::string(16, '\0') + "\r\n");
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), other.string().c_str());

    script.AnswerFile(IDCANCEL);
    QTest::mouseClick(W(dlg, IDC_SAVE_FILE), Qt::LeftButton);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), other.string().c_str());
    EXPECT_TRUE(script.m_boxes.empty());
  });
}

// A save that fails while writing leaves the old file whole, reports the
// error in a stop box, and the window carries on.
TEST_F(MainDialog, AFailedSaveKeepsTheOldFileAndTheWindowStaysOpen) {
  const std::string raw = ReadAll(SamplePath("acer-h6517st-badck.bin"));
  const fs::path target = dir / "keep.edd";
  const std::string old = EddOf(raw);
  WriteAll(target, old);
  Run([&](CVexmoraDlg& dlg) {
    script.AnswerFile(IDOK, CString(target.string()));
    QTest::mouseClick(W(dlg, IDC_LOAD_FILE), Qt::LeftButton);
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
    QTest::mouseClick(W(dlg, IDC_SAVE_FILE), Qt::LeftButton);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].type, MB_ICONSTOP | MB_OK);
    EXPECT_EQ(script.m_boxes[0].caption, AfxGetAppName());
    EXPECT_NE(script.m_boxes[0].text.str().find("keep.edd"), std::string::npos)
        << script.m_boxes[0].text.str();
    EXPECT_EQ(ReadAll(target), old);
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(W(&dlg)->isVisible());

    script.AnswerFile(IDOK, CString(target.string()));
    QTest::mouseClick(W(dlg, IDC_SAVE_FILE), Qt::LeftButton);
    EXPECT_EQ(ReadAll(target), old);  // now it goes through, with the same image
  });
}

TEST_F(MainDialog, EverySystemCommandFrom16To31OpensTheAboutBox) {
  Run([&](CVexmoraDlg& dlg) {
    for (UINT nID : {15u, 16u, 17u, 24u, 31u, 32u}) {
      QString seen;
      QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w != W(&dlg)) {
          seen = w->windowTitle();
          QTest::keyClick(w, Qt::Key_Return);
        }
      });
      dlg.SendMessage(WM_SYSCOMMAND, nID, 0);
      QApplication::processEvents();
      EXPECT_EQ(seen, (nID & 0xFFF0) == 16 ? "About Vexmora" : "") << nID;
      ASSERT_NE(dlg.m_hWnd, nullptr);
    }
  });
}

// The window manager owns the real system menu: the entry is in the
// window's context menu and still arrives as system command 16.
TEST_F(MainDialog, TheAboutEntryOfTheContextMenuOpensTheAboutBox) {
  Run([&](CVexmoraDlg& dlg) {
    QString seen;
    QStringList entries, texts;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      QAction* about = nullptr;
      for (QAction* a : menu->actions()) {
        entries << a->text();
        if (a->text() == "&About Vexmora...") about = a;
      }
      ASSERT_NE(about, nullptr);
      QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        seen = w->windowTitle();
        for (const QLabel* label : w->findChildren<QLabel*>()) texts << label->text();
        QTest::keyClick(w, Qt::Key_Return);
      });
      about->trigger();
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), W(&dlg)->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(W(&dlg), &event);
    EXPECT_EQ(seen, "About Vexmora");
    // The project's one version and the source's year, not numbers of its own.
    EXPECT_TRUE(texts.contains("Vexmora Version " VEXMORA_VERSION)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Copyright (C) " VEXMORA_YEAR " the Vexmora developers"))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(entries.contains("&Close"));
    ASSERT_NE(dlg.m_hWnd, nullptr);
    EXPECT_TRUE(W(&dlg)->isVisible());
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
struct PaintCounter : QObject {
  int n = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++n;
    return false;
  }
};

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
    const QImage img = W(&link)->grab().toImage();
    int blue = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
      }
    EXPECT_GT(blue, 50);

    script.AnswerShell(42);
    QTest::mouseClick(W(&link), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(ColourNow(link), RGB(0, 0, 255));
  });
}

TEST_F(MainDialog, LinkColoursFollowHoverAndVisitedAndTheFontIsMadeOnce) {
  Run([&](CVexmoraDlg& dlg) {
    CHyperLinker& link = dlg.m_ctlLink;
    link.SetLink("https://example.org/", RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), TRUE);
    QWidget* w = W(&link);
    PaintCounter paints;
    w->installEventFilter(&paints);
    w->repaint();
    const HGDIOBJ hFont = link.m_font.GetSafeHandle();
    ASSERT_NE(hFont, nullptr);

    EXPECT_EQ(ColourNow(link), RGB(1, 0, 0));
    QTest::mouseMove(w, QPoint(5, 5));
    EXPECT_TRUE(link.m_bHover);
    EXPECT_TRUE(g_bHyperLinkCapture);
    EXPECT_EQ(CWnd::GetCapture(), &link);
    EXPECT_EQ(ColourNow(link), RGB(3, 0, 0));
    // The hand cursor, whatever the hover state.
    EXPECT_EQ(w->cursor().pixmap().size(), QSize(32, 32));
    EXPECT_EQ(w->cursor().hotSpot(), QPoint(0, 0));
    QApplication::processEvents();

    paints.n = 0;
    QTest::mouseMove(w, QPoint(9, 6));
    QTest::mouseMove(w, QPoint(12, 7));
    QApplication::processEvents();
    EXPECT_EQ(paints.n, 0);  // moving within: no repaint

    QTest::mouseMove(w, QPoint(-20, 5));
    QApplication::processEvents();
    EXPECT_FALSE(link.m_bHover);
    EXPECT_FALSE(g_bHyperLinkCapture);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(paints.n, 1);  // leaving: once
    EXPECT_EQ(ColourNow(link), RGB(1, 0, 0));

    // A failed opening says so once and still marks the link visited.
    script.AnswerShell(2);
    script.AnswerBox(IDOK);
    QTest::mouseMove(w, QPoint(5, 5));
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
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
    w->repaint();
    EXPECT_EQ(link.m_font.GetSafeHandle(), hFont);
    LOGFONT now;
    link.m_font.GetLogFont(&now);
    EXPECT_NE(now.lfHeight, -30);
    EXPECT_EQ(now.lfUnderline, 1);
    QTest::mouseMove(w, QPoint(-20, 5));
    w->removeEventFilter(&paints);
  });
}

TEST_F(MainDialog, AStaticThatIsNoPlainTextIsLeftToTheDefaultPainting) {
  Run([&](CVexmoraDlg& dlg) {
    CHyperLinker& link = dlg.m_ctlLink;
    link.SetWindowLong(GWL_STYLE, static_cast<LONG>((link.GetStyle() & ~0xFFu) | SS_ICON));
    HBRUSH hbr = GetStockObject(NULL_BRUSH);
    ColourNow(link, &hbr);
    EXPECT_EQ(hbr, nullptr);
  });
}
