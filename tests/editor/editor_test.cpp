// The "EDID Code" editor on a real widget tree: its showings, its tabs, the
// base block page's fields and what OK and Cancel leave in the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "DialogEDIDCode.h"
#include "TabFunPage1.h"
#include "TabFunPage2.h"
#include "Vexmora.h"
#include "afxdrive.h"
#include "afxtest.h"
#include "io/ImageFile.h"
#include "test_data.h"

namespace {
using Block = std::vector<BYTE>;

// A path that cannot be opened gives an empty block rather than an error, so callers assert the
// size before they use the bytes.
Block ReadSample(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Block(std::istreambuf_iterator<char>(in), {});
}

// The image as a complete read from the box leaves it: one block, valid.
void PutImage(const Block& bytes, int nBlocks) {
  g_edidData.SetStore(edid::Bytes(edid::Image::kStoreSize, 0xEE));
  g_edidData.SetStore(bytes);
  // The setter counts extensions, not blocks: nBlocks 1 passes 0 and nBlocks 2 passes 1.
  g_edidData.SetExtensionCount(nBlocks - 1);
  g_edidData.m_bValid = 1;
}

// Copies the range out, so a block taken before a showing still holds the old bytes afterwards.
// The range is not checked: nFirst + nCount must stay within the store.
Block Bytes(int nFirst, int nCount) {
  const edid::Bytes store = g_edidData.GetStore();
  return Block(store.data() + nFirst, store.data() + nFirst + nCount);
}

Block BaseBlock() { return Bytes(0, 128); }

// The factor 37 is odd, so the 128 computed bytes all differ before the two overrides and a field
// bound to the wrong offset shows up. Values wrap at 256: byte 7 is 7 * 37 + 11 = 270, stored as
// 0x0E. Bytes 0 and 15 both get 0xAB because its hex digits are letters, which lets a test tell
// the capitals of one field from the small letters of the other.
Block MakeBlock() {
  Block b(128);
  for (int i = 0; i < 128; ++i) b[static_cast<size_t>(i)] = static_cast<BYTE>(i * 37 + 11);
  b[0] = 0xAB;
  b[15] = 0xAB;
  return b;
}

CString Upper(BYTE by) {
  CString s;
  s.Format("%02X", by);
  return s;
}

CString TextOf(const CWnd* pWnd) {
  CString s;
  pWnd->GetWindowText(s);
  return s;
}

class EditorTest : public testing::Test {
 protected:
  // Each test starts with an invalid image filled with 0x55, so bytes stored as zero and bytes
  // left alone can be told apart.
  void SetUp() override {
    g_edidData.SetStore(edid::Bytes(edid::Image::kStoreSize, 0x55));
    g_edidData.m_bValid = 0;
    g_edidData.SetExtensionCount(-1);
    m_pDlg = std::make_unique<CEdidCodeDlg>(g_edidData);
  }

  // Shows the editor and runs the steps once it is up; the steps must end it.
  INT_PTR Show(const std::function<void()>& steps) {
    bool bRan = false;
    // Queued before DoModal, which does not return until the editor closes. The lambda refers to
    // locals of Show, which live until then.
    afxdrive::Later([&] {
      bRan = true;
      EXPECT_TRUE(afxdrive::Shown(*m_pDlg));
      steps();
      // A failed ASSERT inside the steps returns from their lambda only, possibly before the click
      // that closes the editor. Ending the dialog here lets DoModal return, so the test fails
      // instead of hanging.
      if (m_pDlg->m_hWnd && m_pDlg->IsWindowVisible()) {
        ADD_FAILURE() << "the editor is still open";
        m_pDlg->EndDialog(IDCANCEL);
      }
    });
    const INT_PTR nResult = m_pDlg->DoModal();
    // Catches a showing that ended without the steps having run, when none of their checks would
    // have been made.
    EXPECT_TRUE(bRan);
    return nResult;
  }

  // Relies on the 128 field IDs being consecutive from IDC_BYTE0. It goes through the global page
  // pointer, so use it only while the editor is up.
  static CWnd* Field(int nByte) { return g_pEdidBlock0Page->GetDlgItem(IDC_BYTE0 + nByte); }
  CWnd* Control(int nID) const { return m_pDlg->GetDlgItem(nID); }
  CTabCtrl& Tabs() const { return m_pDlg->m_tabBlocks; }
  static CRect Rect(const CWnd* pWnd) {
    CRect r;
    pWnd->GetWindowRect(&r);
    return r;
  }
  void ClickOK() const { afxdrive::Click(*m_pDlg, IDC_EDID_OK); }
  void ClickCancel() const { afxdrive::Click(*m_pDlg, IDC_EDID_CANCEL); }
  void ClickTab(int nTab) const { afxdrive::ClickTab(Tabs(), nTab); }
  static void Type(int nByte, const char* psz) { afxdrive::Type(*g_pEdidBlock0Page, IDC_BYTE0 + nByte, psz); }
  static void Press(int nByte, afxdrive::Key key) {
    afxdrive::Press(*g_pEdidBlock0Page, IDC_BYTE0 + nByte, key);
  }
  static std::vector<CString> Texts() {
    std::vector<CString> texts;
    for (int i = 0; i < 128; ++i) texts.push_back(TextOf(Field(i)));
    return texts;
  }

  // One object serves all showings of a test; the tests that call Show twice depend on this to see
  // what the editor carries over.
  std::unique_ptr<CEdidCodeDlg> m_pDlg;
};

TEST_F(EditorTest, BeforeAnyImageShowsEmptyFieldsAndOkStoresZeros) {
  const Block before = Bytes(0, 512);
  EXPECT_EQ(Show([&] {
              EXPECT_EQ(Texts(), std::vector<CString>(128));
              EXPECT_EQ(CWnd::GetFocus(), Control(IDC_EDID_OK));
              EXPECT_FALSE(Control(IDC_UNIT_NUMBER)->IsWindowVisible());
              ClickOK();
            }),
            IDOK);
  // An empty field stores 0x00, so the 0x55 fill of the base block is gone.
  EXPECT_EQ(BaseBlock(), Block(128, 0));
  EXPECT_EQ(g_edidData.m_byBlockCount, 2);
  EXPECT_EQ(g_edidData.m_byHeader[0], 2);
  // OK stores bytes but does not make an invalid image valid.
  EXPECT_FALSE(g_edidData.IsValid());
  // Beyond the two blocks nothing is touched.
  EXPECT_EQ(Bytes(256, 256), Block(before.begin() + 256, before.end()));
}

TEST_F(EditorTest, ValidImageShowsEveryByteAndOkKeepsIt) {
  const Block block = MakeBlock();
  PutImage(block, 1);
  Show([&] {
    for (int i = 0; i < 128; ++i) {
      // Byte 15 is the one field shown in small letters; byte 0 holds the same 0xAB and must read
      // "AB".
      const CString expected = i == 15 ? CString("ab") : Upper(block[static_cast<size_t>(i)]);
      EXPECT_EQ(TextOf(Field(i)), expected) << "byte " << i;
    }
    ClickOK();
  });
  // Nothing edited, nothing changed: the one block stays one.
  EXPECT_EQ(BaseBlock(), block);
  EXPECT_EQ(g_edidData.m_byBlockCount, 1);
  EXPECT_TRUE(g_edidData.IsValid());
}

TEST_F(EditorTest, TypedTextsStoreByTheCodecRules) {
  struct Case {
    int nByte;
    const char* pszTyped;
    const char* pszShown;
    BYTE byStored;
  };
  // A single digit is the low nibble ("A" gives 0x0A), and a character that is no hex digit counts
  // as zero while staying visible ("G1" gives 0x01). Typing stops at two characters, so "123"
  // leaves "12" and stores 0x12. Letters typed turn into capitals, except in byte 15, which keeps
  // "Ab" as typed.
  const Case cases[] = {
      {0, "", "", 0x00},      {1, "A", "A", 0x0A},     {2, "G1", "G1", 0x01},   {3, "ab", "AB", 0xAB},
      {15, "Ab", "Ab", 0xAB}, {20, "123", "12", 0x12}, {127, "7f", "7F", 0x7F},
  };
  PutImage(MakeBlock(), 2);
  Block expected = BaseBlock();
  for (const Case& c : cases) expected[static_cast<size_t>(c.nByte)] = c.byStored;
  Show([&] {
    for (const Case& c : cases) {
      Type(c.nByte, c.pszTyped);
      EXPECT_EQ(TextOf(Field(c.nByte)), c.pszShown) << "byte " << c.nByte;
    }
    ClickOK();
  });
  EXPECT_EQ(BaseBlock(), expected);
}

TEST_F(EditorTest, CancelKeepsTheImageAndTheNextShowingShowsItAgain) {
  const Block block = MakeBlock();
  PutImage(block, 2);
  EXPECT_EQ(Show([&] {
              // Both edits differ from what the image holds there, 0x33 and 0x58, so a store by
              // Cancel or a text left over in the next showing would be noticed.
              Type(8, "FF");
              Type(9, "");
              ClickCancel();
            }),
            IDCANCEL);
  EXPECT_EQ(BaseBlock(), block);
  Show([&] {
    EXPECT_EQ(TextOf(Field(8)), Upper(block[8]));
    EXPECT_EQ(TextOf(Field(9)), Upper(block[9]));
    ClickCancel();
  });
}

TEST_F(EditorTest, WithoutValidImageFieldsShowTheLastLoadOrStore) {
  const Block block = MakeBlock();
  PutImage(block, 2);
  Show([&] {
    // The byte was 5 * 37 + 11 = 196, or 0xC4, so C3 is a real change.
    Type(5, "C3");
    ClickOK();
  });
  std::vector<CString> stored;
  for (int i = 0; i < 128; ++i)
    stored.push_back(i == 15 ? "ab" : Upper(i == 5 ? 0xC3 : block[static_cast<size_t>(i)]));

  // The image changes behind the editor's back and is no longer valid.
  for (int i = 0; i < 128; ++i) g_edidData.SetByte(i, 0x11);
  // The valid flag decides the source of the texts: while it is set a showing loads the image, and
  // once cleared the fields keep the texts of the last load or store.
  g_edidData.m_bValid = 0;
  Show([&] {
    EXPECT_EQ(Texts(), stored);
    Type(6, "99");  // lost with the Cancel
    ClickCancel();
  });
  EXPECT_EQ(BaseBlock(), Block(128, 0x11));
  Show([&] {
    EXPECT_EQ(Texts(), stored);
    ClickCancel();
  });
}

TEST_F(EditorTest, ClickOnTheOtherTabSwitchesPagesAndTheShownTabChangesNothing) {
  PutImage(MakeBlock(), 2);
  Show([&] {
    EXPECT_EQ(Tabs().GetItemCount(), 2);
    EXPECT_EQ(afxdrive::TabText(Tabs(), 0), "0-127");
    EXPECT_EQ(afxdrive::TabText(Tabs(), 1), "128-255");
    EXPECT_EQ(Tabs().GetCurSel(), 0);
    EXPECT_TRUE(g_pEdidBlock0Page->IsWindowVisible());
    EXPECT_FALSE(g_pEdidBlock1Page->IsWindowVisible());
    // Both pages fill the same area, below the tabs.
    CRect tab;
    ASSERT_TRUE(Tabs().GetItemRect(0, &tab));
    EXPECT_EQ(Rect(g_pEdidBlock0Page), Rect(g_pEdidBlock1Page));
    EXPECT_GE(Rect(g_pEdidBlock0Page).top, Rect(&Tabs()).top + tab.bottom);

    ClickTab(1);
    EXPECT_FALSE(g_pEdidBlock0Page->IsWindowVisible());
    EXPECT_TRUE(g_pEdidBlock1Page->IsWindowVisible());
    // The focus may rest on the page itself or on one of its controls; either counts as inside the
    // page.
    CWnd* focus = CWnd::GetFocus();
    EXPECT_TRUE(focus == g_pEdidBlock1Page || (focus && focus->GetParent() == g_pEdidBlock1Page));

    ClickTab(1);
    EXPECT_TRUE(g_pEdidBlock1Page->IsWindowVisible());
    EXPECT_FALSE(g_pEdidBlock0Page->IsWindowVisible());
    // Clicking the tab already shown leaves the focus on the strip, whereas a real switch moves it
    // into the page.
    EXPECT_EQ(CWnd::GetFocus(), &Tabs());

    // Arrow keys move the strip's mark; only a click switches the page.
    afxdrive::Press(*m_pDlg, Tabs().GetDlgCtrlID(), afxdrive::Key::Left);
    EXPECT_EQ(Tabs().GetCurSel(), 0);
    EXPECT_TRUE(g_pEdidBlock1Page->IsWindowVisible());
    // The strip already marks tab 0 after the arrow key, yet the click must still switch: what
    // counts is the page shown, not the mark.
    ClickTab(0);
    EXPECT_TRUE(g_pEdidBlock0Page->IsWindowVisible());
    EXPECT_FALSE(g_pEdidBlock1Page->IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus(), Field(0));

    ClickTab(1);
    ClickOK();
  });
  // Closed on the second page; the next showing starts on the first.
  Show([&] {
    EXPECT_EQ(Tabs().GetCurSel(), 0);
    EXPECT_TRUE(g_pEdidBlock0Page->IsWindowVisible());
    EXPECT_FALSE(g_pEdidBlock1Page->IsWindowVisible());
    EXPECT_EQ(m_pDlg->m_tabBlocks.m_nCurPage, 0);
    ClickCancel();
  });
}

TEST_F(EditorTest, EnterAndEscapeInAFieldStayInThePage) {
  const Block block = MakeBlock();
  PutImage(block, 1);
  Show([&] {
    Type(4, "00");
    Press(4, afxdrive::Key::Enter);
    Press(4, afxdrive::Key::Escape);
    // Had either key reached the editor's OK or Cancel, the window would be gone by now.
    EXPECT_TRUE(m_pDlg->IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus(), Field(4));
    ClickCancel();
  });
  EXPECT_EQ(BaseBlock(), block);
}

TEST_F(EditorTest, EnterOnOkStoresAndEscapeCancels) {
  const Block block = MakeBlock();
  PutImage(block, 1);
  // Escape on the editor's own controls is Cancel.
  EXPECT_EQ(Show([&] {
              Type(4, "00");
              afxdrive::Press(*m_pDlg, IDC_EDID_OK, afxdrive::Key::Escape);
            }),
            IDCANCEL);
  EXPECT_EQ(BaseBlock(), block);
  EXPECT_EQ(g_edidData.m_byBlockCount, 1);

  // Right after opening the focus is on OK.
  EXPECT_EQ(Show([&] {
              // Set directly rather than typed, so the focus stays on OK for the Enter that
              // follows.
              g_pEdidBlock0Page->GetDlgItem(IDC_BYTE0 + 4)->SetWindowText("00");
              afxdrive::Press(afxdrive::Key::Enter);
            }),
            IDOK);
  Block expected = block;
  expected[4] = 0;
  EXPECT_EQ(BaseBlock(), expected);
  // Storing a changed block raises the count from 1 to 2; an OK without edits leaves it at 1.
  EXPECT_EQ(g_edidData.m_byBlockCount, 2);
}

TEST_F(EditorTest, TabGoesRoundThePageInByteOrder) {
  PutImage(MakeBlock(), 1);
  Show([&] {
    afxdrive::Focus(*g_pEdidBlock0Page, IDC_BYTE0);
    // The 128th Tab wraps: 128 % 128 is 0, so the focus is back on the first field, where the two
    // steps backwards begin.
    for (int i = 1; i <= 128; ++i) {
      afxdrive::Press(afxdrive::Key::Tab);
      ASSERT_EQ(CWnd::GetFocus(), Field(i % 128)) << "after Tab from byte " << i - 1;
    }
    afxdrive::Press(afxdrive::Key::BackTab);
    EXPECT_EQ(CWnd::GetFocus(), Field(127));
    afxdrive::Press(afxdrive::Key::BackTab);
    EXPECT_EQ(CWnd::GetFocus(), Field(126));
    ClickCancel();
  });
}

TEST_F(EditorTest, OverlongTextIsReportedAndTheEditorStillCloses) {
  CAfxTestScript script;
  // The answer must be queued before the showing, since the message box comes up during the click
  // on OK.
  script.AnswerBox(IDOK);
  const Block block = MakeBlock();
  PutImage(block, 1);
  Show([&] {
    // Text put in by the program is not cut by the two-character limit.
    g_pEdidBlock0Page->GetDlgItem(IDC_BYTE0 + 10)->SetWindowText("ABC");
    EXPECT_EQ(TextOf(Field(10)), "ABC");
    Type(11, "00");  // after the long field: not read
    // Fields are read in byte order, not in the order typed: reading stops at byte 10, so byte 9
    // becomes 0 while bytes 10 and 11 keep 0x7D and 0xA2.
    Type(9, "00");   // before it: read
    ClickOK();
  });
  ASSERT_EQ(script.m_boxes.size(), 1u);
  EXPECT_EQ(script.m_boxes[0].text, "Please enter no more than 2 characters.");
  EXPECT_EQ(script.m_boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
  Block expected = block;
  expected[9] = 0;
  EXPECT_EQ(BaseBlock(), expected);
  EXPECT_EQ(g_edidData.m_byBlockCount, 2);
  // The page's own text member has taken the long text even though the image byte was not changed.
  EXPECT_EQ(g_pEdidBlock0Page->m_strByte[10], "ABC");
}

TEST_F(EditorTest, EveryBaseBlockOfTheSamplesSurvivesLoadAndStore) {
  int nFiles = 0;
  for (const auto& path : SampleFiles()) {
    const Block sample = ReadSample(path);
    ASSERT_GE(sample.size(), 128u) << path;
    // Counted as one block however long the file is; only the first 128 bytes are compared.
    PutImage(sample, 1);
    Show([&] { ClickOK(); });
    EXPECT_EQ(BaseBlock(), Block(sample.begin(), sample.begin() + 128)) << path;
    ++nFiles;
  }
  // With no samples found the loop would check nothing and the test would pass.
  EXPECT_GT(nFiles, 0);
}

TEST_F(EditorTest, BasePageImage) {
  const Block sample = ReadSample(SamplePath("dell-u2312hm.bin"));
  ASSERT_EQ(sample.size(), 128u);
  PutImage(sample, 1);
  Show([&] {
    // Only checks that a snapshot was made, by a result that is not empty; the picture itself is
    // not compared.
    EXPECT_NE(afxdrive::Snapshot(*m_pDlg, VEXMORA_BINARY_DIR "/editor-base-page"), "");
    ClickCancel();
  });
}
}  // namespace
