// A static text control that behaves as a web link: coloured, underlined,
// a hand cursor over it, and a click opens its address.
#pragma once

#include "afxwin.h"

// TRUE while a link label holds the mouse capture; one flag for all of them.
extern BOOL g_bHyperLinkCapture;

class CHyperLinker : public CStatic {
 public:
  CHyperLinker();
  ~CHyperLinker() override;

  void SetLink(CString strAddress, COLORREF crNormal, COLORREF crVisited, COLORREF crHover, BOOL bUnderline);
  BOOL OpenLink();

  COLORREF m_crNormal;
  COLORREF m_crVisited;
  COLORREF m_crHover;
  BOOL m_bHover;
  BOOL m_bVisited;
  BOOL m_bUnderline;
  CString m_strAddress;
  CFont m_font;  // made at the first painting, from the control's font

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()
};
