// Inside the window layer: the record kept for every window, and the Qt
// helpers the layer's sources share.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QValidator>
#include <QWidget>

#include "afxlayer_p.h"
#include "afxwin.h"

class QEvent;
class QKeyEvent;
class QLineEdit;
class QTabBar;
class QComboBox;

// GDI handles point at one of these.
struct AfxGdiHandle {
  virtual ~AfxGdiHandle() = default;
};
struct AfxGdiFont : AfxGdiHandle {
  QFont font;
};
struct AfxIconHandle {
  QIcon icon;
};
struct AfxCursorHandle {
  QCursor cursor;
};

QFont AfxFontFromHandle(HFONT hFont);
QColor AfxColorFromRef(COLORREF cr);

// An edit field's character limit and upper-case style. The limit refuses
// input that would make the text longer than the limit and longer than it
// was, so text set by the program is never cut.
class AfxEditValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
  int m_nLimit = 0;
  bool m_bUpper = false;
  mutable int m_nBaseline = 0;
};

// The layer's record of one window on a widget; it is a child of the widget
// and dies with it, and it filters the widget's events into window messages.
struct AfxWindow : QObject, AfxWndRecord {
  AfxWindow(QWidget* pWidget, AfxCtl kind, bool bDialog, int nID, DWORD dwStyle, DWORD dwExStyle);
  ~AfxWindow() override;

  static AfxWindow* FromWidget(const QWidget* pWidget);
  // Nearest window of the layer at or above the widget.
  static AfxWindow* Containing(const QWidget* pWidget);

  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void Watch(QObject* pObject);  // an inner part (tab strip, combo edit field)
  void Attach(CWnd* pWnd);
  void UpdateFromStyle();
  void SendNotify(UINT nCode);
  AfxWindow* FindControl(int nID) const { return Of(AfxWndRecord::FindControl(nID)); }
  AfxWindow* Owner() const { return Of(pOwner); }
  static AfxWindow* Of(AfxWndRecord* pRecord) { return static_cast<AfxWindow*>(pRecord); }
  QLineEdit* EditField() const;  // edit control or combo edit field
  void SetText(const QString& text);
  QString Text() const;

  QWidget* widget;
  DWORD dwStyle;
  DWORD dwExStyle;
  double dAveCharWidth = 0;  // a dialog's base units
  int nCharHeight = 0;
  int nMenuHeight = 0;  // a dialog's menu bar, above its client area
  QTabBar* tabBar = nullptr;
  QComboBox* combo = nullptr;
  AfxEditValidator* validator = nullptr;
  HICON hBigIcon = nullptr;
  HICON hSmallIcon = nullptr;
  AfxGdiFont windowFont;

 private:
  bool HandleKey(QKeyEvent* pEvent);
  bool PaintStatic();
  bool Handles(UINT nMessage) const { return pWnd && pWnd->FindMessageEntry(nMessage) != nullptr; }
};

// Dispatch of a message that came from a Qt event: the handler's Default()
// hands the event to the widget's own processing.
LRESULT AfxCallWndProcQt(CWnd* pWnd, UINT nMsg, WPARAM wParam, LPARAM lParam, QObject* pTarget,
                         QEvent* pEvent);
QWidget* AfxActiveWidget();
// How far a dialog's menu bar pushes the client area of the widget's parent
// down: the layer's client coordinates start below it.
int AfxMenuBarHeight(const QWidget* pWidget);
CWnd* AfxCurrentMessageWnd();
