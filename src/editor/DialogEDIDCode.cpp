#include "DialogEDIDCode.h"

#include "TabFunPage1.h"
#include "TabFunPage2.h"
#include "io/ImageFile.h"

// The buttons carry numbers of their own; Enter and Escape still arrive as
// IDOK and IDCANCEL through the base map.
BEGIN_MESSAGE_MAP(CEdidCodeDlg, CDialog)
ON_BN_CLICKED(IDC_EDID_OK, OnOK)
ON_BN_CLICKED(IDC_EDID_CANCEL, OnCancel)
ON_CBN_SELCHANGE(IDC_UNIT_NUMBER, OnSelchangeUnitNumber)
END_MESSAGE_MAP()

CEdidCodeDlg::CEdidCodeDlg(CEdidData& image, CWnd* pParent)
    : CDialog(IDD, pParent), m_tabBlocks(image), m_nUnitIndex(-1), m_image(image) {}

void CEdidCodeDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TAB_BLOCKS, m_tabBlocks);
  DDX_CBIndex(pDX, IDC_UNIT_NUMBER, m_nUnitIndex);
}

BOOL CEdidCodeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_nUnitIndex = 1;
  m_tabBlocks.InsertItem(0, "0-127");
  m_tabBlocks.InsertItem(1, "128-255");
  m_tabBlocks.SetupPages();
  // Without a valid image the pages keep the texts of their last load or store.
  m_bFromImage = m_image.IsValid() == 1;
  if (m_bFromImage) {
    g_pEdidBlock0Page->ExchangeImage(FALSE);
    g_pEdidBlock1Page->ExchangeImage(FALSE);
  }
  UpdateData(FALSE);
  return TRUE;
}

// Pages shown from the image store only what was edited, so OK after a
// look changes nothing. A store makes the image two blocks, or keeps the
// blocks beyond them that the pages do not show. The valid flag is left as
// it is.
void CEdidCodeDlg::OnOK() {
  UpdateData(TRUE);
  const bool bEdited0 = g_pEdidBlock0Page->ExchangeImage(TRUE);
  const bool bEdited1 = g_pEdidBlock1Page->ExchangeImage(TRUE);
  if ((bEdited0 || bEdited1) && m_image.m_byBlockCount <= m_nUnitIndex + 1)
    m_image.SetExtensionCount(m_nUnitIndex);
  CDialog::OnOK();
}

void CEdidCodeDlg::OnCancel() { CDialog::OnCancel(); }

void CEdidCodeDlg::OnSelchangeUnitNumber() {
  const int nLastUnit = static_cast<int>(GetDlgItemInt(IDC_UNIT_NUMBER)) - 1;
  AdjustTabs(nLastUnit);
  m_nUnitIndex = nLastUnit;
}

void CEdidCodeDlg::AdjustTabs(int nLastUnit) {
  if (nLastUnit < m_nUnitIndex) {
    for (int i = m_nUnitIndex; i > nLastUnit; --i) m_tabBlocks.DeleteItem(i);
    m_tabBlocks.ShowPageRange(nLastUnit);
  } else if (nLastUnit > m_nUnitIndex) {
    for (int i = m_nUnitIndex + 1; i <= nLastUnit; ++i) {
      CString strCaption;
      strCaption.Format("%d-%d", i * 128, i * 128 + 127);
      m_tabBlocks.InsertItem(i, strCaption);
    }
    m_tabBlocks.ShowPageRange(nLastUnit);
  }
}
