// The "EDID Code" editor dialog.
#pragma once

#include "afxwin.h"
#include "resource.h"

class CEdidCodeDlg : public CDialog {
 public:
  explicit CEdidCodeDlg(CWnd* pParent = nullptr) : CDialog(IDD_EDID_CODE, pParent) {}
};

extern CEdidCodeDlg g_dlgEdidCode;
