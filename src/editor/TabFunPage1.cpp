/*
 * Shows the first 128 bytes of the image as hex texts and writes them back. A load keeps a copy of
 * the texts it showed; a store compares against that copy, so the load must come first for a look
 * to count as no edit.
 */
#include "TabFunPage1.h"

#include <algorithm>

#include "io/ImageFile.h"

CEdidBlock0Page* g_pEdidBlock0Page = nullptr;

BEGIN_MESSAGE_MAP(CEdidBlock0Page, CDialog)
ON_EN_CHANGE(IDC_BYTE0, OnChangeByte0)
END_MESSAGE_MAP()

CEdidBlock0Page::CEdidBlock0Page(CEdidData& image, CWnd* pParent) : CDialog(IDD, pParent), m_image(image) {}

CEdidBlock0Page::~CEdidBlock0Page() = default;

void CEdidBlock0Page::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int i = 0; i < kByteCount; ++i) {
    // The 128 fields need consecutive control numbers from IDC_BYTE0 on, in byte order.
    DDX_Text(pDX, IDC_BYTE0 + i, m_strByte[i]);
    DDV_MaxChars(pDX, m_strByte[i], 2);
  }
}

BOOL CEdidBlock0Page::OnInitDialog() {
  CDialog::OnInitDialog();
  g_pEdidBlock0Page = this;
  m_bLoaded = false;
  return TRUE;
}

void CEdidBlock0Page::OnChangeByte0() {}

bool CEdidBlock0Page::ExchangeImage(BOOL bSave) {
  if (bSave) {
    // A field that fails its check has been reported; the texts are stored as they stand.
    UpdateData(TRUE);
    // Capitals and the image's lowercase digits are the same bytes.
    auto same = [](CString a, CString b) {
      a.MakeUpper();
      b.MakeUpper();
      return a == b;
    };
    // With no load at this showing there is nothing to compare with, so the texts are stored
    // whatever they are.
    if (m_bLoaded && std::equal(m_strByte, m_strByte + kByteCount, m_strLoaded, same)) return false;
    for (int i = 0; i < kByteCount; ++i) m_image.SetByteFromText(i, m_strByte[i]);
  } else {
    for (int i = 0; i < kByteCount; ++i) m_image.FormatByte(i, m_strByte[i]);
    UpdateData(FALSE);
    std::copy(m_strByte, m_strByte + kByteCount, m_strLoaded);
    m_bLoaded = true;
  }
  return bSave;
}
