/*
 * Owns the two page objects and switches between their windows below the tab strip. The pages are
 * made in the constructor, but their windows only in SetupPages, which needs the strip's own
 * window and its first tab, because PositionPages measures tab 0.
 */
#include "TabFunction.h"

#include "TabFunPage1.h"
#include "TabFunPage2.h"

BEGIN_MESSAGE_MAP(CTabFunction, CTabCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CTabFunction::CTabFunction(CEdidData& image) : m_nCurPage(0), m_nPageCount(2) {
  m_apPages[0] = new CEdidBlock0Page(image);
  m_apPages[1] = new CEdidBlock1Page(image);
}

CTabFunction::~CTabFunction() {
  for (int i = 0; i < m_nPageCount; ++i) {
    delete m_apPages[i];
    m_apPages[i] = nullptr;
  }
}

void CTabFunction::SetupPages() {
  m_nCurPage = 0;
  m_apPages[0]->Create(CEdidBlock0Page::IDD, this);
  m_apPages[1]->Create(CEdidBlock1Page::IDD, this);
  m_apPages[0]->ShowWindow(SW_SHOW);
  m_apPages[1]->ShowWindow(SW_HIDE);
  PositionPages();
}

// Every page takes the whole client area below the strip; only page 0 is left
// visible.
void CTabFunction::PositionPages() {
  CRect rcClient, rcItem;
  GetClientRect(&rcClient);
  GetItemRect(0, &rcItem);
  const int x = rcItem.left;
  const int y = rcItem.bottom + 1;
  // Leaves one pixel free at the right and bottom. In a client area of 400 by 300 with tab 0 at
  // left 2 and bottom 21, the page sits at 2,22 and is 397 by 277.
  const int cx = rcClient.right - rcItem.left - 1;
  const int cy = rcClient.bottom - rcItem.bottom - 2;
  m_apPages[0]->SetWindowPos(&wndTop, x, y, cx, cy, SWP_SHOWWINDOW);
  for (int i = 1; i < m_nPageCount; ++i) m_apPages[i]->SetWindowPos(&wndTop, x, y, cx, cy, SWP_HIDEWINDOW);
}

// The strip selects the clicked tab first; a click on the shown tab leaves
// the focus with the strip.
void CTabFunction::OnLButtonDown(UINT nFlags, CPoint point) {
  CTabCtrl::OnLButtonDown(nFlags, point);
  const int nFocus = GetCurFocus();
  // The editor can insert more tabs than there are pages; a tab without a page leaves the shown
  // page in place.
  if (nFocus == m_nCurPage || nFocus < 0 || nFocus >= m_nPageCount) return;
  m_apPages[m_nCurPage]->ShowWindow(SW_HIDE);
  m_nCurPage = GetCurFocus();
  m_apPages[m_nCurPage]->ShowWindow(SW_SHOW);
  m_apPages[m_nCurPage]->SetFocus();
}

void CTabFunction::ShowPageRange(int nLastPage) {
  for (int i = nLastPage + 1; i < m_nPageCount; ++i) m_apPages[i]->ShowWindow(SW_HIDE);
  m_apPages[0]->ShowWindow(SW_SHOW);
  m_apPages[0]->SetFocus();
  PositionPages();
}
