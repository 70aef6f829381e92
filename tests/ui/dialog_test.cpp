// The dialog layer on a real widget tree: a small template of our own.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "afxdrive.h"
#include "afxtest.h"
#include "test_trace.h"

namespace {
// The numbers run on from 1100, so IDC_UPPER is 1101 and IDC_TABS 1111. The literal IDs 1020 and
// 1200 used further down lie outside this run.
enum {
  IDC_NAME = 1100,
  IDC_UPPER,
  IDC_PLAIN,
  IDC_COUNT,
  IDC_LIST,
  IDC_SORTED,
  IDC_TAG,
  IDC_CHECK,
  IDC_PUSH,
  IDC_THROW,
  IDC_HIDDEN,
  IDC_TABS,
};

// Out of alphabetical order, so the same index names different items in the two lists: index 0 is
// "B" in IDC_LIST but "A" in IDC_SORTED, which has CBS_SORT.
const char* const kLetters[] = {"B", "A", "C"};
const char* const kTags[] = {"41", "42", "43"};
constexpr DWORD kField = WS_BORDER | WS_TABSTOP | WS_VISIBLE | ES_AUTOHSCROLL;

// The order of the entries is the tab order that TabOrderIsTemplateOrderOverVisibleTabStops
// expects, so moving one changes that test. IDC_HIDDEN lacks WS_VISIBLE and IDC_SORTED lacks
// WS_TABSTOP, and Tab has to pass over both.
const AfxDlgItem kItems[] = {
    {AfxCtl::Edit, IDC_NAME, "", 10, 10, 40, 14, kField},
    {AfxCtl::Edit, IDC_UPPER, "", 60, 10, 40, 14, kField | ES_UPPERCASE},
    {AfxCtl::Static, IDC_STATIC, "Label", 110, 10, 40, 8, SS_LEFT | WS_VISIBLE},
    {AfxCtl::Edit, IDC_PLAIN, "", 10, 30, 40, 14, kField},
    {AfxCtl::Edit, IDC_COUNT, "", 60, 30, 40, 14, kField},
    {AfxCtl::Button, IDC_HIDDEN, "Hidden", 110, 30, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {AfxCtl::ComboBox, IDC_LIST, "", 10, 50, 40, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VISIBLE, 0, kLetters},
    {AfxCtl::ComboBox, IDC_SORTED, "", 60, 50, 40, 60, CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE, 0, kLetters},
    {AfxCtl::ComboBox, IDC_TAG, "", 110, 50, 40, 60, CBS_DROPDOWN | CBS_UPPERCASE | WS_TABSTOP | WS_VISIBLE,
     0, kTags},
    {AfxCtl::Button, IDC_CHECK, "Check", 10, 70, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDC_PUSH, "Push", 60, 70, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDC_THROW, "Throw", 110, 70, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
const AfxDlgTemplate kTemplate = {
    9001, "Test",          0, 0,     200, 100, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
    0,    "MS Sans Serif", 8, kItems};

// An exception whose text may be missing: with a null pointer GetErrorMessage returns FALSE, and
// whoever reports it has to fall back on a general text. The pointer is kept without copying, so
// the string must outlive the exception, as a literal does.
class CTextException : public CException {
 public:
  explicit CTextException(const char* psz) : m_psz(psz) {}
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT) override {
    if (!m_psz) return FALSE;
    std::snprintf(lpszError, nMaxError, "%s", m_psz);
    return TRUE;
  }
  const char* m_psz;
};

// Exchanges its fields with the controls of kTemplate and counts the calls of its handlers. OnOK
// and OnCancel count first and then pass the call to CDialog, so the dialog still closes and the
// counters can be read after the window is gone.
class CTestDlg : public CDialog {
 public:
  explicit CTestDlg(const AfxDlgTemplate* t = &kTemplate) : CDialog(t) {}
  CComboBox m_ctlList;
  CString m_strName, m_strUpper;
  int m_nCount = 0, m_nList = -1, m_nSorted = -1, m_bCheck = 0;
  int m_nOK = 0, m_nCancel = 0, m_nPush = 0, m_nTagChange = 0;
  // Set this before IDC_THROW is clicked: calling an empty std::function throws
  // std::bad_function_call, which would hide the exception a test means to raise.
  std::function<void()> m_throw;

  // The order of the lines matters. The length check has to follow the exchange of its own field,
  // and when it fails on a save the lines after it don't run, so m_strName already holds the new
  // text while m_nCount and the rest keep their old values.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 2);
    DDX_Text(pDX, IDC_UPPER, m_strUpper);
    DDX_Text(pDX, IDC_COUNT, m_nCount);
    DDX_Control(pDX, IDC_LIST, m_ctlList);
    DDX_CBIndex(pDX, IDC_LIST, m_nList);
    DDX_CBIndex(pDX, IDC_SORTED, m_nSorted);
    DDX_Check(pDX, IDC_CHECK, m_bCheck);
  }
  void OnOK() override {
    ++m_nOK;
    CDialog::OnOK();
  }
  void OnCancel() override {
    ++m_nCancel;
    CDialog::OnCancel();
  }
  afx_msg void OnPush() { ++m_nPush; }
  afx_msg void OnThrow() { m_throw(); }
  afx_msg void OnTagChange() { ++m_nTagChange; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_BN_CLICKED(IDC_PUSH, OnPush)
ON_BN_CLICKED(IDC_THROW, OnThrow)
ON_CBN_SELCHANGE(IDC_TAG, OnTagChange)
END_MESSAGE_MAP()

std::string Text(const CWnd& dlg, int nID) {
  CString s;
  dlg.GetDlgItemText(nID, s);
  return std::string(s);
}

// A modeless instance of the test dialog, shown and active.
struct Shown : ::testing::Test {
  // A fatal failure in SetUp makes gtest skip the test body, so the tests can use dlg without
  // checking its window first.
  void SetUp() override {
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate));
    ASSERT_TRUE(afxdrive::Shown(dlg));
  }
  CTestDlg dlg;
  CAfxTestScript script;
};

// Runs the dialog modally; `body` runs inside its loop.
INT_PTR RunModal(CDialog& dlg, std::function<void()> body) {
  // Queued before DoModal, which doesn't return until the dialog ends. The dialog is captured by
  // reference, which holds because this function is still waiting in DoModal when the lambda runs.
  afxdrive::Later([&dlg, body] {
    EXPECT_TRUE(afxdrive::Shown(dlg));
    body();
    // A body that leaves the dialog open, for instance after a failed ASSERT, would keep DoModal
    // from returning. The failure is recorded and the dialog ended with -2, which is neither IDOK
    // nor IDCANCEL.
    if (dlg.m_hWnd && dlg.IsWindowVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      dlg.EndDialog(-2);
    }
  });
  return dlg.DoModal();
}
}  // namespace

// The character size is read back through the units' own mapping: an
// 8-point sans face, whichever one the system gives for the template's.
TEST_F(Shown, DialogUnitsComeFromTheDialogFont) {
  // Four horizontal units make one character width and eight vertical units one height, so 400 by
  // 800 units span 100 characters each way. Dividing by 100 then gives the size to two decimals:
  // 600 pixels mean a width of 6.
  const CRect unit = dlg.MapDialogRect(CRect(0, 0, 400, 800));
  const double cxChar = unit.Width() / 100.0;
  const double cyChar = unit.Height() / 100.0;
  EXPECT_GT(cxChar, 5.5);
  EXPECT_LT(cxChar, 8.0);
  CRect rc;
  dlg.GetClientRect(&rc);
  // At 6 pixels per character, 200 units come to 200 * 6 / 4 = 300 pixels. One pixel either way is
  // left for rounding.
  EXPECT_NEAR(rc.Width(), 200 * cxChar / 4, 1);
  EXPECT_NEAR(rc.Height(), 100 * cyChar / 8.0, 1);
  // A control sits where its dialog units say.
  CRect g;
  dlg.GetDlgItem(IDC_COUNT)->GetWindowRect(&g);
  EXPECT_NEAR(g.left, 60 * cxChar / 4, 1);
  EXPECT_NEAR(g.top, 30 * cyChar / 8.0, 1);
  EXPECT_NEAR(g.Width(), 40 * cxChar / 4, 1);
  // The template gives a position and a size, MapDialogRect takes edges: 60 + 40 = 100 on the
  // right and 30 + 14 = 44 at the bottom.
  EXPECT_EQ(dlg.MapDialogRect(CRect(60, 30, 100, 44)), g);
}

TEST_F(Shown, TabOrderIsTemplateOrderOverVisibleTabStops) {
  std::vector<int> order;
  // The focus is recorded before each Tab, so the first entry is where the focus starts and the
  // other eight are where Tab moved it.
  for (int i = 0; i < 9; ++i) {
    CWnd* p = CWnd::GetFocus();
    ASSERT_NE(p, nullptr);
    order.push_back(p->GetDlgCtrlID());
    afxdrive::Press(afxdrive::Key::Tab);
  }
  // The hidden button and the sorted list (no tab stop) are skipped; then round again.
  EXPECT_EQ(order, (std::vector<int>{IDC_NAME, IDC_UPPER, IDC_PLAIN, IDC_COUNT, IDC_LIST, IDC_TAG, IDC_CHECK,
                                     IDC_PUSH, IDC_THROW}));
}

TEST_F(Shown, DataExchangeRunsBothWays) {
  // Each value is unlike the member's initial one, so a control that was not filled can't pass by
  // chance.
  dlg.m_strName = "ab";
  dlg.m_nCount = -42;
  dlg.m_nList = 2;
  dlg.m_nSorted = 0;
  dlg.m_bCheck = 1;
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  CString s;
  dlg.GetDlgItemText(IDC_NAME, s);
  EXPECT_EQ(s, "ab");
  // GetDlgItemInt returns a UINT, so with 32 bits -42 comes back as 4294967254, the same bits read
  // without a sign.
  EXPECT_EQ(dlg.GetDlgItemInt(IDC_COUNT), static_cast<UINT>(-42));
  dlg.GetDlgItemText(IDC_LIST, s);
  EXPECT_EQ(s, "C");  // unsorted: template order
  dlg.GetDlgItemText(IDC_SORTED, s);
  EXPECT_EQ(s, "A");  // sorted list
  EXPECT_EQ(static_cast<CButton*>(dlg.GetDlgItem(IDC_CHECK))->GetCheck(), BST_CHECKED);

  // Now the controls are changed behind the members' backs. The click toggles the box that
  // m_bCheck = 1 had checked, so the save has to bring back 0. "ab" is still within two
  // characters, so the length check lets the save go on to the later fields.
  dlg.SetDlgItemText(IDC_COUNT, "17");
  static_cast<CComboBox*>(dlg.GetDlgItem(IDC_LIST))->SetCurSel(-1);
  afxdrive::Click(dlg, IDC_CHECK);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_nCount, 17);
  EXPECT_EQ(dlg.m_nList, -1);
  EXPECT_EQ(dlg.m_bCheck, 0);
  BOOL bOk = TRUE;
  // The result 0 could also be a real number; only the flag tells the two apart. It starts as TRUE
  // to show that the call clears it.
  dlg.SetDlgItemText(IDC_COUNT, "x1");
  EXPECT_EQ(dlg.GetDlgItemInt(IDC_COUNT, &bOk), 0u);
  EXPECT_FALSE(bOk);
}

TEST_F(Shown, MaxCharsLimitsTypingButNeverCutsAndReportsOnSave) {
  dlg.m_strName = "";
  dlg.UpdateData(FALSE);  // sets the limit
  afxdrive::Type(dlg, IDC_NAME, "xyz");
  EXPECT_EQ(Text(dlg, IDC_NAME), "xy");

  dlg.m_strName = "abc";
  // The baseline for the failed save below: the control will say 9, and the member has to stay at
  // 5.
  dlg.m_nCount = 5;
  dlg.UpdateData(FALSE);
  EXPECT_EQ(Text(dlg, IDC_NAME), "abc");  // not cut
  afxdrive::Append(dlg, IDC_NAME, "d");
  EXPECT_EQ(Text(dlg, IDC_NAME), "abc");  // but not longer either
  // Removing the "c" leaves "ab", exactly the two characters allowed, so the "z" that follows has
  // no room.
  afxdrive::Press(afxdrive::Key::Backspace);
  afxdrive::Append(dlg, IDC_NAME, "z");
  EXPECT_EQ(Text(dlg, IDC_NAME), "ab");  // within the limit again, so the limit holds

  // Text set by the program isn't held to the limit, so three characters get in and the save has
  // something to reject.
  dlg.SetDlgItemText(IDC_NAME, "abz");
  dlg.SetDlgItemText(IDC_COUNT, "9");
  dlg.SetDlgItemText(IDC_PLAIN, "");
  // The focus is moved away first, so finding it on IDC_NAME afterwards shows that the failed
  // check put it there.
  afxdrive::Focus(dlg, IDC_PLAIN);
  // The answer has to be lined up before UpdateData, which puts up the message box and returns
  // only once it is answered.
  script.AnswerBox(IDOK);
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  ASSERT_EQ(script.m_boxes.size(), 1u);
  EXPECT_EQ(script.m_boxes[0].text, "Please enter no more than 2 characters.");
  EXPECT_EQ(script.m_boxes[0].caption, AfxGetAppName());
  EXPECT_EQ(script.m_boxes[0].type, MB_ICONEXCLAMATION | MB_OK);
  EXPECT_EQ(dlg.m_strName, "abz");  // that field was read ...
  EXPECT_EQ(dlg.m_nCount, 5);       // ... the later ones were not
  EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_NAME));
  EXPECT_EQ(afxdrive::Selection(dlg, IDC_NAME), "abz");
}

// Text reaches the field in three ways: typed, set directly and through the data exchange.
// IDC_PLAIN, which lacks ES_UPPERCASE, is the control case that must keep its small letters.
TEST_F(Shown, UpperCaseStyleAppliesToTypedAndSetText) {
  afxdrive::Type(dlg, IDC_UPPER, "a1b");
  EXPECT_EQ(Text(dlg, IDC_UPPER), "A1B");
  dlg.SetDlgItemText(IDC_UPPER, "ff");
  EXPECT_EQ(Text(dlg, IDC_UPPER), "FF");
  dlg.m_strUpper = "cd";
  dlg.UpdateData(FALSE);
  EXPECT_EQ(Text(dlg, IDC_UPPER), "CD");
  afxdrive::Type(dlg, IDC_PLAIN, "ab");
  EXPECT_EQ(Text(dlg, IDC_PLAIN), "ab");
  dlg.SetDlgItemText(IDC_PLAIN, "aB");
  EXPECT_EQ(Text(dlg, IDC_PLAIN), "aB");
}

TEST_F(Shown, DropDownComboTextCanDifferFromSelection) {
  auto* tag = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_TAG));
  EXPECT_EQ(tag->GetCount(), 3);
  EXPECT_EQ(tag->SetCurSel(1), 1);
  CString s;
  dlg.GetDlgItemText(IDC_TAG, s);
  EXPECT_EQ(s, "42");
  // Typing leaves no item selected: the text is the user's own.
  afxdrive::Type(dlg, IDC_TAG, "4c");
  // CBS_UPPERCASE turns the typed "4c" into "4C", which matches none of the items 41, 42 and 43.
  dlg.GetDlgItemText(IDC_TAG, s);
  EXPECT_EQ(s, "4C");
  EXPECT_EQ(tag->GetCurSel(), CB_ERR);
  // Nor does typing the text of an item, then leaving the field, select it.
  tag->SetCurSel(1);
  afxdrive::Type(dlg, IDC_TAG, "43");
  afxdrive::Focus(dlg, IDC_PLAIN);
  EXPECT_EQ(tag->GetCurSel(), CB_ERR);
  dlg.GetDlgItemText(IDC_TAG, s);
  EXPECT_EQ(s, "43");
  // OnTagChange hasn't run although the selection was set twice and text typed twice: neither
  // SetCurSel nor typing counts as a selection change made by the user.
  EXPECT_EQ(dlg.m_nTagChange, 0);
  tag->SetCurSel(0);
  dlg.GetDlgItemText(IDC_TAG, s);
  EXPECT_EQ(s, "41");
}

TEST_F(Shown, AnExceptionFromAHandlerIsReportedAndTheWindowStaysOpen) {
  struct Case {
    std::function<void()> raise;
    const char* expected;
  };
  // One case for each path of the report: an exception with a text, one that refuses to give its
  // text, and one that isn't a CException at all. The last two end in the same general message.
  const Case cases[] = {
      {[] { throw new CTextException("The port is busy."); }, "The port is busy."},
      {[] { throw new CTextException(nullptr); }, "Internal application error."},
      {[] { throw std::runtime_error("no"); }, "Internal application error."},
  };
  std::vector<std::string> traces;
  AfxTraceHook old = AfxSetTraceHook([&](const std::string& s) { traces.push_back(s); });
  for (const Case& c : cases) {
    dlg.m_throw = c.raise;
    script.AnswerBox(IDOK);
    afxdrive::Click(dlg, IDC_THROW);
    ASSERT_FALSE(script.m_boxes.empty());
    EXPECT_EQ(script.m_boxes.back().text, c.expected);
    EXPECT_EQ(script.m_boxes.back().caption, AfxGetAppName());
    EXPECT_EQ(script.m_boxes.back().type, MB_ICONSTOP | MB_OK);
  }
  // The hook refers to the local vector, so leaving it installed beyond this function would send
  // later traces to a destroyed object.
  AfxSetTraceHook(old);
  EXPECT_EQ(script.m_boxes.size(), 3u);
  if (TraceRecorder::kCompiledIn) {
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces[0], "Warning: Uncaught exception in WindowProc (returning 1).\n");
  } else {
    SayTraceUnchecked();
  }
  ASSERT_NE(dlg.m_hWnd, nullptr);
  EXPECT_TRUE(dlg.IsWindowVisible());
  // A handled click shows that the window still dispatches messages after the three exceptions,
  // beyond merely being visible.
  afxdrive::Click(dlg, IDC_PUSH);
  EXPECT_EQ(dlg.m_nPush, 1);
}

TEST(ModalDialog, EnterAndEscapeAreOkAndCancelExceptOnAPushButton) {
  CTestDlg dlg;
  // Enter on IDC_PUSH clicks that button and leaves the dialog open. Enter in an edit field has no
  // button to click, so it goes to OnOK and ends the loop with IDOK.
  EXPECT_EQ(RunModal(dlg,
                     [&] {
                       afxdrive::Press(dlg, IDC_PUSH, afxdrive::Key::Enter);
                       EXPECT_EQ(dlg.m_nPush, 1);
                       EXPECT_EQ(dlg.m_nOK, 0);
                       afxdrive::Press(dlg, IDC_COUNT, afxdrive::Key::Enter);
                     }),
            IDOK);
  EXPECT_EQ(dlg.m_nOK, 1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);

  CTestDlg again;
  EXPECT_EQ(RunModal(again, [&] { afxdrive::Press(again, IDC_LIST, afxdrive::Key::Escape); }), IDCANCEL);
  EXPECT_EQ(again.m_nCancel, 1);

  CTestDlg closed;
  // Closing the window takes the same way as Escape, through OnCancel, so both return IDCANCEL.
  EXPECT_EQ(RunModal(closed, [&] { afxdrive::Close(closed); }), IDCANCEL);
  EXPECT_EQ(closed.m_nCancel, 1);
}

namespace {
const AfxDlgItem kPageItems[] = {
    {AfxCtl::Edit, 1200, "", 5, 5, 30, 14, kField},
};
const AfxDlgTemplate kPageTemplate = {
    9002, "", 0, 0, 100, 60, WS_CHILD | WS_VISIBLE, 0, "MS Sans Serif", 8, kPageItems};

const AfxDlgItem kHostItems[] = {
    {AfxCtl::Tab, IDC_TABS, "", 0, 0, 150, 90, WS_VISIBLE},
    {AfxCtl::Button, 1020, "OK", 10, 95, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
const AfxDlgTemplate kHostTemplate = {
    9003, "Host",          0, 0,         160, 115, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
    0,    "MS Sans Serif", 8, kHostItems};

// The overrides only count and don't call CDialog, whose versions would end the page. Enter and
// Escape can thus be seen to arrive while the page stays in place.
class CTestPage : public CDialog {
 public:
  CTestPage() : CDialog(&kPageTemplate) {}
  int m_nOK = 0, m_nCancel = 0;
  void OnOK() override { ++m_nOK; }
  void OnCancel() override { ++m_nCancel; }
};

class CTestTabs : public CTabCtrl {
 public:
  std::vector<int> m_clicks;
  afx_msg void OnLButtonDown(UINT, CPoint) {
    // The strip's own handling moves the focus to the clicked tab, so it has to run before
    // GetCurFocus is read. The other way round, the tab of the previous click would be recorded.
    Default();
    m_clicks.push_back(GetCurFocus());
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestTabs, CTabCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// The OK button carries its own number; Enter still means IDOK.
class CHostDlg : public CDialog {
 public:
  CHostDlg() : CDialog(&kHostTemplate) {}
  CTestTabs m_tabs;
  CTestPage m_page;
  int m_nOK = 0;
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_TABS, m_tabs); }
  BOOL OnInitDialog() override {
    // The base call comes first because it runs the data exchange that attaches m_tabs to its
    // window. The tabs and the page, which is a child of the strip, can't be created before that.
    CDialog::OnInitDialog();
    m_tabs.InsertItem(0, "0-127");
    m_tabs.InsertItem(1, "128-255");
    m_page.CreateIndirect(&kPageTemplate, &m_tabs);
    return TRUE;
  }
  void OnOK() override {
    ++m_nOK;
    CDialog::OnOK();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
ON_BN_CLICKED(1020, OnOK)
END_MESSAGE_MAP()
}  // namespace

TEST(ChildPage, KeepsEnterAndEscapeAndTheTabStripSelectsBeforeTheHandler) {
  CHostDlg host;
  const INT_PTR r = RunModal(host, [&] {
    // A failed ASSERT leaves only this lambda. RunModal then finds the dialog open and ends it, so
    // the test can't hang.
    ASSERT_NE(host.m_page.m_hWnd, nullptr);
    // The page lives inside the strip.
    EXPECT_EQ(host.m_page.GetDlgItem(1200)->GetParent(), &host.m_page);
    EXPECT_EQ(host.m_page.GetParent(), &host.m_tabs);
    afxdrive::Press(host.m_page, 1200, afxdrive::Key::Enter);
    afxdrive::Press(host.m_page, 1200, afxdrive::Key::Escape);
    EXPECT_EQ(host.m_page.m_nOK, 1);
    EXPECT_EQ(host.m_page.m_nCancel, 1);
    EXPECT_EQ(host.m_nOK, 0);
    ASSERT_NE(host.m_hWnd, nullptr);

    CRect rc;
    ASSERT_TRUE(host.m_tabs.GetItemRect(1, &rc));
    afxdrive::ClickTab(host.m_tabs, 1);
    afxdrive::ClickTab(host.m_tabs, 0);
    // The entries are the tabs in the order clicked. Had the handler read the focus before the
    // default handling, each entry would lag one click behind.
    EXPECT_EQ(host.m_tabs.m_clicks, (std::vector<int>{1, 0}));

    afxdrive::Press(host, 1020, afxdrive::Key::Enter);  // Enter on the OK button clicks it
  });
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(host.m_nOK, 1);
  EXPECT_EQ(host.m_tabs.m_hWnd, nullptr);  // detached with the window
  EXPECT_EQ(host.m_page.m_hWnd, nullptr);
}
