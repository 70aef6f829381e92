/*
 * Runs the MFC window model on Qt widgets. A CWnd is tied to an AfxWindow, which is both its
 * handle and an event filter on its widget. Qt events enter the filter, become window messages and
 * pass through AfxCallWndProcQt, which keeps a chain of messages in progress; a handler that falls
 * back on Default or DefWindowProc has the original event handed to the widget. CWnd's own methods
 * go the other way, turning calls into widget operations and reading state back from the widget.
 * CWnd and AfxWindow point at each other, so that link must be cut before the widget is deleted.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <algorithm>

#include "afxlayer_p.h"
#include "afxwin_p.h"

// ---------------------------------------------------------------- dispatcher
namespace {
// One message in progress. It lives on the stack of AfxCallWndProcQt, and pPrev links it to the
// message it interrupted, so nested sends work. pTarget and pEvent are null when no Qt event lies
// behind the message.
struct MsgContext {
  CWnd* pWnd;
  UINT nMsg;
  WPARAM wParam;
  LPARAM lParam;
  QObject* pTarget;
  QEvent* pEvent;
  bool bDefaultDone;
  MsgContext* pPrev;
};
MsgContext* g_pCurrentMsg = nullptr;

}  // namespace

LRESULT AfxCallWndProcQt(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, QObject* pTarget,
                         QEvent* pEvent) {
  MsgContext ctx{pWnd, nMsg, wParam, lParam, pTarget, pEvent, false, g_pCurrentMsg};
  g_pCurrentMsg = &ctx;
  // The callback takes the context off the chain. It must run before this function returns,
  // because ctx is a local and g_pCurrentMsg would otherwise point at a dead frame.
  return AfxGuardedWindowProc(pWnd, nMsg, wParam, lParam, [&ctx] { g_pCurrentMsg = ctx.pPrev; });
}

LRESULT AfxCallWndProc(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return AfxCallWndProcQt(pWnd, nMsg, wParam, lParam, nullptr, nullptr);
}

CWnd* AfxCurrentMessageWnd() { return g_pCurrentMsg ? g_pCurrentMsg->pWnd : nullptr; }

// Picks the parent for message boxes and file dialogs. A modal dialog comes first so that the new
// box opens above it; the main window serves when the application has no active window. Null means
// no parent.
QWidget* AfxActiveWidget() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd)
    return pApp->m_pMainWnd->m_hWnd->widget;
  return nullptr;
}

// ---------------------------------------------------------------- AfxWindow
namespace {
// Maps a widget to its AfxWindow. The constructor adds the entry and the destructor removes it, so
// a lookup does not return a deleted window.
QHash<const QWidget*, AfxWindow*>& Registry() {
  static QHash<const QWidget*, AfxWindow*> registry;
  return registry;
}
}  // namespace

AfxWindow::AfxWindow(QWidget* pWidget, AfxCtl k, bool bDlg, int id, DWORD style, DWORD exStyle)
    : QObject(pWidget), widget(pWidget), dwStyle(style), dwExStyle(exStyle) {
  kind = k;
  bDialog = bDlg;
  nID = id;
  Registry().insert(pWidget, this);
  pWidget->installEventFilter(this);
  fontWrapper.m_hObject = static_cast<AfxGdiHandle*>(&windowFont);
}

AfxWindow::~AfxWindow() {
  Registry().remove(widget);
  Unlink(this);
}

AfxWindow* AfxWindow::FromWidget(const QWidget* pWidget) { return Registry().value(pWidget, nullptr); }

QWidget* AfxGetWidget(const CWnd* pWnd) { return pWnd && pWnd->m_hWnd ? pWnd->m_hWnd->widget : nullptr; }

// Starts with the widget itself and climbs the parents, so an inner part, such as the line edit of
// a combo box, leads to the control around it.
AfxWindow* AfxWindow::Containing(const QWidget* pWidget) {
  for (; pWidget; pWidget = pWidget->parentWidget())
    if (AfxWindow* w = FromWidget(pWidget)) return w;
  return nullptr;
}

// Events of a further object then reach eventFilter with pWatched different from widget, which is
// why positions are mapped there and several cases test pWatched.
void AfxWindow::Watch(QObject* pObject) { pObject->installEventFilter(this); }

void AfxWindow::Attach(CWnd* p) {
  pWnd = p;
  p->m_hWnd = this;
  // Both links must be set first, as AfxAttached looks through the CWnd's message map.
  AfxAttached(this);
}

// ---------------------------------------------------------------- primitives
AfxWndRecord* AfxRecordOf(HWND hWnd) { return hWnd; }
AfxWndRecord* AfxRecordContaining(HWND hWnd) { return hWnd; }
HWND AfxHandleOf(const AfxWndRecord* r) { return AfxWindow::Of(const_cast<AfxWndRecord*>(r)); }

void AfxAttached(AfxWndRecord* r) {
  // Mouse moves without a button reach only windows that ask for them.
  AfxWindow* w = AfxWindow::Of(r);
  if (w->pWnd && (w->pWnd->FindMessageEntry(WM_MOUSEMOVE) || w->pWnd->FindMessageEntry(WM_SETCURSOR)))
    w->widget->setMouseTracking(true);
}

DWORD AfxRecordStyle(const AfxWndRecord* r) {
  const AfxWindow* w = AfxHandleOf(r);
  // These three bits are taken from the widget, since the stored copies may be out of date.
  // isHidden() reflects the widget's own state, so a shown control in a hidden dialog still
  // reports WS_VISIBLE.
  DWORD style = w->dwStyle & ~(WS_VISIBLE | WS_DISABLED | WS_CHILD);
  if (!w->widget->isHidden()) style |= WS_VISIBLE;
  if (!w->widget->isEnabled()) style |= WS_DISABLED;
  if (!w->widget->isWindow()) style |= WS_CHILD;
  return style;
}

bool AfxRecordReachable(const AfxWndRecord* r) {
  const AfxWindow* w = AfxHandleOf(r);
  // Unlike the style bits, isVisible() also requires the parents to be shown, so nothing in a
  // hidden dialog is reachable.
  return w->widget->isVisible() && w->widget->isEnabled();
}

namespace {
// A compound widget may pass its focus to an inner one, which must then be addressed directly.
QWidget* FocusTarget(AfxWindow* c) { return c->widget->focusProxy() ? c->widget->focusProxy() : c->widget; }
}  // namespace

void AfxTabFocus(AfxWndRecord* r, bool bBack) {
  FocusTarget(AfxWindow::Of(r))->setFocus(bBack ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

// The record must belong to a button widget, as the cast is unchecked. click() does nothing on a
// disabled button.
void AfxPressButton(AfxWndRecord* r) { static_cast<QAbstractButton*>(AfxWindow::Of(r)->widget)->click(); }

void AfxWindow::SendNotify(UINT nCode) {
  // The ID goes in the low word and the code in the high word: ID 1001 (0x3E9) with code 0x300
  // gives 0x030003E9. A control without an owner sends nothing.
  if (pOwner && pOwner->pWnd)
    AfxCallWndProc(pOwner->pWnd, WM_COMMAND, MAKEWPARAM(nID, nCode), reinterpret_cast<LPARAM>(this));
}

// Returns true when the dialog used the key, which keeps it from the widget. The keypad flag is
// dropped so that the keypad's Enter works like Return.
bool AfxWindow::HandleKey(QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab with Ctrl, Alt or the like stays with the widget. Shift+Tab may arrive as Key_Backtab
      // or as Key_Tab with Shift, and both go backwards.
      if (mods & ~Qt::ShiftModifier) return false;
      return AfxDialogKey(this, e->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? AfxDlgKey::BackTab
                                                                                          : AfxDlgKey::Tab);
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return !mods && AfxDialogKey(this, AfxDlgKey::Enter);
    case Qt::Key_Escape:
      return !mods && AfxDialogKey(this, AfxDlgKey::Escape);
    default:
      return false;
  }
}

// Returning true stops Qt from delivering the event, so after a handled message the widget sees it
// only if the handler calls the default processing. Returning false leaves the event to the
// widget.
bool AfxWindow::eventFilter(QObject* pWatched, QEvent* e) {
  // Before Attach and after DestroyWindow there is no CWnd to receive messages.
  if (!pWnd) return false;
  switch (e->type()) {
    case QEvent::KeyPress:
      return HandleKey(static_cast<QKeyEvent*>(e));
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() != Qt::LeftButton || !Handles(WM_LBUTTONDOWN)) return false;
      // The position is first mapped from the watched object to this widget; then a dialog's menu
      // bar is taken off. With a menu 20 pixels high, a press at y = 50 is reported as y = 30.
      const QPoint pt = static_cast<QWidget*>(pWatched)->mapTo(widget, me->position().toPoint()) -
                        QPoint(0, bDialog ? nMenuHeight : 0);
      AfxCallWndProcQt(pWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x(), pt.y()), pWatched, e);
      return true;
    }
    case QEvent::Enter:
    case QEvent::MouseMove: {
      if (pWatched != widget) return false;
      // Sent without the Qt event, so default handling of WM_SETCURSOR does not use up the mouse
      // event, which is still needed for WM_MOUSEMOVE or the widget.
      if (Handles(WM_SETCURSOR))
        AfxCallWndProc(pWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(this),
                       MAKELPARAM(HTCLIENT, e->type() == QEvent::Enter ? 0 : WM_MOUSEMOVE));
      if (e->type() != QEvent::MouseMove || !Handles(WM_MOUSEMOVE)) return false;
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint pt = me->position().toPoint() - QPoint(0, bDialog ? nMenuHeight : 0);
      const WPARAM flags = (me->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
      AfxCallWndProcQt(pWnd, WM_MOUSEMOVE, flags, MAKELPARAM(pt.x(), pt.y()), pWatched, e);
      return true;
    }
    case QEvent::Paint:
      if (pWatched != widget) return false;
      if (kind == AfxCtl::Static && !bDialog && Handles(WM_REFLECT_BASE + WM_CTLCOLOR)) return PaintStatic();
      if (!Handles(WM_PAINT)) return false;
      AfxCallWndProcQt(pWnd, WM_PAINT, 0, 0, pWatched, e);
      return true;
    case QEvent::Close:
      if (!bDialog || pWatched != widget) return false;
      // The close box is the system command; the dialog decides.
      e->ignore();
      AfxCallWndProc(pWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    case QEvent::ContextMenu: {
      // sysMenu is empty until GetSystemMenu has built it; until then a right click is left to Qt.
      if (!bDialog || pWatched != widget || !sysMenu) return false;
      QMenu menu(widget);
      for (const CMenu::Item& item : sysMenu->GetItems()) {
        if (item.nFlags & MF_SEPARATOR) {
          menu.addSeparator();
          continue;
        }
        const UINT_PTR id = item.nID;
        // The ID is captured by value because the loop variable is gone when the action fires;
        // pWnd is tested at that moment, not when the menu is built.
        menu.addAction(QString::fromUtf8(item.strText.str()), widget, [this, id] {
          if (pWnd) AfxCallWndProc(pWnd, WM_SYSCOMMAND, id, 0);
        });
      }
      menu.exec(static_cast<QContextMenuEvent*>(e)->globalPos());
      return true;
    }
    default:
      return false;
  }
}

// Lets the CWnd choose the colours of a static control. The CDC passed along has no painter, so
// SetTextColor and SelectObject only fill its fields, and these are used for drawing after the
// handler returns. A selected font must therefore still exist then.
bool AfxWindow::PaintStatic() {
  CDC dc;
  dc.m_crText = RGB(0, 0, 0);
  const auto hbr = reinterpret_cast<HBRUSH>(
      AfxCallWndProc(pWnd, WM_REFLECT_BASE + WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), CTLCOLOR_STATIC));
  if (!hbr) return false;  // the control paints as usual
  auto* label = static_cast<QLabel*>(widget);
  QPainter painter(widget);
  // With the null brush the background is left as it is, so what lies behind shows through.
  if (hbr != GetStockObject(NULL_BRUSH)) painter.fillRect(widget->rect(), widget->palette().window());
  painter.setFont(dc.m_pFont ? AfxFontFromHandle(dc.m_pFont->m_hObject) : widget->font());
  painter.setPen(AfxColorFromRef(dc.m_crText));
  int flags = Qt::TextWordWrap;
  const DWORD type = dwStyle & SS_TYPEMASK;
  flags |= type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  flags |= (dwStyle & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
  painter.drawText(widget->rect(), flags, label->text());
  return true;
}

// ---------------------------------------------------------------- CWnd
CWnd::~CWnd() { DestroyWindow(); }

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  QWidget* w = m_hWnd->widget;
  // The links are cut before the delete because Qt may still send events while the widget goes
  // down; eventFilter then sees no pWnd and stays out. Deleting the widget also deletes the
  // AfxWindow, its child object.
  m_hWnd->pWnd = nullptr;
  m_hWnd = nullptr;
  delete w;
  return TRUE;
}

CWnd* CWnd::GetParent() const {
  if (!m_hWnd) return nullptr;
  // An explicit owner wins; otherwise the nearest parent widget with an AfxWindow counts, skipping
  // plain Qt containers in between.
  if (m_hWnd->pOwner) return m_hWnd->pOwner->pWnd;
  AfxWindow* p = AfxWindow::Containing(m_hWnd->widget->parentWidget());
  return p ? p->pWnd : nullptr;
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
  if (m_hWnd) m_hWnd->SetText(QString::fromUtf8(lpszString ? lpszString : ""));
}

void CWnd::GetWindowText(CString& rString) const {
  rString = m_hWnd ? CString(m_hWnd->Text().toStdString()) : CString();
}

int CWnd::GetWindowTextLength() const {
  // Counts UTF-8 bytes, not characters, to match the text GetWindowText returns: "é" has length 2.
  return m_hWnd ? static_cast<int>(m_hWnd->Text().toUtf8().size()) : 0;
}

// Returns whether the window was shown before, not whether the call succeeded. SW_HIDE hides; any
// other command simply shows.
BOOL CWnd::ShowWindow(int nCmdShow) {
  if (!m_hWnd) return FALSE;
  QWidget* w = m_hWnd->widget;
  const BOOL bWasVisible = !w->isHidden();
  w->setVisible(nCmdShow != SW_HIDE);
  return bWasVisible;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  if (!m_hWnd) return FALSE;
  // The result is the earlier state, TRUE if the window was disabled, so it has to be read before
  // the change.
  const BOOL bWasDisabled = !m_hWnd->widget->isEnabled();
  m_hWnd->widget->setEnabled(bEnable != FALSE);
  return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->widget->isEnabled(); }
BOOL CWnd::IsWindowVisible() const { return m_hWnd && m_hWnd->widget->isVisible(); }
BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->widget->isMinimized(); }

CWnd* CWnd::SetFocus() {
  CWnd* pOld = GetFocus();
  if (m_hWnd) {
    QWidget* w = m_hWnd->widget;
    if (QWidget* proxy = w->focusProxy()) w = proxy;
    if (m_hWnd->bDialog) {
      // A dialog hands the focus on to the control that last had it, else to
      // its first tab stop.
      QWidget* last = w->focusWidget();
      // The remembered widget is used only if it is a real descendant that can take the focus now;
      // a control disabled or hidden since then falls through to the search below.
      if (last && last != w && w->isAncestorOf(last) && last->isVisible() && last->isEnabled()) {
        last->setFocus(Qt::OtherFocusReason);
        return pOld;
      }
      for (AfxWndRecord* r : m_hWnd->controls) {
        AfxWindow* c = AfxWindow::Of(r);
        if ((c->dwStyle & WS_TABSTOP) && AfxRecordReachable(c)) {
          FocusTarget(c)->setFocus(Qt::OtherFocusReason);
          return pOld;
        }
      }
    }
    // Reached by plain controls, and by dialogs in which no tab stop is reachable.
    w->setFocus(Qt::OtherFocusReason);
  }
  return pOld;
}

CWnd* CWnd::GetFocus() {
  AfxWindow* w = AfxWindow::Containing(QApplication::focusWidget());
  return w ? w->pWnd : nullptr;
}

// The menu bar lies inside the widget, so its height is taken off: a widget 300 high with a menu
// of 20 has a client height of 280.
void CWnd::GetClientRect(CRect* lpRect) const {
  *lpRect =
      m_hWnd ? CRect(0, 0, m_hWnd->widget->width(), m_hWnd->widget->height() - m_hWnd->nMenuHeight) : CRect();
}

void CWnd::GetWindowRect(CRect* lpRect) const {
  if (!m_hWnd) {
    *lpRect = CRect();
    return;
  }
  QWidget* w = m_hWnd->widget;
  QRect g = w->geometry();
  if (w->isWindow()) {
    g = w->frameGeometry();
    // Before the window is first shown its frame is not known; its owner's
    // frame is the best guess of it.
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    // A frame equal to the geometry means the decoration is not known yet; an owner whose frame
    // differs from its geometry can supply the margins.
    if (g == w->geometry() && owner && owner->frameGeometry() != owner->geometry()) {
      const QRect outer = owner->frameGeometry(), inner = owner->geometry();
      // With owner margins of 1 left, 30 top, 1 right and 1 bottom, a 200 by 100 window becomes
      // 202 by 131.
      g = g.marginsAdded(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                  outer.right() - inner.right(), outer.bottom() - inner.bottom()));
      // For a top-level widget pos() is the corner of the frame, so the enlarged rectangle is
      // moved there.
      g.moveTopLeft(w->pos());
    }
  } else {
    // A child is given relative to its parent; this takes off the menu height that SetWindowPos
    // adds, so the two agree.
    g.translate(0, -AfxMenuBarHeight(w));
  }
  *lpRect = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

CRect AfxGetWorkArea(const CWnd* pWnd) {
  QWidget* w = pWnd && pWnd->m_hWnd ? pWnd->m_hWnd->widget->window() : nullptr;
  QScreen* screen = w ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return CRect();
  const QRect r = screen->availableGeometry();
  // Right and bottom are computed from the width and height because QRect::right() is one less
  // than left + width.
  return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  if (!m_hWnd) return FALSE;
  QWidget* w = m_hWnd->widget;
  // Callers count y from below the parent's menu bar, while Qt counts from the top of the parent
  // widget. Move and size come before show, so the window appears in its final place.
  if (!(nFlags & SWP_NOMOVE)) w->move(x, y + AfxMenuBarHeight(w));
  if (!(nFlags & SWP_NOSIZE)) w->resize(cx, cy);
  if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter == &wndTop) w->raise();
  if (nFlags & SWP_SHOWWINDOW) w->show();
  if (nFlags & SWP_HIDEWINDOW) w->hide();
  return TRUE;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL /*bRepaint*/) {
  SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER);
}

void CWnd::Invalidate(BOOL /*bErase*/) {
  if (m_hWnd) m_hWnd->widget->update();
}

void CWnd::UpdateWindow() {
  // repaint() paints before it returns, whereas update() in Invalidate waits for the event loop
  // and merges requests.
  if (m_hWnd) m_hWnd->widget->repaint();
}

DWORD CWnd::GetStyle() const {
  if (!m_hWnd) return 0;
  // Visible and disabled come from the widget, as in AfxRecordStyle, but WS_CHILD is returned as
  // stored.
  DWORD style = m_hWnd->dwStyle & ~(WS_VISIBLE | WS_DISABLED);
  if (!m_hWnd->widget->isHidden()) style |= WS_VISIBLE;
  if (!m_hWnd->widget->isEnabled()) style |= WS_DISABLED;
  return style;
}

DWORD CWnd::GetExStyle() const { return m_hWnd ? m_hWnd->dwExStyle : 0; }

LONG CWnd::GetWindowLong(int nIndex) const {
  if (nIndex == GWL_STYLE) return static_cast<LONG>(GetStyle());
  if (nIndex == GWL_EXSTYLE) return static_cast<LONG>(GetExStyle());
  return 0;
}

LONG CWnd::SetWindowLong(int nIndex, LONG dwNewLong) {
  if (!m_hWnd) return 0;
  const LONG old = GetWindowLong(nIndex);
  if (nIndex == GWL_STYLE) {
    m_hWnd->dwStyle = static_cast<DWORD>(dwNewLong);
    // GetStyle reads these two states from the widget, so storing the bits alone would have no
    // effect. UpdateFromStyle runs last, when dwStyle already holds the new value.
    m_hWnd->widget->setVisible(m_hWnd->dwStyle & WS_VISIBLE);
    m_hWnd->widget->setEnabled(!(m_hWnd->dwStyle & WS_DISABLED));
    m_hWnd->UpdateFromStyle();
  } else if (nIndex == GWL_EXSTYLE) {
    m_hWnd->dwExStyle = static_cast<DWORD>(dwNewLong);
  }
  return old;
}

void CWnd::SetFont(CFont* pFont, BOOL /*bRedraw*/) {
  // The widget keeps its own copy of the QFont, so the CFont may be deleted afterwards.
  if (m_hWnd && pFont && pFont->m_hObject) m_hWnd->widget->setFont(AfxFontFromHandle(pFont->m_hObject));
}

CFont* CWnd::GetFont() const {
  if (!m_hWnd) return nullptr;
  // Refreshes one font object per window, so a later call overwrites what an earlier pointer
  // shows. The pointer belongs to the window.
  m_hWnd->windowFont.font = m_hWnd->widget->font();
  return &m_hWnd->fontWrapper;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  if (!m_hWnd) return nullptr;
  HICON& slot = bBigIcon ? m_hWnd->hBigIcon : m_hWnd->hSmallIcon;
  HICON old = std::exchange(slot, hIcon);
  // Both slots are remembered for GetIcon, but the widget has one icon, so the last one set shows.
  // Null clears the slot and leaves the widget's icon.
  if (hIcon) m_hWnd->widget->setWindowIcon(static_cast<AfxIconHandle*>(hIcon)->icon);
  return old;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return m_hWnd ? (bBigIcon ? m_hWnd->hBigIcon : m_hWnd->hSmallIcon) : nullptr;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  if (!m_hWnd || !(m_hWnd->dwStyle & WS_SYSMENU)) return nullptr;
  // The menu is built on first request and then kept, so items a caller appends stay in it. With
  // bRevert it is rebuilt in its standard form and null is returned, as in Win32.
  if (bRevert || !m_hWnd->sysMenu) {
    m_hWnd->sysMenu = std::make_unique<CMenu>();
    if (m_hWnd->dwStyle & WS_MINIMIZEBOX) m_hWnd->sysMenu->AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
    m_hWnd->sysMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    if (bRevert) return nullptr;
  }
  return m_hWnd->sysMenu.get();
}

CWnd* CWnd::SetCapture() {
  CWnd* pOld = GetCapture();
  if (m_hWnd) m_hWnd->widget->grabMouse();
  return pOld;
}

CWnd* CWnd::GetCapture() {
  // Only an exact match counts; a grab by an inner or foreign widget yields null.
  AfxWindow* w = AfxWindow::FromWidget(QWidget::mouseGrabber());
  return w ? w->pWnd : nullptr;
}

BOOL ReleaseCapture() {
  if (QWidget* w = QWidget::mouseGrabber()) w->releaseMouse();
  return TRUE;
}

LRESULT CWnd::Default() {
  MsgContext* ctx = g_pCurrentMsg;
  // Outside a message, or while another window's message is being handled, there is nothing to
  // repeat.
  if (!ctx || ctx->pWnd != this) return 0;
  return DefWindowProc(ctx->nMsg, ctx->wParam, ctx->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  MsgContext* ctx = g_pCurrentMsg;
  // All parts must match, so a handler that passes on a different message does not trigger the
  // widget's processing of the current event.
  if (ctx && ctx->pWnd == this && ctx->nMsg == message && ctx->pEvent) {
    // The widget's own processing of the Qt event behind the message.
    if (!ctx->bDefaultDone) {
      // Set before the call, so a second Default for the same message cannot process the event
      // twice. Calling event() directly bypasses event filters and so does not lead back into
      // eventFilter.
      ctx->bDefaultDone = true;
      static_cast<QObject*>(ctx->pTarget)->event(ctx->pEvent);
    }
    return 0;
  }
  if (message == WM_SYSCOMMAND && m_hWnd) {
    // The low four bits of a system command are reserved: 0xF063 & 0xFFF0 gives 0xF060, which is
    // SC_CLOSE.
    switch (wParam & 0xFFF0) {
      case SC_CLOSE:
        // Sent as a message of its own, so the window's WM_CLOSE handler decides what closing
        // means.
        SendMessage(WM_CLOSE);
        break;
      case SC_MINIMIZE:
        m_hWnd->widget->showMinimized();
        break;
      case SC_RESTORE:
        m_hWnd->widget->showNormal();
        break;
      default:
        break;
    }
  }
  return 0;
}
