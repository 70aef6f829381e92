// Windows on the system's own windows: the record of each window, the one
// dispatcher, the keyboard rules the layer keeps on every system, and CWnd.
#include <algorithm>
#include <unordered_map>

#include "afxlayer_p.h"
#include "afxwide_win.h"
#include "afxwin_win.h"

// ---------------------------------------------------------------- records
namespace {
// The map holds plain pointers and owns no record; each record removes itself in its destructor.
// As a local static it exists from the first call on, whichever source asks first.
std::unordered_map<HWND, AfxWinRecord*>& Registry() {
  static std::unordered_map<HWND, AfxWinRecord*> registry;
  return registry;
}
}  // namespace

AfxWinRecord* AfxWinRecord::Find(HWND h) {
  const auto it = Registry().find(h);
  return it == Registry().end() ? nullptr : it->second;
}

AfxWinRecord* AfxWinRecord::Containing(HWND h) {
  if (AfxWinRecord* r = Find(h)) return r;
  // A drop-down combo's edit field stands for the combo.
  wchar_t cls[32] = {};
  // The edit field has no record of its own, so its parent is looked up, but only if that is a
  // combo box. For a plain child window without a record the result stays null.
  HWND parent = h ? ::GetParent(h) : nullptr;
  if (parent && ::GetClassNameW(parent, cls, 32) && ::lstrcmpiW(cls, L"ComboBox") == 0) return Find(parent);
  return nullptr;
}

void AfxWinRecord::Register(HWND h) {
  hWnd = h;
  Registry()[h] = this;
}

AfxWinRecord::~AfxWinRecord() {
  // The entry goes first, so that messages sent while the tool tip window is destroyed below can
  // no longer find this half-dismantled record. The list window is not destroyed here; it only
  // loses its property.
  Registry().erase(hWnd);
  Unlink(hWnd);
  if (hTipList) ::RemovePropW(hTipList, L"AfxCombo");
  if (hTip) ::DestroyWindow(hTip);
}

// ---------------------------------------------------------------- primitives
AfxWndRecord* AfxRecordOf(HWND hWnd) { return AfxWinRecord::Find(hWnd); }
AfxWndRecord* AfxRecordContaining(HWND hWnd) { return AfxWinRecord::Containing(hWnd); }
HWND AfxHandleOf(const AfxWndRecord* r) { return static_cast<const AfxWinRecord*>(r)->hWnd; }
void AfxAttached(AfxWndRecord*) {}
DWORD AfxRecordStyle(const AfxWndRecord* r) {
  return static_cast<DWORD>(::GetWindowLongW(AfxHandleOf(r), GWL_STYLE));
}
// IsWindowVisible also checks the parents, so a control on a hidden page counts as unreachable
// even if its own style says visible.
bool AfxRecordReachable(const AfxWndRecord* r) {
  return ::IsWindowVisible(AfxHandleOf(r)) && ::IsWindowEnabled(AfxHandleOf(r));
}
void AfxTabFocus(AfxWndRecord* r, bool) {
  ::SetFocus(AfxHandleOf(r));
  // Selects the whole text, as the dialog manager does when Tab enters an edit field, so that
  // typing replaces it.
  if (r->kind == AfxCtl::Edit) ::SendMessageW(AfxHandleOf(r), EM_SETSEL, 0, -1);
}
void AfxPressButton(AfxWndRecord* r) { ::SendMessageW(AfxHandleOf(r), BM_CLICK, 0, 0); }
void AfxComboAppend(AfxWndRecord* r, const char* pszItem) {
  ::SendMessageW(AfxHandleOf(r), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AfxWinWide(pszItem).c_str()));
}

std::wstring AfxWinWide(const char* psz) { return AfxWide(psz ? psz : ""); }

CString AfxWinText(HWND h) {
  const int n = ::GetWindowTextLengthW(h);
  // One more than the length, because GetWindowTextW counts the terminator in its size. The
  // reported length may exceed the real one, so the text is cut to what was copied: for "abc", n
  // is 3, the buffer 4 and got 3.
  std::wstring text(static_cast<size_t>(std::max(n, 0)) + 1, L'\0');
  const int got = ::GetWindowTextW(h, text.data(), n + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return CString(AfxUtf8(text));
}

HINSTANCE AfxWinInstance() { return ::GetModuleHandleW(nullptr); }

// GetActiveWindow knows only this thread's windows and gives null while another program is in
// front; the main window then serves as owner, if there is one.
HWND AfxWinActiveWindow() {
  if (HWND h = ::GetActiveWindow()) return h;
  if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd) return pApp->m_pMainWnd->m_hWnd;
  return nullptr;
}

// ---------------------------------------------------------------- dispatcher
namespace {
// One message being handled. Each context lives on the stack of its AfxWinCallWndProc call and
// links to the one it interrupted, so messages sent from inside a handler nest.
struct MsgContext {
  CWnd* pWnd;
  HWND hWnd;
  UINT nMsg;
  WPARAM wParam;
  LPARAM lParam;
  WNDPROC pfnSuper;
  bool* pbDefault;
  bool bDefaultDone;
  LRESULT lDefault;
  MsgContext* pPrev;
};
MsgContext* g_pCurrentMsg = nullptr;

// Default processing happens at most once per message; later calls return the first result. The
// flag is set before the call, so a re-entry from the control's procedure cannot start it again.
// With neither a procedure nor pbDefault the result is 0.
LRESULT RunDefault(MsgContext* ctx) {
  if (ctx->bDefaultDone) return ctx->lDefault;
  ctx->bDefaultDone = true;
  if (ctx->pfnSuper)
    ctx->lDefault = ::CallWindowProcW(ctx->pfnSuper, ctx->hWnd, ctx->nMsg, ctx->wParam, ctx->lParam);
  else if (ctx->pbDefault)
    *ctx->pbDefault = true;
  return ctx->lDefault;
}
}  // namespace

LRESULT AfxWinCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, WNDPROC pfnSuper,
                          bool* pbDefault) {
  MsgContext ctx{pWnd, hWnd, nMsg, wParam, lParam, pfnSuper, pbDefault, false, 0, g_pCurrentMsg};
  g_pCurrentMsg = &ctx;
  // The callback makes the interrupted message current again. It must run before this function
  // returns, because ctx dies with the frame and g_pCurrentMsg would dangle.
  return AfxGuardedWindowProc(pWnd, nMsg, wParam, lParam, [&ctx] { g_pCurrentMsg = ctx.pPrev; });
}

LRESULT AfxCallWndProc(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return AfxWinCallWndProc(pWnd, pWnd->m_hWnd, nMsg, wParam, lParam, nullptr, nullptr);
}

// ---------------------------------------------------------------- keyboard
namespace {
// Enter, Escape and Tab in a child page stay in the page, as they do on
// the layer's other back end: the dialog manager would hand Enter and Escape
// to the top dialog and Tab to its controls. Enter on a focused push button
// presses that button in every dialog: the dialog manager would press the
// default button instead when the focus came by SetFocus rather than by Tab.
bool PreTranslate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  const WPARAM key = msg.wParam;
  if (key != VK_RETURN && key != VK_ESCAPE && key != VK_TAB) return false;
  // Combinations with Ctrl or Alt are not the layer's keys and go on to the normal path.
  if ((::GetKeyState(VK_CONTROL) & 0x8000) || (::GetKeyState(VK_MENU) & 0x8000)) return false;
  AfxWinRecord* c = AfxWinRecord::Containing(msg.hwnd);
  if (!c || c->bDialog || !c->pWnd || !c->pOwner) return false;
  // The type bits are 0 for a plain push button and 1 for a default one; check boxes, radio
  // buttons and group boxes have higher values and fail the test.
  const bool bPushButton = c->kind == AfxCtl::Button &&
                           (AfxRecordStyle(c) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON && c->hWnd == msg.hwnd;
  // An owner without WS_CHILD is a top-level dialog, not a page. There only Enter on a push button
  // is taken over, and the dialog manager gets the rest.
  if (!(AfxRecordStyle(c->pOwner) & WS_CHILD) && !(key == VK_RETURN && bPushButton)) return false;
  // An open list needs these keys itself, for instance Enter to accept and Escape to close.
  if (c->kind == AfxCtl::ComboBox && ::SendMessageW(c->hWnd, CB_GETDROPPEDSTATE, 0, 0)) return false;
  const AfxDlgKey k = key == VK_RETURN                     ? AfxDlgKey::Enter
                      : key == VK_ESCAPE                   ? AfxDlgKey::Escape
                      : (::GetKeyState(VK_SHIFT) & 0x8000) ? AfxDlgKey::BackTab
                                                           : AfxDlgKey::Tab;
  return AfxDialogKey(c, k);
}
}  // namespace

void AfxWinPumpMessage(MSG& msg) {
  if (PreTranslate(msg)) return;
  // The root window is used, not the direct parent, so a control inside a child page reaches the
  // top dialog's keyboard handling. Thread messages have no window and go straight to dispatch.
  HWND top = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  AfxWinRecord* r = top ? AfxWinRecord::Find(top) : nullptr;
  // IsDialogMessageW has already translated and dispatched what it accepts, so going on would
  // deliver the message twice.
  if (r && r->bDialog && ::IsDialogMessageW(top, &msg)) return;
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

// ---------------------------------------------------------------- CWnd
CWnd::~CWnd() { DestroyWindow(); }

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // Record and object let go of each other before the system call, so messages sent during
  // destruction no longer find this object through the record. That matters when the call comes
  // from the destructor, where derived parts are already gone.
  if (AfxWinRecord* r = AfxWinRecord::Find(h)) r->pWnd = nullptr;
  m_hWnd = nullptr;
  return ::DestroyWindow(h);
}

CWnd* CWnd::GetParent() const {
  if (!m_hWnd) return nullptr;
  AfxWinRecord* r = AfxWinRecord::Find(m_hWnd);
  // The recorded owner wins, even if its object is gone and the result is null. Only without one
  // does the search climb to the nearest system parent that has a CWnd.
  if (r && r->pOwner) return r->pOwner->pWnd;
  for (HWND p = ::GetParent(m_hWnd); p; p = ::GetParent(p))
    if (CWnd* pWnd = FromHandle(p)) return pWnd;
  return nullptr;
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
  if (m_hWnd) AfxSetControlText(m_hWnd, CString(lpszString));
}

void CWnd::GetWindowText(CString& rString) const { rString = m_hWnd ? AfxWinText(m_hWnd) : CString(); }

// Measured on the converted UTF-8 text, so it fits what GetWindowText hands out and not the
// system's count of wide characters.
int CWnd::GetWindowTextLength() const { return m_hWnd ? AfxWinText(m_hWnd).GetLength() : 0; }

// The result tells whether the window was visible before, not whether the call worked.
BOOL CWnd::ShowWindow(int nCmdShow) { return m_hWnd && ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return m_hWnd && ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return m_hWnd && ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return m_hWnd && ::IsIconic(m_hWnd); }

CWnd* CWnd::SetFocus() {
  CWnd* pOld = GetFocus();
  if (m_hWnd) ::SetFocus(m_hWnd);  // a dialog hands it on to its last or first control
  return pOld;
}

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

void CWnd::GetClientRect(CRect* lpRect) const {
  RECT rc{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &rc);
  *lpRect = CRect(rc.left, rc.top, rc.right, rc.bottom);
}

void CWnd::GetWindowRect(CRect* lpRect) const {
  RECT rc{};
  if (m_hWnd) {
    ::GetWindowRect(m_hWnd, &rc);
    // A child's rectangle is given in its parent's client coordinates, the ones MoveWindow and
    // SetWindowPos take. With the parent's client area at (100, 200) on the screen, a child at
    // (110, 220) yields (10, 20). Other windows keep screen coordinates.
    if (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD)
      ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&rc), 2);
  }
  *lpRect = CRect(rc.left, rc.top, rc.right, rc.bottom);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  if (!m_hWnd) return FALSE;
  // Null means the top, just like &wndTop; to leave the stacking order alone, pass SWP_NOZORDER.
  HWND after = pWndInsertAfter && pWndInsertAfter != &wndTop ? pWndInsertAfter->m_hWnd : HWND_TOP;
  return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  if (m_hWnd) ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::Invalidate(BOOL bErase) {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::UpdateWindow() {
  if (m_hWnd) ::UpdateWindow(m_hWnd);
}

DWORD CWnd::GetStyle() const { return m_hWnd ? static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)) : 0; }
DWORD CWnd::GetExStyle() const {
  return m_hWnd ? static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)) : 0;
}
LONG CWnd::GetWindowLong(int nIndex) const { return m_hWnd ? ::GetWindowLongW(m_hWnd, nIndex) : 0; }

LONG CWnd::SetWindowLong(int nIndex, LONG dwNewLong) {
  if (!m_hWnd) return 0;
  const LONG old = ::SetWindowLongW(m_hWnd, nIndex, dwNewLong);
  // ShowWindow follows the WS_VISIBLE bit of the new style, without activating the window, and the
  // repaint lets the other style bits show.
  if (nIndex == GWL_STYLE) {
    ::ShowWindow(m_hWnd, (dwNewLong & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  return old;
}

// The control uses the handle without copying it, so the font must outlive its use there.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  if (m_hWnd && pFont && pFont->m_hObject)
    ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont->m_hObject), bRedraw);
}

CFont* CWnd::GetFont() const {
  AfxWinRecord* r = m_hWnd ? AfxWinRecord::Find(m_hWnd) : nullptr;
  if (!r) return nullptr;
  HFONT h = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  // A null answer means that no font was set, so a stock font fills the wrapper. The wrapper
  // belongs to the record: the next call refills it, and the pointer is invalid once the record is
  // gone.
  if (!h) h = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  r->fontWrapper.m_hObject = h;
  return &r->fontWrapper;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  if (!m_hWnd) return nullptr;
  return reinterpret_cast<HICON>(
      ::SendMessageW(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  if (!m_hWnd) return nullptr;
  return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

// The program's entries go into the real system menu once its dialog is
// initialised (AfxWinSyncSystemMenu); until then they are kept here.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  AfxWinRecord* r = m_hWnd ? AfxWinRecord::Find(m_hWnd) : nullptr;
  if (!r || !(::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_SYSMENU)) return nullptr;
  if (bRevert || !r->sysMenu) {
    HMENU hMenu = ::GetSystemMenu(m_hWnd, bRevert);
    // Reverting resets the menu but returns no handle, so a second call fetches the fresh one to
    // copy.
    if (bRevert) hMenu = ::GetSystemMenu(m_hWnd, FALSE);
    r->sysMenu = std::make_unique<CMenu>();
    const int n = hMenu ? ::GetMenuItemCount(hMenu) : 0;
    for (int i = 0; i < n; ++i) {
      wchar_t text[128] = {};
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
      info.dwTypeData = text;
      // One less than the buffer, which keeps room for the terminator; longer texts are cut.
      info.cch = 127;
      ::GetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &info);
      r->sysMenu->AppendMenu((info.fType & MFT_SEPARATOR) ? MF_SEPARATOR : MF_STRING, info.wID,
                             AfxUtf8(text).c_str());
    }
    // Everything copied so far is in the real menu already. With 7 system items, entries the
    // program appends start at index 7, and only those are still to be transferred.
    r->nSysMenuSynced = n;
    if (bRevert) return nullptr;
  }
  return r->sysMenu.get();
}

CWnd* CWnd::SetCapture() {
  // Read before the change, since afterwards it would name this window.
  CWnd* pOld = GetCapture();
  if (m_hWnd) ::SetCapture(m_hWnd);
  return pOld;
}

CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

LRESULT CWnd::Default() {
  MsgContext* ctx = g_pCurrentMsg;
  // Only the innermost message counts, and only if it is this window's; outside a handler the
  // answer is 0.
  if (!ctx || ctx->pWnd != this) return 0;
  return RunDefault(ctx);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  MsgContext* ctx = g_pCurrentMsg;
  // The same message with unchanged arguments is the one being handled, so it shares the once-only
  // rule of Default(). A changed argument makes it a new message, processed directly below.
  if (ctx && ctx->pWnd == this && ctx->nMsg == message && ctx->wParam == wParam && ctx->lParam == lParam)
    return RunDefault(ctx);
  if (!m_hWnd) return 0;
  // A message the program sent itself: the system's own processing.
  AfxWinRecord* r = AfxWinRecord::Find(m_hWnd);
  // Calls the control's own procedure directly; sending the message would bring it back to this
  // object's handlers.
  if (r && r->pfnSuper) return ::CallWindowProcW(r->pfnSuper, m_hWnd, message, wParam, lParam);
  if (r && r->bDialog) return ::DefDlgProcW(m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}
