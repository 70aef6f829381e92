// The "EDID Summary" window beside the main window: what it says of an
// image, Fix Checksums, Compare with File, and when it refreshes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <new>

#include "DialogEDIDCode.h"
#include "EdidBase.h"
#include "EdidCea.h"
#include "EdidCheck.h"
#include "EdidData.h"
#include "EdidFields.h"
#include "EdidSummaryWnd.h"
#include "SummaryPlacement.h"
#include "TabFunPage1.h"
#include "Timings.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxtest.h"
#include "afxwin_p.h"
#include "edid_decode.h"
#include "resource.h"
#include "test_data.h"
#include "test_files.h"
#include "test_widgets.h"

namespace fs = std::filesystem;

namespace {

std::string Sample(const char* name) { return ReadAll(SamplePath(name)); }

class SummaryWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_edidData.~CEdidData();
    new (&g_edidData) CEdidData();
    dir = fs::temp_directory_path() / ("vexmora-summary-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  void Run(std::function<void(CVexmoraDlg&)> body) {
    CVexmoraDlg dlg;
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(QTest::qWaitForWindowActive(W(&dlg)));
      body(dlg);
      if (dlg.m_hWnd) dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
  }
  // Loads a file through Load File.
  void Load(CVexmoraDlg& dlg, const std::string& name, const std::string& content) {
    WriteAll(dir / name, content);
    script.AnswerFile(IDOK, CString((dir / name).string()));
    QTest::mouseClick(W(dlg, IDC_LOAD_FILE), Qt::LeftButton);
  }
  // The context menu's entry.
  static QWidget* Open(CVexmoraDlg& dlg) {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_EDIDSUMMARY, 0);
    return dlg.m_pSummary ? dlg.m_pSummary->Widget() : nullptr;
  }
  template <class T>
  static T* Part(QWidget* w, const char* name) {
    T* part = w->findChild<T*>(name);
    EXPECT_NE(part, nullptr) << name;
    return part;
  }
  static QString Field(QWidget* w, const char* name) { return Part<QLineEdit>(w, name)->text(); }
  static QStringList Verdicts(QWidget* w) {
    QStringList verdicts;
    QTreeWidget* blocks = Part<QTreeWidget>(w, "blocks");
    for (int i = 0; i < blocks->topLevelItemCount(); ++i) verdicts << blocks->topLevelItem(i)->text(1);
    return verdicts;
  }
  static QStringList Faults(QWidget* w) {
    QStringList faults;
    QListWidget* list = Part<QListWidget>(w, "findings");
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith("FAULT")) faults << list->item(i)->text();
    return faults;
  }
  static void Click(QWidget* w, const char* button) {
    QTest::mouseClick(Part<QPushButton>(w, button), Qt::LeftButton);
  }

  fs::path dir;
  CAfxTestScript script;
};

}  // namespace

// The window is modeless: the main window goes on taking commands while it
// is up, and every Load File shows in it.
TEST_F(SummaryWindow, OpensBesideTheMainWindowAndFollowsEachLoad) {
  Run([&](CVexmoraDlg& dlg) {
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "EDID Summary");
    // Nothing loaded yet is said as such, not as a fault, and nothing can be applied.
    EXPECT_TRUE(Part<QLabel>(w, "status")->text().startsWith("No EDID loaded yet"));
    EXPECT_EQ(Faults(w), QStringList{});
    EXPECT_EQ(Part<QTreeWidget>(w, "blocks")->topLevelItemCount(), 0);
    EXPECT_FALSE(Part<QPushButton>(w, "apply")->isEnabled());
    EXPECT_FALSE(Part<QPushButton>(w, "fixChecksums")->isEnabled());

    Load(dlg, "u2414h.bin", Sample("dell-u2414h-badck.bin"));
    EXPECT_TRUE(Part<QPushButton>(w, "apply")->isEnabled());
    EXPECT_EQ(Field(w, "manufacturer"), "DEL");
    EXPECT_EQ(Field(w, "monitorName"), "DELL U2414H");
    Load(dlg, "u2412m.edd", EddOf(Sample("dell-u2412m.bin")));
    EXPECT_EQ(Field(w, "monitorName"), "DELL U2412M");
    EXPECT_EQ(Field(w, "extensions"), "0, 0 present");

    // Asked for again, the same window comes back.
    w->close();
    EXPECT_EQ(Open(dlg), w);
    EXPECT_TRUE(w->isVisible());
  });
}

// Frames on a 1024x768 screen whose bottom 28 pixels are a panel: the window
// lies beside the owner whenever the screen has room for both, moving the
// owner when it must, and always wholly on the screen.
TEST(SummaryPlacement, BesideTheOwnerAndOnTheScreen) {
  using summary::Rect;
  const Rect laptop{0, 0, 1024, 740};
  const summary::Size preferred{640, 760}, minimum{420, 400};
  struct Case {
    const char* name;
    Rect owner, screen;
    Rect window, ownerAfter;
  };
  const Case cases[] = {
      {"room on the right", {0, 0, 370, 480}, laptop, {370, 0, 640, 740}, {0, 0, 370, 480}},
      {"room on the left", {650, 100, 370, 480}, laptop, {10, 0, 640, 740}, {650, 100, 370, 480}},
      {"the wider gap holds the minimum", {460, 50, 370, 480}, laptop, {0, 0, 460, 740}, {460, 50, 370, 480}},
      {"centred: the owner moves aside",
       {327, 144, 370, 480},
       laptop,
       {384, 0, 640, 740},
       {14, 144, 370, 480}},
      {"owner partly above and left of the screen",
       {-100, -40, 370, 480},
       laptop,
       {270, 0, 640, 740},
       {-100, -40, 370, 480}},
      {"owner on another screen to the left",
       {-1500, 200, 370, 480},
       laptop,
       {0, 0, 640, 740},
       {-1500, 200, 370, 480}},
      {"a large screen keeps the preferred size",
       {100, 100, 370, 480},
       {0, 0, 1920, 1050},
       {470, 100, 640, 760},
       {100, 100, 370, 480}},
      {"too small for both: overlap at the right edge",
       {0, 0, 370, 480},
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       {0, 0, 370, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const summary::Placement p = summary::PlaceBeside(c.owner, c.screen, preferred, minimum);
    EXPECT_EQ(p.window, c.window) << p.window.x << "," << p.window.y << " " << p.window.width << "x"
                                  << p.window.height;
    EXPECT_EQ(p.owner, c.ownerAfter) << p.owner.x << "," << p.owner.y;
    EXPECT_TRUE(c.screen.Contains(p.window));
  }
}

// On the laptop screen the tests run on, the real window opens beside the
// main window, wholly on the screen, and on none of its pages does a field,
// label or button lie over another or get less height than it needs.
TEST_F(SummaryWindow, FitsALaptopScreenWithNoFieldOverAnother) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "c9.bin", Sample("lg-oled-c9-hdmi.bin"));
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QWidget* main = W(&dlg)->window();
    const QRect screen = main->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 768));
    EXPECT_TRUE(screen.contains(w->frameGeometry()));
    EXPECT_TRUE(screen.contains(main->frameGeometry()));
    EXPECT_FALSE(w->frameGeometry().intersects(main->frameGeometry()));
    EXPECT_GE(w->width(), w->minimumWidth());

    const auto inside = [&](QWidget* c) {
      for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractItemView*>(p) || qobject_cast<QTabBar*>(p))
          return true;
      return false;
    };
    // What scrolls is compared with what scrolls with it; the scroll area
    // itself with the rest of the window.
    const auto scroller = [&](QWidget* c) -> QWidget* {
      for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget())
        if (qobject_cast<QScrollArea*>(p)) return p;
      return w;
    };
    QTabWidget* tabs = Part<QTabWidget>(w, "tabs");
    for (int t = 0; t < tabs->count(); ++t) {
      tabs->setCurrentIndex(t);
      QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      SCOPED_TRACE(tabs->tabText(t).toStdString());
      std::vector<QWidget*> shown;
      for (QWidget* c : w->findChildren<QWidget*>()) {
        const bool field = qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
                           qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c) ||
                           qobject_cast<QAbstractItemView*>(c) || qobject_cast<QScrollArea*>(c);
        if (field && c->isVisibleTo(w) && !inside(c)) shown.push_back(c);
      }
      EXPECT_GT(shown.size(), 3u);
      const auto where = [&](QWidget* c) { return QRect(c->mapTo(w, QPoint(0, 0)), c->size()); };
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const QRect a = where(shown[i]);
        EXPECT_GE(a.height(), shown[i]->minimumSizeHint().height()) << shown[i]->objectName().toStdString();
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          if (scroller(shown[i]) != scroller(shown[j])) continue;
          EXPECT_FALSE(a.intersects(where(shown[j])))
              << shown[i]->metaObject()->className() << " " << shown[i]->objectName().toStdString()
              << " over " << shown[j]->metaObject()->className() << " "
              << shown[j]->objectName().toStdString();
        }
      }
    }
  });
}

TEST_F(SummaryWindow, GivesEachBlocksChecksumVerdictAndTheFindingsInTheirTier) {
  std::string damaged = Sample("dell-u2412m.bin");
  damaged[1] = 0x00;  // header pattern broken, checksum with it
  struct Case {
    const char* name;
    std::string edd;
    QString made;
    QStringList verdicts;
    QStringList faults;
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
        "(not "
        "conformant)"}},
      {"damaged",
       EddOf(damaged),
       "",
       {"0xe2 WRONG, should be 0xe1"},
       {"FAULT block 0: header pattern is not 00 ff ff ff ff ff ff 00 (cannot be parsed)",
        "FAULT block 0: checksum 0xe2 wrong, should be 0xe1 (not conformant)"}},
  };
  Run([&](CVexmoraDlg& dlg) {
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Load(dlg, std::string(c.name) + ".edd", c.edd);
      EXPECT_EQ(Verdicts(w), c.verdicts);
      // Among the others the checks find in these monitors.
      const QStringList faults = Faults(w);
      for (const QString& fault : c.faults)
        EXPECT_TRUE(faults.contains(fault)) << fault.toStdString() << "\n in\n"
                                            << faults.join("\n").toStdString();
      if (!c.made.isEmpty()) {
        EXPECT_EQ(Field(w, "made"), c.made);
      }
    }
  });
}

// Byte 127 of each block present and nothing else: not the path, not the
// padding behind a one-block image.
TEST_F(SummaryWindow, FixChecksumsSetsByte127OfEachBlockPresentOnly) {
  std::string one = Sample("dell-u2412m.bin");
  one[127] = 0x00;
  struct Case {
    const char* name;
    std::string raw;
    std::string fixed;  // the whole 512-byte image after the fix
  };
  std::string acer = Sample("acer-h6517st-badck.bin");
  std::string acerFixed = acer;
  acerFixed[255] = 0x38;
  std::string oneFixed = one;
  oneFixed[127] = static_cast<char>(0xE2);
  const Case cases[] = {
      {"acer.edd", acer, acerFixed + std::string(256, '\0')},
      {"one.edd", one, oneFixed + std::string(128, '\xFF') + std::string(256, '\0')},
  };
  Run([&](CVexmoraDlg& dlg) {
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Load(dlg, c.name, EddOf(c.raw));
      const int blocks = g_edidData.m_byBlockCount;
      Click(w, "fixChecksums");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_edidData.m_byData), 512), c.fixed);
      EXPECT_EQ(g_edidData.m_byBlockCount, blocks);
      EXPECT_EQ(Text(dlg, IDC_CODE_PATH), (dir / c.name).string().c_str());
      EXPECT_TRUE(Faults(w).filter("checksum").isEmpty()) << Faults(w).join("\n").toStdString();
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
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    QTreeWidget* list = Part<QTreeWidget>(w, "differences");
    QLabel* status = Part<QLabel>(w, "compareStatus");

    script.AnswerFile(IDOK, CString((dir / "other.bin").string()));
    Click(w, "compareWithFile");
    ASSERT_TRUE(script.m_fileDialogs.back().bOpenFileDialog);
    EXPECT_NE(std::string(script.m_fileDialogs.back().strFilter).find("EDID Binaries (*.bin *.raw)"),
              std::string::npos);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QStringList row;
    for (int c = 0; c < list->columnCount(); ++c) row << list->topLevelItem(0)->text(c);
    EXPECT_EQ(row, (QStringList{"0x00a", "0", "10", "a4", "42", "product code"}));
    EXPECT_TRUE(status->text().endsWith("1 byte(s) differ")) << status->text().toStdString();

    // The list follows the image: fixing the checksums adds block 1's.
    Click(w, "fixChecksums");
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(5), "checksum");

    script.AnswerFile(IDOK, CString((dir / "same.bin").string()));
    Click(w, "compareWithFile");
    EXPECT_EQ(list->topLevelItemCount(), 1);  // the fixed checksum alone

    // A file the readers refuse: the reason in a box, the list as it was.
    script.AnswerBox(IDOK);
    script.AnswerFile(IDOK, CString((dir / "broken.bin").string()));
    Click(w, "compareWithFile");
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_NE(std::string(script.m_boxes[0].text).find("not a whole number of 128-byte blocks"),
              std::string::npos)
        << script.m_boxes[0].text;
    EXPECT_EQ(list->topLevelItemCount(), 1);

    script.AnswerFile(IDCANCEL);
    Click(w, "compareWithFile");
    EXPECT_EQ(list->topLevelItemCount(), 1);
  });
}

// The editor's OK changes the image: the window shows the new checksum
// verdict; Cancel changes nothing.
TEST_F(SummaryWindow, RefreshesAfterTheEditorsOk) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "u2412m.bin", Sample("dell-u2412m.bin"));
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Verdicts(w).value(0), "0xe2 ok");
    QTimer::singleShot(0, [&] {
      auto* field = static_cast<QLineEdit*>(g_pEdidBlock0Page->GetDlgItem(IDC_BYTE127)->m_hWnd->widget);
      field->selectAll();
      QTest::keyClicks(field, "00");
      QTest::mouseClick(g_dlgEdidCode.GetDlgItem(IDC_EDID_OK)->m_hWnd->widget, Qt::LeftButton);
    });
    QTest::mouseClick(W(dlg, IDC_ANALYZE), Qt::LeftButton);
    EXPECT_EQ(g_edidData.m_byData[127], 0x00);
    EXPECT_EQ(Verdicts(w).value(0), "0x00 WRONG, should be 0xe2");
  });
}

// Apply writes the fields that changed, the chosen mode and the audio and
// extension choices into the image with its checksums right; a change that
// cannot be made is shown in a box and the image stays as it was.
TEST_F(SummaryWindow, ApplyWritesTheEditedFieldsIntoTheImage) {
  const auto type = [](QWidget* w, const char* name, const char* text) {
    QLineEdit* field = Part<QLineEdit>(w, name);
    field->selectAll();
    QTest::keyClicks(field, text);
  };
  const auto image = [] { return std::string(reinterpret_cast<const char*>(g_edidData.m_byData), 512); };
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "u2414h.bin", Sample("dell-u2414h-badck.bin"));
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    const std::string loaded = image();

    type(w, "monitorName", "LABORATORY 007");
    script.AnswerBox(IDOK);
    Click(w, "apply");
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_NE(std::string(script.m_boxes[0].text).find("at most 13"), std::string::npos)
        << script.m_boxes[0].text;
    EXPECT_EQ(image(), loaded);

    type(w, "monitorName", "LAB 7");
    type(w, "made", "week 12 of 2021");
    type(w, "serialNumber", "0x1234");
    QTest::keyClicks(Part<QComboBox>(w, "preferredMode")->lineEdit(), "2560x1440@60");
    Part<QComboBox>(w, "preferredStandard")->setCurrentIndex(3);  // CVT RB
    ASSERT_TRUE(Part<QCheckBox>(w, "basicAudio")->isChecked());
    QTest::mouseClick(Part<QCheckBox>(w, "basicAudio"), Qt::LeftButton, {}, QPoint(4, 4));
    Click(w, "apply");
    EXPECT_EQ(script.m_boxes.size(), 1u);

    const edid::Bytes bytes(g_edidData.m_byData, g_edidData.m_byData + 256);
    const edid::BaseInfo base = edid::DecodeBase(bytes.data());
    EXPECT_EQ(base.monitorName, "LAB 7");
    EXPECT_EQ(base.week, 12);
    EXPECT_EQ(base.year, 2021);
    EXPECT_EQ(base.serialNumber, 0x1234u);
    EXPECT_EQ(base.manufacturer, "DEL");  // untouched fields stay as they were
    EXPECT_EQ(base.productCode, 0xA0A4u);
    EXPECT_EQ(edid::Describe(*edid::DecodeDescriptor(&bytes[54])), "2560x1440 @ 59.95 Hz (241.50 MHz)");
    EXPECT_EQ(bytes[128 + 3] & 0x40, 0);
    for (const edid::CeaDataBlock& db : edid::DecodeCea(&bytes[128]).dataBlocks) EXPECT_NE(db.tag, 1);
    EXPECT_EQ(Verdicts(w), (QStringList{QString::asprintf("0x%02x ok", bytes[127]),
                                        QString::asprintf("0x%02x ok", bytes[255])}));
    EXPECT_EQ(Field(w, "monitorName"), "LAB 7");
    EXPECT_TRUE(Field(w, "preferred").startsWith("2560x1440 @ 59.95 Hz"))
        << Field(w, "preferred").toStdString();
    EXPECT_EQ(Part<QComboBox>(w, "preferredMode")->currentText(), "");

    // Nothing changed, nothing written.
    const std::string applied = image();
    Click(w, "apply");
    EXPECT_EQ(image(), applied);

    Part<QCheckBox>(w, "dropExtensions")->setChecked(true);
    Click(w, "apply");
    EXPECT_EQ(g_edidData.m_byBlockCount, 1);
    EXPECT_EQ(image(), applied.substr(0, 126) + '\0' + char(applied[127] + 1) + std::string(128, '\xFF') +
                           std::string(256, '\0'));
    EXPECT_EQ(Field(w, "extensions"), "0, 0 present");
    EXPECT_FALSE(Part<QCheckBox>(w, "dropExtensions")->isEnabled());

    // Text far longer than anyone types is read, not crashed on; the product
    // code is taken in the form the field shows it.
    Part<QComboBox>(w, "preferredMode")->lineEdit()->setText(QString(30000, ' ') + "1920x1080@60");
    Part<QComboBox>(w, "preferredStandard")->setCurrentIndex(0);
    Part<QLineEdit>(w, "made")->setText(QString(30000, ' ') + "2020");
    Part<QLineEdit>(w, "productCode")->setText("0A0B (2571)");
    Click(w, "apply");
    EXPECT_EQ(script.m_boxes.size(), 1u);
    const edid::BaseInfo after = edid::DecodeBase(g_edidData.m_byData);
    EXPECT_EQ(after.year, 2020);
    EXPECT_EQ(after.productCode, 0x0A0Bu);
    EXPECT_EQ(edid::Describe(*edid::DecodeDescriptor(&g_edidData.m_byData[54])),
              "1920x1080 @ 60.00 Hz (148.50 MHz)");
    EXPECT_EQ(Field(w, "productCode"), "0A0B (2571)");
  });
}

// The lists: a timing removed and another made preferred, a VIC dropped, one
// marked native and one added, 5.1 audio, typed range limits and a new HDMI
// address, all in one Apply, as edid-decode reads the result. Refusals,
// whether the window's or the library's, leave the image as it was.
TEST_F(SummaryWindow, ApplyWritesTheListEdits) {
  const auto image = [] { return std::string(reinterpret_cast<const char*>(g_edidData.m_byData), 512); };
  const auto select = [](QTreeWidget* list, const QString& prefix) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0).startsWith(prefix)) {
        list->setCurrentItem(list->topLevelItem(i));
        return list->topLevelItem(i);
      }
    ADD_FAILURE() << "no row " << prefix.toStdString();
    return static_cast<QTreeWidgetItem*>(nullptr);
  };
  const auto decoded = [&] {
    WriteAll(dir / "applied.bin", image().substr(0, 128u * g_edidData.m_byBlockCount));
    return RunEdidDecode((dir / "applied.bin").string());
  };
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "vw246.bin", Sample("asus-vw246-hdmi.bin"));
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    const std::string loaded = image();
    QTreeWidget* timings = Part<QTreeWidget>(w, "timings");
    QTreeWidget* vics = Part<QTreeWidget>(w, "vics");
    ASSERT_EQ(timings->topLevelItemCount(), 6);
    EXPECT_TRUE(timings->topLevelItem(2)->text(1).startsWith("1366x768"))
        << timings->topLevelItem(2)->text(1).toStdString();

    // Made preferred, then removed: the window refuses, the list stays.
    select(timings, "2");
    Click(w, "makePreferred");
    script.AnswerBox(IDOK);
    Click(w, "removeTiming");
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(timings->topLevelItem(1)->text(2), "to become preferred");
    select(timings, "3");
    Click(w, "removeTiming");
    EXPECT_EQ(timings->topLevelItem(2)->text(2), "to remove");

    select(vics, "5")->setCheckState(0, Qt::Unchecked);
    select(vics, "4")->setCheckState(1, Qt::Checked);
    QComboBox* table = Part<QComboBox>(w, "vicTable");
    table->setCurrentIndex(table->findData(32));
    ASSERT_GE(table->currentIndex(), 0);
    Click(w, "addVic");
    Part<QComboBox>(w, "audioPreset")->setCurrentIndex(2);  // 5.1
    EXPECT_TRUE(Part<QCheckBox>(w, "speaker:LFE1")->isChecked());
    Part<QComboBox>(w, "rangeChoice")->setCurrentIndex(2);  // as typed
    QLineEdit* range = Part<QLineEdit>(w, "rangeLimits");
    range->selectAll();
    QTest::keyClicks(range, "50-76,30-83,170");
    QLineEdit* hdmi = Part<QLineEdit>(w, "hdmiAddress");
    EXPECT_EQ(hdmi->text(), "1.0.0.0");
    hdmi->selectAll();
    QTest::keyClicks(hdmi, "2.0.0.0");
    Click(w, "apply");
    ASSERT_EQ(script.m_boxes.size(), 1u) << script.m_boxes.back().text;

    const std::string text = decoded();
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
    EXPECT_EQ(text.find("Checksum: 0x") != std::string::npos && text.find("(should be") != std::string::npos,
              false)
        << text;
    // The window shows the image as it now is, nothing pending.
    EXPECT_EQ(timings->topLevelItemCount(), 5);
    EXPECT_EQ(timings->topLevelItem(0)->text(2), "preferred");
    EXPECT_EQ(hdmi->text(), "2.0.0.0");

    // Refused by the window (typed limits that do not parse) and by the
    // library (no room for one more detailed timing): the reason in a box,
    // the image as it was.
    const std::string applied = image();
    Part<QComboBox>(w, "rangeChoice")->setCurrentIndex(2);
    range->selectAll();
    QTest::keyClicks(range, "fifty");
    script.AnswerBox(IDOK);
    Click(w, "apply");
    ASSERT_EQ(script.m_boxes.size(), 2u);
    EXPECT_NE(std::string(script.m_boxes[1].text).find("Range limits"), std::string::npos)
        << script.m_boxes[1].text;
    EXPECT_EQ(image(), applied);

    Part<QComboBox>(w, "rangeChoice")->setCurrentIndex(0);
    for (const char* mode : {"2560x1440@60", "1600x900@60", "1280x1024@60", "800x600@60"}) {
      Part<QComboBox>(w, "timingMode")->setEditText(mode);
      Click(w, "addTiming");
    }
    script.AnswerBox(IDOK);
    Click(w, "apply");
    ASSERT_EQ(script.m_boxes.size(), 3u);
    EXPECT_NE(std::string(script.m_boxes[2].text).find("room"), std::string::npos) << script.m_boxes[2].text;
    EXPECT_EQ(image(), applied);
    EXPECT_NE(image(), loaded);
  });
}

// Before Apply, a typed mode shows the library's timing and the range limits
// it would cross: the image's, or the typed ones once they parse.
TEST_F(SummaryWindow, PreviewsATypedModeAgainstTheRangeLimits) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "vw246.bin", Sample("asus-vw246-hdmi.bin"));  // limits 56-76 Hz, 31-83 kHz, 170 MHz
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    QLabel* preview = Part<QLabel>(w, "timingPreview");
    EXPECT_TRUE(preview->isHidden());
    Part<QComboBox>(w, "timingMode")->setEditText("2560x1440@60,rb");
    const std::string crossed = preview->text().toStdString();
    EXPECT_FALSE(preview->isHidden());
    EXPECT_NE(crossed.find("2560x1440: pixel clock 241.500 MHz"), std::string::npos) << crossed;
    EXPECT_NE(crossed.find("pixel clock 241.500 MHz is above the maximum 170 MHz"), std::string::npos)
        << crossed;
    EXPECT_NE(crossed.find("horizontal rate 88.787 kHz is above the maximum 83 kHz"), std::string::npos)
        << crossed;

    Part<QComboBox>(w, "rangeChoice")->setCurrentIndex(2);  // as typed
    QLineEdit* range = Part<QLineEdit>(w, "rangeLimits");
    range->selectAll();
    QTest::keyClicks(range, "50-76,30-100,250");
    EXPECT_NE(preview->text().toStdString().find("range limits 50-76,30-100,250: within them"),
              std::string::npos)
        << preview->text().toStdString();

    // The new preferred mode on the fields page is previewed the same way;
    // a mode that cannot be computed says why.
    QLabel* preferred = Part<QLabel>(w, "preferredPreview");
    Part<QComboBox>(w, "preferredMode")->setEditText("1920x1080@60");
    EXPECT_NE(preferred->text().toStdString().find("1920x1080: pixel clock 148.500 MHz"), std::string::npos)
        << preferred->text().toStdString();
    Part<QComboBox>(w, "preferredMode")->setEditText("1920x@60");
    EXPECT_FALSE(preferred->text().isEmpty());
    EXPECT_EQ(preferred->text().toStdString().find("pixel clock"), std::string::npos)
        << preferred->text().toStdString();
  });
}

// The Decode page holds the whole decode, block by section by field with the
// field's bytes, and a fault sits under the field whose bytes it concerns.
TEST_F(SummaryWindow, DecodeShowsEveryFieldWithItsFaultsBesideIt) {
  std::string raw = Sample("asus-vw246-hdmi.bin");
  raw[255] = 0x00;  // block 1's checksum
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, "vw246.bin", raw);
    QWidget* w = Open(dlg);
    ASSERT_NE(w, nullptr);
    QTreeWidget* tree = Part<QTreeWidget>(w, "blocks");
    const edid::Bytes bytes(raw.begin(), raw.end());
    const std::vector<edid::DecodedBlock> decoded = edid::DecodeFields(bytes, edid::CheckEdid(bytes));
    ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(decoded.size()));
    int fields = 0;
    for (std::size_t b = 0; b < decoded.size(); ++b) {
      QTreeWidgetItem* block = tree->topLevelItem(static_cast<int>(b));
      EXPECT_EQ(block->text(0).toStdString(), decoded[b].title);
      for (std::size_t s = 0; s < decoded[b].sections.size(); ++s) {
        const edid::DecodedSection& section = decoded[b].sections[s];
        QTreeWidgetItem* sectionItem = block->child(static_cast<int>(s + decoded[b].findings.size()));
        ASSERT_NE(sectionItem, nullptr);
        EXPECT_EQ(sectionItem->text(0).toStdString(), section.title);
        ASSERT_EQ(sectionItem->childCount(), static_cast<int>(section.fields.size())) << section.title;
        for (std::size_t f = 0; f < section.fields.size(); ++f, ++fields) {
          QTreeWidgetItem* row = sectionItem->child(static_cast<int>(f));
          EXPECT_EQ(row->text(0).toStdString(), section.fields[f].name);
          EXPECT_EQ(row->text(1).toStdString(), section.fields[f].value);
        }
      }
    }
    EXPECT_GT(fields, 60);

    // Read as a user would: by name, with the bytes each field comes from.
    const auto find = [&](int block, const QString& name) -> QTreeWidgetItem* {
      QTreeWidgetItem* top = tree->topLevelItem(block);
      for (int s = 0; s < top->childCount(); ++s)
        for (int f = 0; f < top->child(s)->childCount(); ++f)
          if (top->child(s)->child(f)->text(0) == name) return top->child(s)->child(f);
      ADD_FAILURE() << "no field " << name.toStdString() << " in block " << block;
      return nullptr;
    };
    const struct {
      int block;
      const char* name;
      const char* value;
      const char* bytes;
    } rows[] = {
        {0, "Manufacturer", "ACI", "8-9"},
        {1, "VIC 16", "1920x1080 @ 60.000 Hz, 16:9, 148.500 MHz, native", "5"},
        {1, "Physical address", "1.0.0.0", "28-29"},
    };
    for (const auto& r : rows) {
      QTreeWidgetItem* row = find(r.block, r.name);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->text(1), r.value);
      EXPECT_EQ(row->text(2), r.bytes) << r.name;
    }
    QTreeWidgetItem* checksum = find(1, "Checksum");
    ASSERT_NE(checksum, nullptr);
    ASSERT_EQ(checksum->childCount(), 1);
    EXPECT_EQ(checksum->child(0)->text(0), "FAULT: checksum 0x00 wrong, should be 0x69 (not conformant)");
    EXPECT_EQ(checksum->foreground(1).color(), QColor(Qt::red));
  });
}
