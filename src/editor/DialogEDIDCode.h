// The "EDID Code" editor: the image's bytes on two pages, stored back on OK.
#pragma once

#include "TabFunction.h"
#include "afxwin.h"
#include "resource.h"

class CEdidCodeDlg : public CDialog {
 public:
  enum { IDD = IDD_EDID_CODE };

  explicit CEdidCodeDlg(CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;

  CTabFunction m_tabBlocks;
  // Selected index of the hidden unit list: the block count less one.
  int m_nUnitIndex;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSelchangeUnitNumber();
  void AdjustTabs(int nLastUnit);
  DECLARE_MESSAGE_MAP()
};

extern CEdidCodeDlg g_dlgEdidCode;
