// The main window and the editor driven as a user drives them, written
// against the layer alone so that the same cases run on every back end: on
// Linux against a box on a pseudo-terminal, on Windows (under Wine) against
// the box its script puts on COM 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "DeviceCommands.h"
#include "DialogEDIDCode.h"
#include "EdidSummaryWnd.h"
#include "TabFunPage1.h"
#include "TabFunPage2.h"
#include "Vexmora.h"
#include "VexmoraDlg.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "gui_support.h"
#include "io/ImageFile.h"
#include "resource.h"
#include "test_store.h"
#ifndef _WIN32
#include "VexmoraSim.h"
#endif

namespace fs = std::filesystem;
using DC = CDeviceCommands;
using Bytes = std::vector<BYTE>;

namespace {

// Reads the whole file unformatted, so bytes that look like white space are kept. A file that does
// not open gives an empty vector, which is why the caller asserts the size first.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Image(size_t n) { return StoreBytes(g_edidData, n); }

// Destroys the global image and builds it again in the same storage. Its address stays the same,
// so code that refers to g_edidData sees the state its constructor leaves.
void ResetImage() {
  g_edidData.~CEdidData();
  new (&g_edidData) CEdidData();
}

// A two-block monitor EDID with a wrong checksum in its extension: it goes
// to the box only when the user says so, and then unmended.
constexpr const char* kSample = "dell-u2414h-badck.bin";
// The adjacent literals join into one string that WriteSample compares exactly, so it must change
// with the program's wording or with the sample. Blocks count from 0: block 1 is bytes 128 to 255.
constexpr const char* kWrongChecksumQuestion =
    "In the image, block 1 has checksum 0x37, should be 0x69: a display refuses such a block (Fix Checksums "
    "in "
    "the summary window mends it).\n\nWrite the image as it is?";

// Each test gets a fresh image, a folder of its own and a script that answers the message boxes
// and file choosers, which would otherwise wait for a user. Off Windows it also gets a simulated
// box. The image and the serial port are globals, so SetUp and TearDown put them back between
// tests.
class Gui : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetImage();
#ifndef _WIN32
    std::string error;
    // First in line on a busy machine, so closing the port loses none of its bytes.
    box.SetUrgent(true);
    // A fatal failure in SetUp makes gtest skip the test body, so no case runs without its box.
    ASSERT_TRUE(box.Start(&error)) << error;
    // Points COM 1 at the simulator's terminal, replacing a value left by the test before. It has
    // to be set before a test makes the program open the port.
    setenv("VEXMORA_COM1", box.TerminalPath().c_str(), 1);
    // COM 2 to 9 get paths that do not exist, so a test cannot reach a device of the build machine
    // and a scan can find a box on COM 1 alone.
    for (int n = 2; n <= 9; ++n)
      setenv(("VEXMORA_COM" + std::to_string(n)).c_str(),
             ("/nonexistent/vexmora-com" + std::to_string(n)).c_str(), 1);
#endif
  }
  // Runs even after a failed test and before the fixture's members are destroyed, so the port is
  // closed while the simulated box still exists.
  void TearDown() override { g_serialPort.Close(); }
  void Run(const std::function<void(CVexmoraDlg&)>& steps) { RunMainWindow(steps); }

  // The answer is queued before the click, because the chooser opens and takes it while the click
  // is being handled. Each call also adds an entry to script.m_fileDialogs, which a test that
  // counts choosers must allow for.
  void Load(CVexmoraDlg& dlg, const CString& path) {
    script.AnswerFile(IDOK, path);
    afxdrive::Click(dlg, IDC_LOAD_FILE);
  }

  static CString Text(const CWnd& dlg, int nID) {
    CString s;
    dlg.GetDlgItemText(nID, s);
    return s;
  }

  // Write EDID of the sample, saying Yes to the question its checksum raises.
  void WriteSample(CVexmoraDlg& dlg) {
    // The answers are used in order: Yes to the checksum question, then OK to the message that the
    // write has finished.
    script.AnswerBox(IDYES);
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_WRITE_EDID);
    // A failed ASSERT leaves only this helper; the calling test goes on. It also guards the
    // indexing of m_boxes below.
    ASSERT_EQ(script.m_boxes.size(), 2u);
    EXPECT_EQ(script.m_boxes[0].text, kWrongChecksumQuestion);
    EXPECT_EQ(script.m_boxes[0].caption, DC::kCaptionWarning);
    // MB_DEFBUTTON2 makes No the default, so pressing Enter does not send the wrong checksum to
    // the box.
    EXPECT_EQ(script.m_boxes[0].type, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2);
    // With the question taken off the log, the finishing message is the one entry ExpectOnlyBox
    // requires.
    script.m_boxes.erase(script.m_boxes.begin());
    ExpectOnlyBox(DC::kWriteFinished, DC::kCaptionTransmission, MB_OK);
  }

  // Checks that exactly one box was shown since the log was last cleared, then clears it so the
  // next check starts from zero. When the count is wrong it returns early and the log stays as it
  // is.
  void ExpectOnlyBox(const char* text, const char* caption, UINT type) {
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].text, text);
    EXPECT_EQ(script.m_boxes[0].caption, caption);
    EXPECT_EQ(script.m_boxes[0].type, type);
    script.m_boxes.clear();
  }

  TestFolder dir;
  CAfxTestScript script;
#ifndef _WIN32
  VexmoraSim box;
#endif
};

TEST_F(Gui, WriteThenReadCarriesTheLoadedImageThroughTheBoxByteForByte) {
  const Bytes sample = ReadBytes(PathOf(SamplePath(kSample)));
  ASSERT_EQ(sample.size(), 256u);
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath(kSample));
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), SamplePath(kSample));
    ASSERT_EQ(Image(256), sample);

    WriteSample(dlg);
    EXPECT_FALSE(dlg.m_ctlProgress.IsWindowVisible());

    // Wiped here, the image is a change the read would replace: asked, Yes.
    g_edidData.SetStore(edid::Bytes(edid::Image::kStoreSize, 0));
    script.AnswerBox(IDYES);
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_READ_EDID);
    ASSERT_EQ(script.m_boxes.size(), 2u);
    EXPECT_EQ(script.m_boxes[0].type, MB_YESNO | MB_ICONWARNING);
    script.m_boxes.erase(script.m_boxes.begin());
    ExpectOnlyBox(DC::kReadFinished, DC::kCaptionTransmission, MB_OK);
    EXPECT_EQ(Image(256), sample);
    EXPECT_TRUE(g_edidData.IsValid());
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), DC::kFromDevice);
    EXPECT_FALSE(g_serialPort.IsOpen());
  });
}

// Write EDID and Verify reads the box back and compares, as write --verify
// does; the image and its path stay as they were.
TEST_F(Gui, WriteAndVerifyReadsTheBoxBackAndSaysItHoldsTheImage) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath("dell-u2412m.bin"));
    // 512 bytes reach well past the sample's single 128-byte block, so a verify that wrote its
    // reading into the rest of the buffer would show up too.
    const Bytes loaded = Image(512);
    // One answer for the message that the write has finished and one for the verify result.
    script.AnswerBox(IDOK);
    script.AnswerBox(IDOK);
    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_DEVICE_WRITE_VERIFY));
    ASSERT_EQ(script.m_boxes.size(), 2u);
    EXPECT_EQ(script.m_boxes[0].text, DC::kWriteFinished);
    EXPECT_EQ(script.m_boxes[1].text, "Verified: the Vexmora holds the image written (128 bytes).");
    EXPECT_EQ(script.m_boxes[1].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(Image(512), loaded);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), SamplePath("dell-u2412m.bin"));
    EXPECT_FALSE(g_serialPort.IsOpen());

    // Read back into the window, the one block is followed by its padding;
    // the write sends the block alone and the comparison weighs it alone.
    script.m_boxes.clear();
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_READ_EDID);
    ASSERT_EQ(g_edidData.m_byBlockCount, 2);
    // Drops the read's own message, so the count of two below covers the write and its verify
    // alone.
    script.m_boxes.clear();
    script.AnswerBox(IDOK);
    script.AnswerBox(IDOK);
    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_DEVICE_WRITE_VERIFY));
    ASSERT_EQ(script.m_boxes.size(), 2u);
    // Still 128 bytes although the block count is now 2: the padding block is left out of the
    // comparison.
    EXPECT_EQ(script.m_boxes[1].text, "Verified: the Vexmora holds the image written (128 bytes).");
  });
}

// The summary's Compare with Box reads the box as Read EDID does and lists
// how its image differs, leaving the window's image and path alone; with no
// box on the port the read says why and the comparison stays as it was.
TEST_F(Gui, CompareWithBoxListsHowTheBoxsImageDiffersAndKeepsTheImage) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath(kSample));
    WriteSample(dlg);
    g_edidData.SetByte(10, g_edidData.GetByte(10) ^ 0x01);  // product code, low byte
    const Bytes edited = Image(512);

    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, ID_VIEW_SUMMARY));
    CEdidSummaryWnd& w = *dlg.m_pSummary;
    CListCtrl& list = *static_cast<CListCtrl*>(w.Holder(IDC_DIFFERENCE_LIST).GetDlgItem(IDC_DIFFERENCE_LIST));
    afxdrive::Click(w, IDC_COMPARE_BOX);
    EXPECT_TRUE(script.m_boxes.empty());
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "0x00a");
    char before[3];
    std::snprintf(before, sizeof before, "%02x", edited[10] ^ 0x01);
    EXPECT_EQ(list.GetItemText(0, 4), before);
    EXPECT_EQ(Text(w.Holder(IDC_COMPARE_STATUS), IDC_COMPARE_STATUS), "Vexmora on COM 1: 1 byte(s) differ");
    EXPECT_EQ(Image(512), edited);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), SamplePath(kSample));
    EXPECT_FALSE(dlg.m_ctlProgress.IsWindowVisible());
    EXPECT_FALSE(g_serialPort.IsOpen());

    afxdrive::Choose(dlg, IDC_PORT, 1);  // COM 2 leads nowhere
    script.AnswerBox(IDOK);
    afxdrive::Click(w, IDC_COMPARE_BOX);
    ASSERT_EQ(script.m_boxes.size(), 1u);
    EXPECT_EQ(script.m_boxes[0].type, MB_ICONSTOP | MB_OK);
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(Text(w.Holder(IDC_COMPARE_STATUS), IDC_COMPARE_STATUS), "Vexmora on COM 1: 1 byte(s) differ");
    EXPECT_EQ(Image(512), edited);
  });
}

// From the Device menu as from its button; the port found is named. The
// list marks the numbers with no device behind them when it opens.
TEST_F(Gui, AutoScanFindsTheBoxOnComOneAndSelectsIt) {
  Run([&](CVexmoraDlg& dlg) {
    afxdrive::Choose(dlg, IDC_PORT, 2);
    afxdrive::Choose(dlg, IDC_BAUD, 3);
    ASSERT_EQ(Text(dlg, IDC_PORT), "COM 3");
#ifndef _WIN32  // COM 2 to 9 lead nowhere here
    afxdrive::DropDown(dlg, IDC_PORT);
    ASSERT_EQ(dlg.m_ctlPort.GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
      CString item;
      dlg.m_ctlPort.GetLBText(i, item);
      EXPECT_EQ(item,
                i == 0 ? CString("COM 1") : "COM " + CString(std::to_string(i + 1).c_str()) + " (missing)");
    }
    EXPECT_EQ(dlg.m_ctlPort.GetCurSel(), 2);
#endif
    script.AnswerBox(IDOK);
    ASSERT_TRUE(afxdrive::ChooseMenu(dlg, IDC_AUTO_SCAN));
    ExpectOnlyBox((std::string(DC::kScanFound) + "\nThe Vexmora answers on COM 1.").c_str(), DC::kCaptionScan,
                  MB_OK);
    EXPECT_EQ(dlg.m_nPort, 0);
    EXPECT_EQ(Text(dlg, IDC_PORT), "COM 1");
    EXPECT_EQ(Text(dlg, IDC_BAUD), "9600");
  });
}

TEST_F(Gui, ReadWithoutABoxOnThePortSaysNotReadyAndKeepsTheImage) {
  Run([&](CVexmoraDlg& dlg) {
    afxdrive::Choose(dlg, IDC_PORT, 1);  // COM 2 leads nowhere
    g_edidData.SetStore(edid::Bytes(edid::Image::kStoreSize, 0x5A));
    script.AnswerBox(IDYES);  // the bytes set here are a change the read would replace
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_READ_EDID);
    ASSERT_EQ(script.m_boxes.size(), 2u);
    script.m_boxes.erase(script.m_boxes.begin());
    // The system's own text about the port, which differs by system.
    EXPECT_FALSE(script.m_boxes[0].text.IsEmpty());
    EXPECT_EQ(script.m_boxes[0].caption, AfxGetAppName());
    EXPECT_EQ(script.m_boxes[0].type, MB_ICONSTOP | MB_OK);
    EXPECT_EQ(Image(256), Bytes(256, 0x5A));
    EXPECT_FALSE(g_serialPort.IsOpen());
  });
}

TEST_F(Gui, SaveWritesAnEddThatLoadsBackToTheSameImage) {
  const fs::path saved = dir / "saved.edd";
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath(kSample));
    const Bytes loaded = Image(256);
    // A name typed without extension gets .edd.
    script.AnswerFile(IDOK, Utf8(dir / "saved"));
    afxdrive::Click(dlg, IDC_SAVE_FILE);
    ASSERT_EQ(script.m_fileDialogs.size(), 2u);
    EXPECT_FALSE(script.m_fileDialogs[1].bOpenFileDialog);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), Utf8(saved));
    ASSERT_TRUE(fs::exists(saved));

    ResetImage();
    script.AnswerBox(IDYES);  // the emptied image is a change the load replaces
    Load(dlg, Utf8(saved));
    EXPECT_EQ(Image(256), loaded);
    EXPECT_TRUE(g_edidData.IsValid());
    // A chooser cancelled changes nothing.
    script.AnswerFile(IDCANCEL);
    afxdrive::Click(dlg, IDC_LOAD_FILE);
    EXPECT_EQ(Text(dlg, IDC_CODE_PATH), Utf8(saved));
  });
  EXPECT_EQ(script.m_boxes.size(), 1u);
}

// The editor: a byte typed on the base block page goes into the image on
// OK; Enter in a page field stays in the page; the other tab shows the
// extension; Escape leaves the image alone.
TEST_F(Gui, EditorRoundTripStoresTypedBytesOnOkAndNothingOnEscape) {
  Run([&](CVexmoraDlg& dlg) {
    Load(dlg, SamplePath(kSample));
    const Bytes before = Image(256);
    bool bEdited = false;
    // The steps are queued before the click on Analyze, because that click does not return until
    // the editor closes. bEdited proves they ran; otherwise an editor that did not open would skip
    // its checks unnoticed.
    afxdrive::Later([&] {
      bEdited = true;
      ASSERT_TRUE(afxdrive::Shown(g_dlgEdidCode));
      CEdidBlock0Page& page = *g_pEdidBlock0Page;
      CString text;
      // The byte fields have consecutive control IDs, so IDC_BYTE0 + 16 is the field for offset 16
      // of the block.
      page.GetDlgItemText(IDC_BYTE0 + 16, text);
      char expected[3];
      std::snprintf(expected, sizeof expected, "%02X", before[16]);
      EXPECT_EQ(text, expected);

      afxdrive::Type(page, IDC_BYTE0 + 16, "ab7");  // two characters at most, in capitals
      page.GetDlgItemText(IDC_BYTE0 + 16, text);
      EXPECT_EQ(text, "AB");
      afxdrive::Press(afxdrive::Key::Enter);
      ASSERT_TRUE(g_dlgEdidCode.IsWindowVisible()) << "Enter in a page field closed the editor";
      afxdrive::Press(afxdrive::Key::Tab);
      CWnd* pFocus = CWnd::GetFocus();
      EXPECT_EQ(pFocus ? pFocus->GetDlgCtrlID() : 0, IDC_BYTE0 + 17) << "Tab left the page";

      afxdrive::ClickTab(g_dlgEdidCode.m_tabBlocks, 1);
      EXPECT_TRUE(g_pEdidBlock1Page->IsWindowVisible());
      EXPECT_FALSE(g_pEdidBlock0Page->IsWindowVisible());
      // The first field of the extension page shows byte 128 of the image, the first byte after
      // the base block.
      g_pEdidBlock1Page->GetDlgItemText(IDC_CEA_FIELD0, text);
      std::snprintf(expected, sizeof expected, "%02X", before[128]);
      EXPECT_EQ(text, expected);
      afxdrive::ClickTab(g_dlgEdidCode.m_tabBlocks, 0);
      EXPECT_TRUE(g_pEdidBlock0Page->IsWindowVisible());

      afxdrive::Click(g_dlgEdidCode, IDC_EDID_OK);
    });
    afxdrive::Click(dlg, IDC_ANALYZE);
    EXPECT_TRUE(bEdited);
    // Only byte 16 may differ. The base block's checksum, byte 127, is expected unchanged, so the
    // editor stores what was typed and does not mend the sum.
    Bytes after = before;
    after[16] = 0xAB;
    EXPECT_EQ(Image(256), after);

    bool bEscaped = false;
    afxdrive::Later([&] {
      bEscaped = true;
      ASSERT_TRUE(afxdrive::Shown(g_dlgEdidCode));
      CString text;
      // The second opening shows AB, so the page is filled from the stored image again.
      g_pEdidBlock0Page->GetDlgItemText(IDC_BYTE0 + 16, text);
      EXPECT_EQ(text, "AB");
      afxdrive::Type(*g_pEdidBlock0Page, IDC_BYTE0 + 16, "01");
      // Moves the focus out of the page to the editor's own button, so Escape is pressed from the
      // editor and not from a byte field.
      afxdrive::Focus(g_dlgEdidCode, IDC_EDID_OK);
      afxdrive::Press(afxdrive::Key::Escape);
      // Closes an editor that ignored Escape, because the modal loop would otherwise go on and the
      // test would hang instead of failing.
      if (g_dlgEdidCode.IsWindowVisible()) {
        ADD_FAILURE() << "Escape did not close the editor";
        g_dlgEdidCode.EndDialog(IDCANCEL);
      }
    });
    afxdrive::Click(dlg, IDC_ANALYZE);
    EXPECT_TRUE(bEscaped);
    EXPECT_EQ(Image(256), after);
  });
  EXPECT_TRUE(script.m_boxes.empty());
}

// ---------------------------------------------------------------- lists and trees
constexpr int kListID = 3001, kTreeID = 3002;
// A small dialog that exists only for the list and tree test. Its button carries IDCANCEL, so a
// click on it ends DoModal with that value.
const AfxDlgItem kStructureItems[] = {
    {AfxCtl::ListView, kListID, "", 7, 7, 200, 80,
     LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::TreeView, kTreeID, "", 7, 95, 200, 80,
     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDCANCEL, "Close", 150, 180, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
const AfxDlgTemplate kStructure = {9001,
                                   "Structure",
                                   0,
                                   0,
                                   214,
                                   200,
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                   0,
                                   "MS Sans Serif",
                                   8,
                                   kStructureItems};

class CStructureDlg : public CDialog {
 public:
  CStructureDlg() : CDialog(&kStructure) {}
  CListCtrl m_list;
  CTreeCtrl m_tree;

 protected:
  // Ties the two members to their controls when the dialog is set up, so they can be used only
  // while it is open. The test therefore does its work in steps run inside the modal loop.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, kListID, m_list);
    DDX_Control(pDX, kTreeID, m_tree);
  }
};

TEST_F(Gui, AListKeepsRowsInColumnsAndATreeItsItemsInOrder) {
  CStructureDlg dlg;
  bool bRan = false;
  afxdrive::Later([&] {
    bRan = true;
    ASSERT_TRUE(afxdrive::Shown(dlg));
    CListCtrl& list = dlg.m_list;
    EXPECT_EQ(list.InsertColumn(0, "Field"), 0);
    EXPECT_EQ(list.InsertColumn(1, "Value", LVCFMT_RIGHT, 60), 1);
    EXPECT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.InsertItem(0, "Serial"), 0);
    // Inserting at 0 pushes Serial down to row 1, which the later checks rely on. The ü shows that
    // text outside ASCII comes back unchanged.
    EXPECT_EQ(list.InsertItem(0, "Hersteller ü"), 0);  // before the first row
    EXPECT_EQ(list.InsertItem(99, "Made"), 2);         // past the end: appended
    EXPECT_TRUE(list.SetItemText(0, 1, "VXM"));
    EXPECT_TRUE(list.SetItemText(1, 1, "0x1234"));
    // Only columns 0 and 1 and rows 0 to 2 exist here, so both of these calls are refused and add
    // nothing.
    EXPECT_FALSE(list.SetItemText(0, 2, "no such column"));
    EXPECT_FALSE(list.SetItemText(3, 0, "no such row"));
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "Hersteller ü");
    EXPECT_EQ(list.GetItemText(0, 1), "VXM");
    EXPECT_EQ(list.GetItemText(1, 0), "Serial");
    EXPECT_EQ(list.GetItemText(1, 1), "0x1234");
    EXPECT_EQ(list.GetItemText(2, 1), "");
    // Long enough to show that a cell's text is not cut to a short fixed length on the way in or
    // out.
    const std::string longText(600, 'x');
    EXPECT_TRUE(list.SetItemText(2, 1, longText.c_str()));
    EXPECT_EQ(list.GetItemText(2, 1), longText.c_str());
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemText(0, 0), "Serial");
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    // Deleting the rows leaves the columns in place.
    EXPECT_EQ(list.GetColumnCount(), 2);

    CTreeCtrl& tree = dlg.m_tree;
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    const HTREEITEM block = tree.InsertItem("Block 0");
    const HTREEITEM header = tree.InsertItem("Header", block);
    // With no position given, an item goes after its siblings, so Descriptors follows Header until
    // Timings is put between them.
    const HTREEITEM last = tree.InsertItem("Descriptors", block);
    tree.InsertItem("Timings", block, header);      // after Header
    tree.InsertItem("Checksum", block, TVI_FIRST);  // first
    tree.InsertItem("Block 1");
    EXPECT_TRUE(tree.Expand(block, TVE_EXPAND));
    // Block 0, its four children and Block 1 make six: the count covers the whole tree and not
    // just the top level.
    EXPECT_EQ(tree.GetCount(), 6u);
    std::vector<std::string> children;
    for (HTREEITEM h = tree.GetChildItem(block); h; h = tree.GetNextSiblingItem(h))
      children.push_back(tree.GetItemText(h).str());
    EXPECT_EQ(children, (std::vector<std::string>{"Checksum", "Header", "Timings", "Descriptors"}));
    // Descriptors is still the last child, though Timings and Checksum were inserted after it.
    EXPECT_EQ(tree.GetNextSiblingItem(last), nullptr);
    EXPECT_EQ(tree.GetChildItem(header), nullptr);
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(tree.GetRootItem())), "Block 1");
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    // Ends the modal loop; without this click DoModal below would not return.
    afxdrive::Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(bRan);
}

}  // namespace
