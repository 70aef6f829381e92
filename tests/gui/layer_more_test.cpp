// The dialog layer's owned modeless windows, list rows with check boxes and
// selection, a combo's typed-text notice and window placement, on in-memory
// templates, so that every back end answers the same cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "afxdrive.h"
#include "afxwin.h"

namespace {

constexpr int kEditID = 4101, kListID = 4102, kComboID = 4103;

// The combo's list. Index 1, picked in ComboText, is "1920x1080", which differs from the
// "1920x1200" typed there.
const char* const kModes[] = {"640x480", "1920x1080"};

// A window of its own (no WS_CHILD), as the program's tool windows are.
const AfxDlgItem kToolItems[] = {
    {AfxCtl::Edit, kEditID, "", 7, 7, 100, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::ListView, kListID, "", 7, 26, 200, 70,
     LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::ComboBox, kComboID, "", 7, 102, 100, 60,
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 0, kModes},
    {AfxCtl::Button, IDOK, "Apply", 100, 122, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {AfxCtl::Button, IDCANCEL, "Close", 157, 122, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
// WS_VISIBLE puts the window on screen at CreateIndirect, so the owned-window tests need no
// ShowWindow before their first Shown check.
const AfxDlgTemplate kTool = {
    9101, "Tool",          0, 0,         214, 143, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
    0,    "MS Sans Serif", 8, kToolItems};

const AfxDlgItem kOwnerItems[] = {
    {AfxCtl::Button, IDOK, "OK", 7, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
// No WS_VISIBLE here: this one is run through DoModal, which shows the dialog itself.
const AfxDlgTemplate kOwner = {
    9102, "Owner",         0, 0,          120, 40, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,    "MS Sans Serif", 8, kOwnerItems};

// Counts what reaches its program; Close hides it and keeps it, as a tool
// window that is opened again later does.
class CToolWnd : public CDialog {
 public:
  CToolWnd() : CDialog(&kTool) {}
  CListCtrl m_list;
  int m_nOK = 0, m_nCancel = 0;
  std::vector<std::string> m_typed;  // the combo's text at each notice

 protected:
  // m_list is bound when the dialog first exchanges data, so tests use it only inside the steps,
  // once the window is up.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kListID, m_list); }
  // Leaves out the base call, which would end the dialog, so Enter can be counted while the window
  // stays up.
  void OnOK() override { ++m_nOK; }
  // Escape and the close box both arrive here. Hiding without the base call keeps the handle
  // valid, so ShowWindow can bring the same window back.
  void OnCancel() override {
    ++m_nCancel;
    ShowWindow(SW_HIDE);
  }
  // CBN_EDITCHANGE comes after the edit part has taken the change, so the text read here already
  // includes it.
  afx_msg void OnComboTyped() {
    CString s;
    GetDlgItemText(kComboID, s);
    m_typed.push_back(s.str());
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CToolWnd, CDialog)
ON_CBN_EDITCHANGE(kComboID, OnComboTyped)
END_MESSAGE_MAP()

// Runs dlg modally with the steps inside its loop; ends it afterwards if
// the steps left it up.
INT_PTR RunModal(CDialog& dlg, const std::function<void()>& steps) {
  // Without this flag a test whose steps never ran would pass, since none of its expectations
  // would have been evaluated.
  bool bRan = false;
  // Queued before DoModal because that call does not return until the dialog ends; the steps then
  // run from within its loop.
  afxdrive::Later([&] {
    bRan = true;
    EXPECT_TRUE(afxdrive::Shown(dlg));
    steps();
    // A failed ASSERT inside steps leaves only that lambda, so control still gets here and DoModal
    // can return. IDABORT tells this ending from a button's.
    if (dlg.m_hWnd && dlg.IsWindowVisible()) dlg.EndDialog(IDABORT);
  });
  const INT_PTR r = dlg.DoModal();
  EXPECT_TRUE(bRan);
  return r;
}

// Gives a handle rather than a CWnd pointer, so that the comparison is of windows and not of
// wrapper objects; null when nothing has the focus.
HWND FocusHandle() {
  CWnd* p = CWnd::GetFocus();
  return p ? p->m_hWnd : nullptr;
}

TEST(OwnedWindow, TakesKeysAndItsCloseBoxWhileTheOwnersLoopGoesOn) {
  CDialog owner(&kOwner);
  CToolWnd tool;
  const INT_PTR r = RunModal(owner, [&] {
    ASSERT_TRUE(tool.CreateIndirect(&kTool, &owner));
    ASSERT_TRUE(afxdrive::Shown(tool));
    EXPECT_EQ(tool.GetParent(), &owner);

    // The list follows the edit box in the template and has WS_TABSTOP, so it is the next stop for
    // Tab.
    afxdrive::Focus(tool, kEditID);
    afxdrive::Press(afxdrive::Key::Tab);
    EXPECT_EQ(FocusHandle(), tool.m_list.m_hWnd);

    // An edit box does not take Enter for itself, so the key goes to the default button, IDOK.
    afxdrive::Focus(tool, kEditID);
    afxdrive::Press(afxdrive::Key::Enter);
    EXPECT_EQ(tool.m_nOK, 1);
    EXPECT_TRUE(tool.IsWindowVisible());

    afxdrive::Press(afxdrive::Key::Escape);
    EXPECT_EQ(tool.m_nCancel, 1);
    EXPECT_FALSE(tool.IsWindowVisible());
    ASSERT_NE(owner.m_hWnd, nullptr);
    EXPECT_TRUE(owner.IsWindowVisible());

    // Shown again so that the close box is tried on a visible window; the cancel count then goes
    // from 1 to 2.
    tool.ShowWindow(SW_SHOW);
    CAfxDesktop::ProcessEvents();
    ASSERT_TRUE(tool.IsWindowVisible());
    afxdrive::Close(tool);
    EXPECT_EQ(tool.m_nCancel, 2);
    EXPECT_FALSE(tool.IsWindowVisible());
    ASSERT_NE(owner.m_hWnd, nullptr);

    afxdrive::Click(owner, IDOK);
  });
  // IDOK rather than IDABORT shows that the click on the owner's button ended the loop, and not
  // RunModal's fallback.
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(tool.m_nOK, 1);
  EXPECT_EQ(tool.m_hWnd, nullptr);  // went with its owner
}

TEST(OwnedWindow, PlacesItsFrameOnTheScreenAndKeepsChildrenInItsClientArea) {
  CDialog owner(&kOwner);
  CToolWnd tool;
  RunModal(owner, [&] {
    ASSERT_TRUE(tool.CreateIndirect(&kTool, &owner));
    ASSERT_TRUE(afxdrive::Shown(tool));
    const CRect work = AfxGetWorkArea(&tool);
    EXPECT_GT(work.Width(), 0);
    EXPECT_GT(work.Height(), 0);
    EXPECT_EQ(work, AfxGetWorkArea(nullptr));  // the test runs on one screen

    CRect listBefore;
    tool.m_list.GetWindowRect(&listBefore);
    // The list's template rectangle as corners: 7 + 200 = 207 and 26 + 70 = 96.
    const CRect placed = tool.MapDialogRect(CRect(7, 26, 207, 96));
    EXPECT_EQ(CPoint(listBefore.left, listBefore.top), CPoint(placed.left, placed.top));

    CRect client;
    tool.GetClientRect(&client);
    // SWP_NOSIZE makes the two zeros for the size ignored, so the window only moves.
    tool.SetWindowPos(nullptr, work.left + 40, work.top + 30, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CAfxDesktop::ProcessEvents();
    CRect frame;
    tool.GetWindowRect(&frame);
    EXPECT_EQ(CPoint(frame.left, frame.top), CPoint(work.left + 40, work.top + 30));
    EXPECT_GE(frame.Width(), client.Width());
    EXPECT_GE(frame.Height(), client.Height());

    CRect listAfter;
    tool.m_list.GetWindowRect(&listAfter);
    // Unchanged although the window moved: a child's rectangle is expected relative to its
    // parent's client area, not to the screen.
    EXPECT_EQ(listAfter, listBefore);
  });
}

TEST(ListRows, ChecksAndSelectionReadBackAndSpaceTogglesTheFocusedRow) {
  CToolWnd dlg;
  RunModal(dlg, [&] {
    CListCtrl& list = dlg.m_list;
    list.InsertColumn(0, "VIC");
    list.InsertColumn(1, "Mode");
    for (int i = 0; i < 3; ++i) list.InsertItem(i, std::to_string(i + 1).c_str());
    const DWORD style = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT;
    list.SetExtendedStyle(style);
    // SetExtendedStyle returns the style before the call, so the second call reads back what the
    // first one set.
    EXPECT_EQ(list.SetExtendedStyle(style), style);

    auto checks = [&] {
      std::vector<int> v;
      for (int i = 0; i < list.GetItemCount(); ++i) v.push_back(list.GetCheck(i) ? 1 : 0);
      return v;
    };
    auto selected = [&] {
      std::vector<int> v;
      // The search begins after the given row, so -1 includes row 0, and -1 as the result ends the
      // loop.
      for (int i = list.GetNextItem(-1, LVNI_SELECTED); i != -1; i = list.GetNextItem(i, LVNI_SELECTED))
        v.push_back(i);
      return v;
    };

    EXPECT_EQ(checks(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(list.SetCheck(0));
    EXPECT_TRUE(list.SetCheck(2, TRUE));
    EXPECT_TRUE(list.SetCheck(2, FALSE));
    EXPECT_TRUE(list.SetCheck(1, TRUE));
    // Rows run from 0 to 2, so 3 is the first index out of range.
    EXPECT_FALSE(list.SetCheck(3));
    EXPECT_FALSE(list.GetCheck(3));
    EXPECT_EQ(checks(), (std::vector<int>{1, 1, 0}));

    EXPECT_EQ(selected(), std::vector<int>{});
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list.SetItemState(0, both, both));
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(list.SetItemState(0, 0, LVIS_FOCUSED));  // the mask keeps the selection
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(list.SetItemState(2, 0, LVIS_SELECTED));
    EXPECT_EQ(selected(), (std::vector<int>{0}));
    EXPECT_FALSE(list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_FALSE(list.SetItemState(-1, 0, LVIS_SELECTED));  // one row at a time, on every back end
    EXPECT_EQ(checks(), (std::vector<int>{1, 1, 0}));       // selection leaves the checks alone

    // Row 0 is deselected first, leaving row 1 as the only selected and focused row for Space to
    // act on.
    EXPECT_TRUE(list.SetItemState(0, 0, LVIS_SELECTED));
    EXPECT_TRUE(list.SetItemState(1, both, both));
    afxdrive::Focus(dlg, kListID);
    afxdrive::Press(afxdrive::Key::Space);
    EXPECT_EQ(checks(), (std::vector<int>{1, 0, 0}));
    afxdrive::Press(afxdrive::Key::Space);
    EXPECT_EQ(checks(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(selected(), (std::vector<int>{1}));

    EXPECT_TRUE(list.SetColumnWidth(0, 40));
    EXPECT_TRUE(list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER));
    // Only columns 0 and 1 were inserted.
    EXPECT_FALSE(list.SetColumnWidth(2, LVSCW_AUTOSIZE));
  });
}

TEST(ComboText, OnlyTheUsersTypingIsNoticed) {
  CToolWnd dlg;
  RunModal(dlg, [&] {
    afxdrive::Type(dlg, kComboID, "1920x1200");
    ASSERT_FALSE(dlg.m_typed.empty());
    EXPECT_EQ(dlg.m_typed.back(), "1920x1200");

    // Typing may raise a notice for each key, so the count so far is the baseline rather than a
    // fixed number.
    const size_t n = dlg.m_typed.size();
    dlg.SetDlgItemText(kComboID, "800x600");
    static_cast<CComboBox*>(dlg.GetDlgItem(kComboID))->SetCurSel(1);
    // Lets any queued notice arrive before the count is compared.
    CAfxDesktop::ProcessEvents();
    EXPECT_EQ(dlg.m_typed.size(), n);
  });
}

}  // namespace
