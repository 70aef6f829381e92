/*
 * Plays the user against the Qt widgets behind the layer's windows, mostly with QTest's synthetic
 * clicks and keys. A call usually goes from a dialog and control ID to the CWnd, through its
 * m_hWnd to the Qt widget, and acts there; where that chain breaks, the call does nothing or
 * returns an empty or false result. Modal loops and menus hold up their caller, so steps meant for
 * inside them are queued on a zero timer beforehand. WindowEvents instead listens, through an
 * event filter on the window's widget.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <utility>

#include "afxdrive.h"
#include "afxwin_p.h"

namespace afxdrive {
namespace {
// Null when the dialog has no such control or the control has no window yet, so callers test the
// result before acting.
QWidget* Widget(const CWnd& dlg, int nID) {
  CWnd* p = dlg.GetDlgItem(nID);
  return p && p->m_hWnd ? p->m_hWnd->widget : nullptr;
}
// Keys go to the active window; a modal window shown from inside another
// one's handler is not always made active at once offscreen.
bool Activate(QWidget* w) {
  QWidget* win = w->window();
  if (QApplication::activeWindow() == win) return true;
  win->activateWindow();
  // Activation is only a request to the window system. The wait keeps events running until it is
  // granted, and gives false if it times out.
  return QTest::qWaitFor([win] { return QApplication::activeWindow() == win; });
}
}  // namespace

void Later(std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }

CWnd* Active() {
  // The modal widget goes first because a dialog opened from a handler may be up before it is the
  // active window.
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  AfxWindow* p = w ? AfxWindow::Containing(w) : nullptr;
  return p ? p->pWnd : nullptr;
}

bool Shown(const CWnd& dlg) {
  // The order matters: a window must be exposed before it can be expected to take activation.
  return dlg.m_hWnd && QTest::qWaitForWindowExposed(dlg.m_hWnd->widget) && Activate(dlg.m_hWnd->widget);
}

void Click(const CWnd& dlg, int nID) {
  QWidget* w = Widget(dlg, nID);
  if (!w) return;
  // A check box takes clicks on its box and label only, at its left.
  if (qobject_cast<QCheckBox*>(w))
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
  else
    QTest::mouseClick(w, Qt::LeftButton);
}

void Type(const CWnd& dlg, int nID, const char* psz) {
  CWnd* p = dlg.GetDlgItem(nID);
  QLineEdit* edit = p && p->m_hWnd ? p->m_hWnd->EditField() : nullptr;
  if (!edit) return;
  Activate(edit);
  edit->setFocus();
  edit->selectAll();
  // The selection is deleted by a key of its own so that an empty psz still clears the field;
  // keyClicks alone would then send nothing.
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, QString::fromUtf8(psz));
}

void Append(const CWnd& dlg, int nID, const char* psz) {
  CWnd* p = dlg.GetDlgItem(nID);
  QLineEdit* edit = p && p->m_hWnd ? p->m_hWnd->EditField() : nullptr;
  if (!edit) return;
  Activate(edit);
  edit->setFocus();
  // Moving to the end without marking also drops any selection, which the first typed key would
  // otherwise replace.
  edit->end(false);
  QTest::keyClicks(edit, QString::fromUtf8(psz));
}

std::string Selection(const CWnd& dlg, int nID) {
  CWnd* p = dlg.GetDlgItem(nID);
  QLineEdit* edit = p && p->m_hWnd ? p->m_hWnd->EditField() : nullptr;
  return edit ? edit->selectedText().toStdString() : std::string();
}

void Choose(const CWnd& dlg, int nID, int nIndex) {
  CWnd* p = dlg.GetDlgItem(nID);
  QComboBox* box = p && p->m_hWnd ? p->m_hWnd->combo : nullptr;
  if (!box) return;
  box->setCurrentIndex(nIndex);
  // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so it is
  // emitted by hand for handlers that listen to it.
  emit box->activated(nIndex);
}

void ClickTab(CTabCtrl& tabs, int nItem) {
  QTabBar* bar = tabs.m_hWnd ? tabs.m_hWnd->tabBar : nullptr;
  if (bar) QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(nItem).center());
}

std::string TabText(const CTabCtrl& tabs, int nItem) {
  QTabBar* bar = tabs.m_hWnd ? tabs.m_hWnd->tabBar : nullptr;
  return bar ? bar->tabText(nItem).toStdString() : std::string();
}

namespace {
void PressOn(QWidget* w, Key key) {
  switch (key) {
    case Key::Enter:
      return QTest::keyClick(w, Qt::Key_Return);
    case Key::Escape:
      return QTest::keyClick(w, Qt::Key_Escape);
    case Key::Tab:
      return QTest::keyClick(w, Qt::Key_Tab);
    case Key::BackTab:
      return QTest::keyClick(w, Qt::Key_Tab, Qt::ShiftModifier);
    case Key::Space:
      return QTest::keyClick(w, Qt::Key_Space);
    case Key::Left:
      return QTest::keyClick(w, Qt::Key_Left);
    case Key::Right:
      return QTest::keyClick(w, Qt::Key_Right);
    case Key::Backspace:
      return QTest::keyClick(w, Qt::Key_Backspace);
  }
}
}  // namespace

void Press(Key key) {
  if (QWidget* w = QApplication::focusWidget()) PressOn(w, key);
}

void Press(const CWnd& dlg, int nID, Key key) {
  QWidget* w = Widget(dlg, nID);
  if (!w) return;
  // A widget with a focus proxy passes the focus on, so the key has to go to the proxy as well.
  if (w->focusProxy()) w = w->focusProxy();
  w->setFocus();
  PressOn(w, key);
}

void Focus(const CWnd& dlg, int nID) {
  if (QWidget* w = Widget(dlg, nID)) Activate(w);
  if (CWnd* p = dlg.GetDlgItem(nID)) p->SetFocus();
}

void Close(const CWnd& wnd) {
  if (wnd.m_hWnd) wnd.m_hWnd->widget->close();
}

// The list opens and the item is clicked in it.
bool ChooseText(const CWnd& dlg, int nID, const char* pszItem) {
  CWnd* p = dlg.GetDlgItem(nID);
  QComboBox* box = p && p->m_hWnd ? p->m_hWnd->combo : nullptr;
  // -1 stands both for a missing drop-down and for a text not in the list. The match is exact,
  // case included.
  const int i = box ? box->findText(QString::fromUtf8(pszItem)) : -1;
  if (i < 0) return false;
  box->showPopup();
  QAbstractItemView* view = box->view();
  // The list opens in a window of its own, and a click sent before it is exposed could miss the
  // item.
  if (!QTest::qWaitForWindowExposed(view->window())) return false;
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    view->visualRect(view->model()->index(i, 0)).center());
  return true;
}

std::string Snapshot(const CWnd& wnd, const std::string& stem) {
  if (!wnd.m_hWnd) return {};
  const std::string path = stem + ".png";
  return wnd.m_hWnd->widget->grab().save(QString::fromStdString(path)) ? path : std::string();
}

bool ChooseMenu(const CWnd& wnd, UINT nID) {
  // Only the window's own bar counts; one belonging to a nested child window is passed over.
  auto* bar =
      wnd.m_hWnd ? wnd.m_hWnd->widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (!bar || !bar->isVisible()) return false;
  for (QAction* heading : bar->actions()) {
    if (!heading->menu()) continue;
    for (QAction* a : heading->menu()->actions()) {
      // An entry carries its command ID in its data. Only the entries directly under each heading
      // are searched, not submenus.
      if (a->isSeparator() || a->data().toUInt() != nID) continue;
      a->trigger();
      return true;
    }
  }
  return false;
}

void Settle() { QApplication::processEvents(); }

void MouseMove(const CWnd& wnd, CPoint pt) {
  if (wnd.m_hWnd) QTest::mouseMove(wnd.m_hWnd->widget, QPoint(pt.x, pt.y));
}

void MouseClick(const CWnd& wnd, CPoint pt) {
  if (wnd.m_hWnd) QTest::mouseClick(wnd.m_hWnd->widget, Qt::LeftButton, {}, QPoint(pt.x, pt.y));
}

CSize CursorSize(const CWnd& wnd, CPoint* pHotSpot) {
  if (!wnd.m_hWnd) return CSize(0, 0);
  const QCursor cursor = wnd.m_hWnd->widget->cursor();
  if (pHotSpot) *pHotSpot = CPoint(cursor.hotSpot().x(), cursor.hotSpot().y());
  // A cursor of a standard shape has no pixmap and gives 0 by 0; only one made from a picture has
  // a size here.
  return CSize(cursor.pixmap().width(), cursor.pixmap().height());
}

std::vector<COLORREF> Pixels(const CWnd& wnd, int* pcx) {
  std::vector<COLORREF> pixels;
  *pcx = 0;
  if (!wnd.m_hWnd) return pixels;
  const QImage img = wnd.m_hWnd->widget->grab().toImage();
  *pcx = img.width();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // Rows follow each other without padding, so the pixel at x, y is at index y * *pcx + x.
      pixels.push_back(RGB(c.red(), c.green(), c.blue()));
    }
  return pixels;
}

std::vector<std::string> Labels(const CWnd& wnd) {
  std::vector<std::string> texts;
  if (wnd.m_hWnd)
    for (const QLabel* label : wnd.m_hWnd->widget->findChildren<QLabel*>())
      texts.push_back(label->text().toStdString());
  return texts;
}

// The context menu runs its own loop: the entry is chosen from inside it.
bool ChooseSystemMenu(const CWnd& wnd, const char* pszEntry, std::vector<std::string>* pEntries) {
  if (!wnd.m_hWnd) return false;
  QWidget* w = wnd.m_hWnd->widget;
  bool bFound = false;
  // Queued before the event is sent, because sendEvent does not return while the menu is open.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      if (pEntries) pEntries->push_back(a->text().toStdString());
      if (a->text() == QString::fromUtf8(pszEntry)) chosen = a;
    }
    bFound = chosen != nullptr;
    if (chosen) chosen->trigger();
    // Closed even when no entry matched: this ends the menu's loop and lets sendEvent return.
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w, &event);
  return bFound;
}

void DropDown(const CWnd& dlg, int nID) {
  CWnd* p = dlg.GetDlgItem(nID);
  QComboBox* box = p && p->m_hWnd ? p->m_hWnd->combo : nullptr;
  if (!box) return;
  box->showPopup();
  box->hidePopup();
}

void WindowEvents::Shown() {
  ++m_nShows;
  // The callback is taken out before it runs, so a further showing caused by it does not run it
  // again, and it may set a new one.
  if (m_onShow) std::exchange(m_onShow, nullptr)();
}

namespace {
struct EventFilter : QObject {
  WindowEvents* pEvents;
  explicit EventFilter(WindowEvents* p) : pEvents(p) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++pEvents->m_nPaints;
    if (e->type() == QEvent::Show) pEvents->Shown();
    // False lets the event go on to the widget, so counting does not change how the window
    // behaves.
    return false;
  }
};
}  // namespace

struct WindowEvents::Hook {
  EventFilter filter;
  // Turns null by itself when the widget is destroyed, so the destructor does not touch a window
  // that went first.
  QPointer<QWidget> widget;
};

// The hook is created even without a window, since the destructor looks into it unconditionally.
WindowEvents::WindowEvents(const CWnd& wnd) : m_pHook(new Hook{EventFilter(this), nullptr}) {
  if (!wnd.m_hWnd) return;
  m_pHook->widget = wnd.m_hWnd->widget;
  m_pHook->widget->installEventFilter(&m_pHook->filter);
}

WindowEvents::~WindowEvents() {
  if (m_pHook->widget) m_pHook->widget->removeEventFilter(&m_pHook->filter);
}

}  // namespace afxdrive
