// The editor's base block page: bytes 0 to 127 as two-digit fields.
#pragma once

#include "afxwin.h"

class CEdidData;
#include "resource.h"

class CEdidBlock0Page : public CDialog {
 public:
  enum { IDD = IDD_EDID_BLOCK0, kByteCount = 128 };

  explicit CEdidBlock0Page(CEdidData& image, CWnd* pParent = nullptr);
  ~CEdidBlock0Page() override;

  // FALSE shows the image's bytes in the fields; TRUE stores the fields into
  // the image, unless the page was shown from it and left as it was. True
  // when it stored.
  bool ExchangeImage(BOOL bSave);
  BOOL OnInitDialog() override;

  // Kept between showings: the fields show these again when the image is not valid.
  CString m_strByte[kByteCount];

 protected:
  CEdidData& m_image;  // its owner's

  void DoDataExchange(CDataExchange* pDX) override;
  // Enter and Escape in a field stay in the page.
  void OnOK() override {}
  void OnCancel() override {}
  // Shown from the image at this showing: a store of fields left as they
  // were shown writes nothing.
  bool m_bLoaded = false;
  CString m_strLoaded[kByteCount];
  afx_msg void OnChangeByte0();
  DECLARE_MESSAGE_MAP()
};

extern CEdidBlock0Page* g_pEdidBlock0Page;
