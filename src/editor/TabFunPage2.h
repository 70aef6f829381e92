// The editor's CEA extension page: bytes 128 to 255.
#pragma once

#include "afxwin.h"
#include "resource.h"

class CEdidBlock1Page : public CDialog {
 public:
  enum { IDD = IDD_EDID_BLOCK1 };

  explicit CEdidBlock1Page(CWnd* pParent = nullptr);
  ~CEdidBlock1Page() override;

  void ExchangeImage(BOOL bSave);
  BOOL OnInitDialog() override;

 protected:
  void OnOK() override {}
  void OnCancel() override {}
};

extern CEdidBlock1Page* g_pEdidBlock1Page;
