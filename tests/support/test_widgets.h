// Reaching the Qt widget and the text behind a control, for dialog suites.
#pragma once

#include <QWidget>

#include "afxwin.h"
#include "afxwin_p.h"

inline QWidget* W(const CWnd* p) { return p->m_hWnd->widget; }
inline QWidget* W(const CWnd& dlg, int id) { return W(dlg.GetDlgItem(id)); }
inline CString Text(const CWnd& dlg, int id) {
  CString s;
  dlg.GetDlgItemText(id, s);
  return s;
}
