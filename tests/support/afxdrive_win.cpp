/*
 * Operates live Win32 windows for tests and reads back what they show. Actions aimed at a dialog
 * control look up its handle through Control, send or post the messages a user's input would
 * cause, and then run CAfxDesktop::ProcessEvents so that posted work is done before the caller
 * checks anything. Characters and clicks are sent straight to the window, while key presses are
 * posted and pass through the message loop. Work to be done later waits in one shared queue that
 * timers empty in order. Where the window or control does not exist, an action does nothing and a
 * reader returns an empty result.
 */
#include <cstdio>
#include <deque>
#include <utility>

#include "afxdrive.h"
#include "afxwide_win.h"
#include "afxwin_win.h"

namespace afxdrive {
namespace {
std::deque<std::function<void()>>& Queue() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

// The timer belongs to no window, so the id passed in is the one the system gave it. Timers repeat
// until killed, and killing it first makes it fire once. Each firing takes the oldest function in
// the queue, whichever timer it came with.
void CALLBACK RunLater(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (Queue().empty()) return;
  // The function leaves the queue before it runs, so it may call Later itself or run a nested
  // message loop without being started twice.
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
  // The call fails unless cbSize is set, and it also fails for a control that is not a combo box,
  // which is how a plain edit field falls through to its own handle.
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
  // The posted keys are handled here, before PostKey returns. BackTab depends on that, since it
  // puts the Shift state back right afterwards.
  CAfxDesktop::ProcessEvents();
}
}  // namespace

void Later(std::function<void()> fn) {
  // Queued before the timer is set, with one timer for each function.
  Queue().push_back(std::move(fn));
  ::SetTimer(nullptr, 0, 0, &RunLater);
}

CWnd* Active() {
  CAfxDesktop::ProcessEvents();
  // GetActiveWindow sees only windows of the calling thread, so this must run on the thread that
  // owns the dialogs.
  return CWnd::FromHandle(::GetActiveWindow());
}

bool Shown(const CWnd& dlg) {
  CAfxDesktop::ProcessEvents();
  // IsWindowVisible also needs every parent to be visible, but a window covered by others still
  // counts.
  return dlg.m_hWnd && ::IsWindowVisible(dlg.m_hWnd);
}

void Click(const CWnd& dlg, int nID) {
  // SendMessage returns only when the button's handler has finished. If the click opens a modal
  // dialog, whatever is to act on that dialog must be queued with Later beforehand.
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
  // The old text was selected and cleared above, so typing "12" over "640" leaves "12". A null
  // text counts as empty and just clears the field.
  for (wchar_t c : AfxWide(psz ? psz : "")) ::SendMessageW(edit, WM_CHAR, c, 1);
  CAfxDesktop::ProcessEvents();
}

void Append(const CWnd& dlg, int nID, const char* psz) {
  HWND h = Control(dlg, nID);
  if (!h) return;
  HWND edit = EditOf(h);
  ::SetFocus(edit);
  // Start and end of the selection are both set to the text length, which puts the caret behind
  // the last character: for "640" that is 3 and 3, and nothing gets replaced.
  const LRESULT n = ::GetWindowTextLengthW(edit);
  ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(n), n);
  for (wchar_t c : AfxWide(psz ? psz : "")) ::SendMessageW(edit, WM_CHAR, c, 1);
  CAfxDesktop::ProcessEvents();
}

std::string Selection(const CWnd& dlg, int nID) {
  HWND h = Control(dlg, nID);
  if (!h) return {};
  HWND edit = EditOf(h);
  // The positions come back through pointers because the message's return value has only 16 bits
  // for each.
  DWORD nStart = 0, nEnd = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&nStart), reinterpret_cast<LPARAM>(&nEnd));
  // One extra place for the terminator, which the count returned by GetWindowTextW leaves out, so
  // the resize below drops it again.
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  // Keeps substr within the text. The positions count UTF-16 units, so the cut is made before the
  // conversion to UTF-8.
  if (nEnd > text.size() || nStart > nEnd) return {};
  return AfxUtf8(text.substr(nStart, nEnd - nStart));
}

// CB_SETCURSEL does not notify the parent by itself, so CBN_SELCHANGE is sent by hand for the
// dialog's handler to run as it would after a user's choice.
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
  // The message fails for an index without a tab, and then nothing is clicked.
  if (!tabs.m_hWnd || !::SendMessageW(tabs.m_hWnd, TCM_GETITEMRECT, static_cast<WPARAM>(nItem),
                                      reinterpret_cast<LPARAM>(&rc)))
    return;
  // The middle of the tab: a rectangle from 10 to 70 across and 0 to 20 down is clicked at (40,
  // 10).
  const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  ::SendMessageW(tabs.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(tabs.m_hWnd, WM_LBUTTONUP, 0, at);
  CAfxDesktop::ProcessEvents();
}

std::string TabText(const CTabCtrl& tabs, int nItem) {
  if (!tabs.m_hWnd) return {};
  wchar_t text[128] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  // One less than the buffer, so its last zero stays as the terminator and a longer label is cut.
  item.cchTextMax = 127;
  if (!::SendMessageW(tabs.m_hWnd, TCM_GETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)))
    return {};
  return AfxUtf8(text);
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
    case Key::BackTab: {
      // The layer and the dialog manager read Shift from the key state.
      BYTE keys[256] = {};
      ::GetKeyboardState(keys);
      const BYTE shift = keys[VK_SHIFT];
      // The high bit marks a key as held down. The state must stay in place until PostKey has run
      // the message loop, and only then is the saved value written back.
      keys[VK_SHIFT] = 0x80;
      ::SetKeyboardState(keys);
      PostKey(h, VK_TAB);
      keys[VK_SHIFT] = shift;
      ::SetKeyboardState(keys);
      return;
    }
    case Key::Space:
      return PostKey(h, VK_SPACE);
    case Key::Left:
      return PostKey(h, VK_LEFT);
    case Key::Right:
      return PostKey(h, VK_RIGHT);
    case Key::Backspace:
      return PostKey(h, VK_BACK);
  }
}
}  // namespace

void Press(Key key) {
  // Without a focused window in this thread the key is dropped.
  if (HWND h = ::GetFocus()) PressOn(h, key);
}

void Press(const CWnd& dlg, int nID, Key key) {
  HWND h = Control(dlg, nID);
  if (!h) return;
  ::SetFocus(h);
  // Unlike Type, this posts to the control's own window and not to a combo's inner field.
  PressOn(h, key);
}

void Focus(const CWnd& dlg, int nID) {
  if (HWND h = Control(dlg, nID)) ::SetFocus(h);
  CAfxDesktop::ProcessEvents();
}

bool ChooseText(const CWnd& dlg, int nID, const char* pszItem) {
  HWND h = Control(dlg, nID);
  if (!h) return false;
  // Starting at -1 searches the whole list for an entry equal to the full text, ignoring case. The
  // converted string is a temporary that lives until SendMessageW has returned.
  const LRESULT i = ::SendMessageW(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(AfxWide(pszItem ? pszItem : "").c_str()));
  if (i == CB_ERR) return false;
  Choose(dlg, nID, static_cast<int>(i));
  return true;
}

// The window's own drawing into a bitmap, kept as a BMP file.
std::string Snapshot(const CWnd& wnd, const std::string& stem) {
  HWND h = wnd.m_hWnd;
  RECT rc{};
  if (!h || !::GetWindowRect(h, &rc)) return {};
  const LONG cx = rc.right - rc.left, cy = rc.bottom - rc.top;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cx;
  bi.bmiHeader.biHeight = -cy;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  void* pBits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
  // Stays empty unless the whole file was written, so an empty result means failure.
  std::string path;
  if (bmp && pBits) {
    HGDIOBJ old = ::SelectObject(mem, bmp);
    // The window draws itself into the bitmap, so other windows covering it do not show up.
    if (::PrintWindow(h, mem, 0)) {
      // Rows of 32-bit pixels need no padding: 100 by 50 pixels take 20000 bytes.
      const DWORD nBytes = static_cast<DWORD>(cx * cy * 4);
      BITMAPFILEHEADER fh{};
      fh.bfType = 0x4D42;  // "BM"
      fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
      fh.bfSize = fh.bfOffBits + nBytes;
      const std::string file = stem + ".bmp";
      if (FILE* f = std::fopen(file.c_str(), "wb")) {
        const bool bOk = std::fwrite(&fh, sizeof fh, 1, f) == 1 &&
                         std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
                         std::fwrite(pBits, 1, nBytes, f) == nBytes;
        // Buffered data may only reach the disk on closing, so the close has to succeed as well.
        if (std::fclose(f) == 0 && bOk) path = file;
      }
    }
    ::SelectObject(mem, old);
  }
  // The old bitmap was selected back first, because one still selected into a device context must
  // not be deleted.
  if (bmp) ::DeleteObject(bmp);
  ::DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
  return path;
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
      // An entry that opens a further submenu has no command ID of its own, so only the direct
      // commands of each top-level menu are found.
      if (::GetMenuItemID(menu, j) != nID) continue;
      ::SendMessageW(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(nID, 0), 0);
      CAfxDesktop::ProcessEvents();
      return true;
    }
  }
  return false;
}

void Settle() { CAfxDesktop::ProcessEvents(); }

void MouseMove(const CWnd& wnd, CPoint pt) {
  if (wnd.m_hWnd) {
    POINT screen{pt.x, pt.y};
    ::ClientToScreen(wnd.m_hWnd, &screen);
    ::SetCursorPos(screen.x, screen.y);
    // The mouse's own message, to whichever window has the capture.
    HWND h = ::GetCapture() ? ::GetCapture() : wnd.m_hWnd;
    // The point goes from wnd's client area to the screen and then into the receiving window's.
    // With wnd at (100, 200) and the capturing window at (90, 190), (5, 5) becomes (105, 205) and
    // then (15, 15).
    POINT at = screen;
    ::ScreenToClient(h, &at);
    ::SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ::SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  }
  CAfxDesktop::ProcessEvents();
}

void MouseClick(const CWnd& wnd, CPoint pt) {
  if (wnd.m_hWnd) {
    // The point is used as it is, in wnd's client coordinates; neither the cursor nor the mouse
    // capture is consulted.
    const LPARAM at = MAKELPARAM(pt.x, pt.y);
    ::SendMessageW(wnd.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(wnd.m_hWnd, WM_LBUTTONUP, 0, at);
  }
  CAfxDesktop::ProcessEvents();
}

CSize CursorSize(const CWnd&, CPoint* pHotSpot) {
  ICONINFO info{};
  if (!::GetIconInfo(::GetCursor(), &info)) return CSize(0, 0);
  BITMAP bm{};
  ::GetObjectW(info.hbmMask, sizeof bm, &bm);
  // Without a colour bitmap the mask holds the AND and XOR halves.
  const int cy = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  if (pHotSpot) *pHotSpot = CPoint(static_cast<int>(info.xHotspot), static_cast<int>(info.yHotspot));
  // GetIconInfo makes new bitmaps for the caller, who has to delete them.
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  // A 32 by 64 mask without a colour bitmap gives a 32 by 32 cursor.
  return CSize(bm.bmWidth, cy);
}

// Returns the client area row by row from the top, so pixel (x, y) is at y * *pcx + x. The pointer
// must not be null; on failure the width is 0 and the vector empty.
std::vector<COLORREF> Pixels(const CWnd& wnd, int* pcx) {
  std::vector<COLORREF> pixels;
  *pcx = 0;
  RECT rc{};
  if (!wnd.m_hWnd || !::GetClientRect(wnd.m_hWnd, &rc)) return pixels;
  const int cx = rc.right, cy = rc.bottom;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cx;
  bi.bmiHeader.biHeight = -cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  HDC mem = ::CreateCompatibleDC(screen);
  void* pBits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
  if (bmp && pBits) {
    HGDIOBJ old = ::SelectObject(mem, bmp);
    if (::PrintWindow(wnd.m_hWnd, mem, PW_CLIENTONLY)) {
      const auto* p = static_cast<const BYTE*>(pBits);
      *pcx = cx;
      // The bitmap stores blue, green, red and an unused byte, while RGB takes red first.
      for (int i = 0; i < cx * cy; ++i) pixels.push_back(RGB(p[4 * i + 2], p[4 * i + 1], p[4 * i]));
    }
    ::SelectObject(mem, old);
  }
  if (bmp) ::DeleteObject(bmp);
  ::DeleteDC(mem);
  ::ReleaseDC(nullptr, screen);
  return pixels;
}

namespace {
BOOL CALLBACK AddLabel(HWND h, LPARAM lParam) {
  wchar_t cls[16] = {};
  ::GetClassNameW(h, cls, 16);
  if (std::wstring(cls) == L"Static") {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
    reinterpret_cast<std::vector<std::string>*>(lParam)->push_back(AfxUtf8(text));
  }
  // TRUE keeps the enumeration going to the next window.
  return TRUE;
}
}  // namespace

std::vector<std::string> Labels(const CWnd& wnd) {
  std::vector<std::string> texts;
  // The enumeration ends before the call returns, so the callback can fill the local vector. It
  // also reaches children of children, and hidden ones.
  if (wnd.m_hWnd) ::EnumChildWindows(wnd.m_hWnd, &AddLabel, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool ChooseSystemMenu(const CWnd& wnd, const char* pszEntry, std::vector<std::string>* pEntries) {
  HMENU menu = wnd.m_hWnd ? ::GetSystemMenu(wnd.m_hWnd, FALSE) : nullptr;
  UINT nChosen = 0;
  for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    // Separators have no text and are skipped.
    if (!::GetMenuStringW(menu, static_cast<UINT>(i), text, 127, MF_BYPOSITION)) continue;
    std::string entry = AfxUtf8(text);
    // "Close\tAlt+F4" becomes "Close"; without a tab the whole text is kept. An ampersand marking
    // the access key stays in, so pszEntry has to contain it too.
    entry = entry.substr(0, entry.find('\t'));  // without the key shown beside it
    if (pEntries) pEntries->push_back(entry);
    // The loop runs on after a match so that pEntries receives the full list.
    if (entry == (pszEntry ? pszEntry : "")) nChosen = ::GetMenuItemID(menu, i);
  }
  if (nChosen) ::SendMessageW(wnd.m_hWnd, WM_SYSCOMMAND, nChosen, 0);
  CAfxDesktop::ProcessEvents();
  return nChosen != 0;
}

void DropDown(const CWnd& dlg, int nID) {
  if (HWND h = Control(dlg, nID)) {
    ::SendMessageW(h, CB_SHOWDROPDOWN, TRUE, 0);
    ::SendMessageW(h, CB_SHOWDROPDOWN, FALSE, 0);
  }
  CAfxDesktop::ProcessEvents();
}

void WindowEvents::Shown() {
  ++m_nShows;
  // The callback is taken out before it is called, so it runs once even if it shows the window
  // again.
  if (m_onShow) std::exchange(m_onShow, nullptr)();
}

namespace {
LRESULT CALLBACK CountEvents(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* pEvents = reinterpret_cast<WindowEvents*>(data);
  if (msg == WM_PAINT) ++pEvents->m_nPaints;
  // A nonzero wParam means the window is being shown; hiding is not counted.
  if (msg == WM_SHOWWINDOW && wParam) pEvents->Shown();
  return ::DefSubclassProc(h, msg, wParam, lParam);
}
}  // namespace

// Keeps the bare handle, so the destructor need not touch the CWnd, which may be gone by then.
struct WindowEvents::Hook {
  HWND h;
};

WindowEvents::WindowEvents(const CWnd& wnd) : m_pHook(new Hook{wnd.m_hWnd}) {
  // The window keeps this object's address until the destructor runs, so the object must not move.
  if (m_pHook->h) ::SetWindowSubclass(m_pHook->h, &CountEvents, 1, reinterpret_cast<DWORD_PTR>(this));
}

WindowEvents::~WindowEvents() {
  // The window may have been destroyed first. Removal needs the same procedure and ID as the
  // constructor used.
  if (m_pHook->h && ::IsWindow(m_pHook->h)) ::RemoveWindowSubclass(m_pHook->h, &CountEvents, 1);
}

}  // namespace afxdrive
