#include <deque>

#include "afxdrive.h"
#include "afxwide_win.h"
#include "afxwin_win.h"

namespace afxdrive {
namespace {
std::deque<std::function<void()>>& Queue() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

void CALLBACK RunLater(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (Queue().empty()) return;
  std::function<void()> fn = std::move(Queue().front());
  Queue().pop_front();
  fn();
}

HWND Control(const CWnd& dlg, int nID) {
  CWnd* p = dlg.GetDlgItem(nID);
  return p ? p->m_hWnd : nullptr;
}

// The edit field that takes the keys: the control itself or a drop-down
// combo's own field.
HWND EditOf(HWND h) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (::GetComboBoxInfo(h, &info) && info.hwndItem) return info.hwndItem;
  return h;
}

// Key messages go through the message loop, as the keyboard's do; the loop
// makes the character of a key it does not take itself.
void PostKey(HWND h, WPARAM vk) {
  ::PostMessageW(h, WM_KEYDOWN, vk, 1);
  ::PostMessageW(h, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  CAfxDesktop::ProcessEvents();
}
}  // namespace

void Later(std::function<void()> fn) {
  Queue().push_back(std::move(fn));
  ::SetTimer(nullptr, 0, 0, &RunLater);
}

bool Shown(const CWnd& dlg) {
  CAfxDesktop::ProcessEvents();
  return dlg.m_hWnd && ::IsWindowVisible(dlg.m_hWnd);
}

void Click(const CWnd& dlg, int nID) {
  if (HWND h = Control(dlg, nID)) ::SendMessageW(h, BM_CLICK, 0, 0);
  CAfxDesktop::ProcessEvents();
}

void Type(const CWnd& dlg, int nID, const char* psz) {
  HWND h = Control(dlg, nID);
  if (!h) return;
  HWND edit = EditOf(h);
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  ::SendMessageW(edit, WM_CLEAR, 0, 0);
  for (wchar_t c : AfxWide(psz ? psz : "")) ::SendMessageW(edit, WM_CHAR, c, 1);
  CAfxDesktop::ProcessEvents();
}

void Choose(const CWnd& dlg, int nID, int nIndex) {
  HWND h = Control(dlg, nID);
  if (!h) return;
  ::SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(nIndex), 0);
  ::SendMessageW(::GetParent(h), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(h), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(h));
  CAfxDesktop::ProcessEvents();
}

void ClickTab(CTabCtrl& tabs, int nItem) {
  RECT rc{};
  if (!tabs.m_hWnd || !::SendMessageW(tabs.m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(nItem),
                                      reinterpret_cast<LPARAM>(&rc)))
    return;
  const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  ::SendMessageW(tabs.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(tabs.m_hWnd, WM_LBUTTONUP, 0, at);
  CAfxDesktop::ProcessEvents();
}

namespace {
void PressOn(HWND h, Key key) {
  switch (key) {
    case Key::Enter:
      return PostKey(h, VK_RETURN);
    case Key::Escape:
      return PostKey(h, VK_ESCAPE);
    case Key::Tab:
      return PostKey(h, VK_TAB);
    case Key::Space:
      return PostKey(h, VK_SPACE);
    case Key::Right:
      return PostKey(h, VK_RIGHT);
  }
}
}  // namespace

void Press(Key key) {
  if (HWND h = ::GetFocus()) PressOn(h, key);
}

void Press(const CWnd& dlg, int nID, Key key) {
  HWND h = Control(dlg, nID);
  if (!h) return;
  ::SetFocus(h);
  PressOn(h, key);
}

void Focus(const CWnd& dlg, int nID) {
  if (HWND h = Control(dlg, nID)) ::SetFocus(h);
  CAfxDesktop::ProcessEvents();
}

// The close box asks through the system menu's command, as a click on it does.
void Close(const CWnd& wnd) {
  if (wnd.m_hWnd) ::PostMessageW(wnd.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  CAfxDesktop::ProcessEvents();
}

bool ChooseMenu(const CWnd& wnd, UINT nID) {
  HMENU bar = wnd.m_hWnd ? ::GetMenu(wnd.m_hWnd) : nullptr;
  for (int i = 0; bar && i < ::GetMenuItemCount(bar); ++i) {
    HMENU menu = ::GetSubMenu(bar, i);
    for (int j = 0; menu && j < ::GetMenuItemCount(menu); ++j) {
      if (::GetMenuItemID(menu, j) != nID) continue;
      ::SendMessageW(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(nID, 0), 0);
      CAfxDesktop::ProcessEvents();
      return true;
    }
  }
  return false;
}

}  // namespace afxdrive
