// The editor's tab strip. It owns the page objects for the whole run; the
// page windows are made anew at every showing of the editor.
#pragma once

#include "afxwin.h"

class CEdidData;

class CTabFunction : public CTabCtrl {
 public:
  // The pages edit the image they are given, which outlives them.
  explicit CTabFunction(CEdidData& image);
  ~CTabFunction() override;

  void SetupPages();
  void PositionPages();
  void ShowPageRange(int nLastPage);

  CDialog* m_apPages[2];
  int m_nCurPage;
  int m_nPageCount;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
