#include "TabFunPage2.h"

CEdidBlock1Page* g_pEdidBlock1Page = nullptr;

CEdidBlock1Page::CEdidBlock1Page(CWnd* pParent) : CDialog(IDD, pParent) {}

CEdidBlock1Page::~CEdidBlock1Page() = default;

BOOL CEdidBlock1Page::OnInitDialog() {
  CDialog::OnInitDialog();
  g_pEdidBlock1Page = this;
  return TRUE;
}

// The page's fields are not laid out yet: it shows and stores nothing.
void CEdidBlock1Page::ExchangeImage(BOOL) {}
