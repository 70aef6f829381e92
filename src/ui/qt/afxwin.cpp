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
  return AfxGuardedWindowProc(pWnd, nMsg, wParam, lParam, [&ctx] { g_pCurrentMsg = ctx.pPrev; });
}

LRESULT AfxCallWndProc(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return AfxCallWndProcQt(pWnd, nMsg, wParam, lParam, nullptr, nullptr);
}

CWnd* AfxCurrentMessageWnd() { return g_pCurrentMsg ? g_pCurrentMsg->pWnd : nullptr; }

QWidget* AfxActiveWidget() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd)
    return pApp->m_pMainWnd->m_hWnd->widget;
  return nullptr;
}

// ---------------------------------------------------------------- AfxWindow
namespace {
QHash<const QWidget*, AfxWindow*>& Registry() {
  static QHash<const QWidget*, AfxWindow*> registry;
  return registry;
}
}  // namespace

AfxWindow::AfxWindow(QWidget* pWidget, AfxCtl k, bool bDlg, int id, DWORD style, DWORD exStyle)
    : QObject(pWidget), widget(pWidget), kind(k), bDialog(bDlg), nID(id), dwStyle(style), dwExStyle(exStyle) {
  Registry().insert(pWidget, this);
  pWidget->installEventFilter(this);
  fontWrapper.m_hObject = static_cast<AfxGdiHandle*>(&windowFont);
}

AfxWindow::~AfxWindow() {
  fontWrapper.Detach();
  Registry().remove(widget);
  if (pWnd && pWnd->m_hWnd == this) pWnd->m_hWnd = nullptr;
  if (pDefaultWnd && pDefaultWnd->m_hWnd == this) pDefaultWnd->m_hWnd = nullptr;
  if (pOwner) std::erase(pOwner->controls, this);
  for (AfxWindow* c : controls) c->pOwner = nullptr;
}

AfxWindow* AfxWindow::FromWidget(const QWidget* pWidget) { return Registry().value(pWidget, nullptr); }

QWidget* AfxGetWidget(const CWnd* pWnd) { return pWnd && pWnd->m_hWnd ? pWnd->m_hWnd->widget : nullptr; }

AfxWindow* AfxWindow::Containing(const QWidget* pWidget) {
  for (; pWidget; pWidget = pWidget->parentWidget())
    if (AfxWindow* w = FromWidget(pWidget)) return w;
  return nullptr;
}

void AfxWindow::Watch(QObject* pObject) { pObject->installEventFilter(this); }

void AfxWindow::Attach(CWnd* p) {
  pWnd = p;
  p->m_hWnd = this;
  // Mouse moves without a button reach only windows that ask for them.
  if (p->FindMessageEntry(WM_MOUSEMOVE) || p->FindMessageEntry(WM_SETCURSOR)) widget->setMouseTracking(true);
}

AfxWindow* AfxWindow::FindControl(int id) const {
  for (AfxWindow* c : controls)
    if (c->nID == id) return c;
  return nullptr;
}

void AfxWindow::SendNotify(UINT nCode) {
  if (pOwner && pOwner->pWnd)
    AfxCallWndProc(pOwner->pWnd, WM_COMMAND, MAKEWPARAM(nID, nCode), reinterpret_cast<LPARAM>(this));
}

namespace {
QWidget* FocusTarget(AfxWindow* c) { return c->widget->focusProxy() ? c->widget->focusProxy() : c->widget; }

bool CanTakeTabFocus(AfxWindow* c) {
  return (c->dwStyle & WS_TABSTOP) && c->widget->isVisible() && c->widget->isEnabled();
}
}  // namespace

// Tab and Shift+Tab in a child page go round the page's own fields in
// template order, as the page's dialog manager would keep them.
bool AfxWindow::HandleTab(QKeyEvent* e) {
  const bool bBack = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
  if (e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab) return false;
  if (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
  AfxWindow* pPage = pOwner;
  if (bDialog || !pPage || pPage->widget->isWindow()) return false;
  const std::vector<AfxWindow*>& all = pPage->controls;
  const auto it = std::find(all.begin(), all.end(), this);
  if (it == all.end()) return false;
  const int n = static_cast<int>(all.size());
  const int from = static_cast<int>(it - all.begin());
  for (int step = 1; step <= n; ++step) {
    AfxWindow* c = all[static_cast<size_t>(((bBack ? from - step : from + step) % n + n) % n)];
    if (!CanTakeTabFocus(c)) continue;
    FocusTarget(c)->setFocus(bBack ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
  }
  return true;
}

bool AfxWindow::HandleKey(QKeyEvent* e) {
  if (HandleTab(e)) return true;
  const bool bEnter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool bEscape = e->key() == Qt::Key_Escape;
  if ((!bEnter && !bEscape) || (e->modifiers() & ~Qt::KeypadModifier)) return false;
  if (bEnter && kind == AfxCtl::Button && !bDialog && (dwStyle & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
    static_cast<QAbstractButton*>(widget)->click();
    return true;
  }
  // Anything else is the dialog's OK or Cancel command; a page keeps its own.
  AfxWindow* pDlg = bDialog ? this : pOwner;
  if (!pDlg || !pDlg->pWnd) return false;
  const int id = bEnter ? IDOK : IDCANCEL;
  AfxCallWndProc(pDlg->pWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(pDlg->FindControl(id)));
  return true;
}

bool AfxWindow::eventFilter(QObject* pWatched, QEvent* e) {
  if (!pWnd) return false;
  switch (e->type()) {
    case QEvent::KeyPress:
      return HandleKey(static_cast<QKeyEvent*>(e));
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() != Qt::LeftButton || !Handles(WM_LBUTTONDOWN)) return false;
      const QPoint pt = static_cast<QWidget*>(pWatched)->mapTo(widget, me->position().toPoint());
      AfxCallWndProcQt(pWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x(), pt.y()), pWatched, e);
      return true;
    }
    case QEvent::Enter:
    case QEvent::MouseMove: {
      if (pWatched != widget) return false;
      if (Handles(WM_SETCURSOR))
        AfxCallWndProc(pWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(this),
                       MAKELPARAM(HTCLIENT, e->type() == QEvent::Enter ? 0 : WM_MOUSEMOVE));
      if (e->type() != QEvent::MouseMove || !Handles(WM_MOUSEMOVE)) return false;
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint pt = me->position().toPoint();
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
      if (!bDialog || pWatched != widget || !sysMenu) return false;
      QMenu menu(widget);
      for (const CMenu::Item& item : sysMenu->GetItems()) {
        if (item.nFlags & MF_SEPARATOR) {
          menu.addSeparator();
          continue;
        }
        const UINT_PTR id = item.nID;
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

bool AfxWindow::PaintStatic() {
  CDC dc;
  dc.m_crText = RGB(0, 0, 0);
  const auto hbr = reinterpret_cast<HBRUSH>(
      AfxCallWndProc(pWnd, WM_REFLECT_BASE + WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), CTLCOLOR_STATIC));
  if (!hbr) return false;  // the control paints as usual
  auto* label = static_cast<QLabel*>(widget);
  QPainter painter(widget);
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

CWnd* CWnd::FromHandle(HWND hWnd) { return hWnd ? hWnd->pWnd : nullptr; }

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!hWnd || m_hWnd) return FALSE;
  hWnd->Attach(this);
  PreSubclassWindow();
  return TRUE;
}

HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  if (!h) return nullptr;
  m_hWnd = nullptr;
  h->pWnd = h->pDefaultWnd.get();
  if (h->pWnd) h->pWnd->m_hWnd = h;
  return h;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  QWidget* w = m_hWnd->widget;
  m_hWnd->pWnd = nullptr;
  m_hWnd = nullptr;
  delete w;
  return TRUE;
}

CWnd* CWnd::GetParent() const {
  if (!m_hWnd) return nullptr;
  if (m_hWnd->pOwner) return m_hWnd->pOwner->pWnd;
  AfxWindow* p = AfxWindow::Containing(m_hWnd->widget->parentWidget());
  return p ? p->pWnd : nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  AfxWindow* c = m_hWnd ? m_hWnd->FindControl(nID) : nullptr;
  return c ? c->pWnd : nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_hWnd ? m_hWnd->nID : 0; }

void CWnd::SetWindowText(LPCTSTR lpszString) {
  if (m_hWnd) m_hWnd->SetText(QString::fromUtf8(lpszString ? lpszString : ""));
}

void CWnd::GetWindowText(CString& rString) const {
  rString = m_hWnd ? CString(m_hWnd->Text().toStdString()) : CString();
}

int CWnd::GetWindowTextLength() const {
  return m_hWnd ? static_cast<int>(m_hWnd->Text().toUtf8().size()) : 0;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
  if (!m_hWnd) return FALSE;
  QWidget* w = m_hWnd->widget;
  const BOOL bWasVisible = !w->isHidden();
  w->setVisible(nCmdShow != SW_HIDE);
  return bWasVisible;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  if (!m_hWnd) return FALSE;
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
      if (last && last != w && w->isAncestorOf(last) && last->isVisible() && last->isEnabled()) {
        last->setFocus(Qt::OtherFocusReason);
        return pOld;
      }
      for (AfxWindow* c : m_hWnd->controls) {
        if (CanTakeTabFocus(c)) {
          FocusTarget(c)->setFocus(Qt::OtherFocusReason);
          return pOld;
        }
      }
    }
    w->setFocus(Qt::OtherFocusReason);
  }
  return pOld;
}

CWnd* CWnd::GetFocus() {
  AfxWindow* w = AfxWindow::Containing(QApplication::focusWidget());
  return w ? w->pWnd : nullptr;
}

void CWnd::GetClientRect(CRect* lpRect) const {
  *lpRect = m_hWnd ? CRect(0, 0, m_hWnd->widget->width(), m_hWnd->widget->height()) : CRect();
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
    if (g == w->geometry() && owner && owner->frameGeometry() != owner->geometry()) {
      const QRect outer = owner->frameGeometry(), inner = owner->geometry();
      g = g.marginsAdded(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                  outer.right() - inner.right(), outer.bottom() - inner.bottom()));
      g.moveTopLeft(w->pos());
    }
  }
  *lpRect = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

CRect AfxGetWorkArea(const CWnd* pWnd) {
  QWidget* w = pWnd && pWnd->m_hWnd ? pWnd->m_hWnd->widget->window() : nullptr;
  QScreen* screen = w ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return CRect();
  const QRect r = screen->availableGeometry();
  return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  if (!m_hWnd) return FALSE;
  QWidget* w = m_hWnd->widget;
  if (!(nFlags & SWP_NOMOVE)) w->move(x, y);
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
  if (m_hWnd) m_hWnd->widget->repaint();
}

DWORD CWnd::GetStyle() const {
  if (!m_hWnd) return 0;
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
    m_hWnd->widget->setVisible(m_hWnd->dwStyle & WS_VISIBLE);
    m_hWnd->widget->setEnabled(!(m_hWnd->dwStyle & WS_DISABLED));
    m_hWnd->UpdateFromStyle();
  } else if (nIndex == GWL_EXSTYLE) {
    m_hWnd->dwExStyle = static_cast<DWORD>(dwNewLong);
  }
  return old;
}

void CWnd::SetFont(CFont* pFont, BOOL /*bRedraw*/) {
  if (m_hWnd && pFont && pFont->m_hObject) m_hWnd->widget->setFont(AfxFontFromHandle(pFont->m_hObject));
}

CFont* CWnd::GetFont() const {
  if (!m_hWnd) return nullptr;
  m_hWnd->windowFont.font = m_hWnd->widget->font();
  return &m_hWnd->fontWrapper;
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  if (!m_hWnd) return nullptr;
  HICON& slot = bBigIcon ? m_hWnd->hBigIcon : m_hWnd->hSmallIcon;
  HICON old = std::exchange(slot, hIcon);
  if (hIcon) m_hWnd->widget->setWindowIcon(static_cast<AfxIconHandle*>(hIcon)->icon);
  return old;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return m_hWnd ? (bBigIcon ? m_hWnd->hBigIcon : m_hWnd->hSmallIcon) : nullptr;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  if (!m_hWnd || !(m_hWnd->dwStyle & WS_SYSMENU)) return nullptr;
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
  AfxWindow* w = AfxWindow::FromWidget(QWidget::mouseGrabber());
  return w ? w->pWnd : nullptr;
}

BOOL ReleaseCapture() {
  if (QWidget* w = QWidget::mouseGrabber()) w->releaseMouse();
  return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* pTarget = m_hWnd && m_hWnd->pWnd ? m_hWnd->pWnd : this;
  return AfxCallWndProc(pTarget, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  MsgContext* ctx = g_pCurrentMsg;
  if (!ctx || ctx->pWnd != this) return 0;
  return DefWindowProc(ctx->nMsg, ctx->wParam, ctx->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  MsgContext* ctx = g_pCurrentMsg;
  if (ctx && ctx->pWnd == this && ctx->nMsg == message && ctx->pEvent) {
    // The widget's own processing of the Qt event behind the message.
    if (!ctx->bDefaultDone) {
      ctx->bDefaultDone = true;
      static_cast<QObject*>(ctx->pTarget)->event(ctx->pEvent);
    }
    return 0;
  }
  if (message == WM_SYSCOMMAND && m_hWnd) {
    switch (wParam & 0xFFF0) {
      case SC_CLOSE:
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
