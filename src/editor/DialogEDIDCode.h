// The "EDID Code" editor: the image's bytes on two pages, stored back on OK.
#pragma once

#include "TabFunction.h"
#include "afxwin.h"
#include "resource.h"

class CEdidData;

class CEdidCodeDlg : public CDialog {
 public:
  enum { IDD = IDD_EDID_CODE };

  // Edits its owner's image, which outlives it.
  explicit CEdidCodeDlg(CEdidData& image, CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;

  CTabFunction m_tabBlocks;
  // Selected index of the hidden unit list: the block count less one.
  int m_nUnitIndex;

 protected:
  CEdidData& m_image;
  // The pages were shown from the image at this showing, so OK can tell
  // what was edited.
  bool m_bFromImage = false;

  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSelchangeUnitNumber();
  void AdjustTabs(int nLastUnit);
  DECLARE_MESSAGE_MAP()
};

extern CEdidCodeDlg g_dlgEdidCode;
