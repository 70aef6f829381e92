// The main dialog and the About box.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DeviceCommands.h"
#include "HyperLinker.h"
#include "afxwin.h"
#include "model/Image.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

class CEdidSummaryWnd;

class CVexmoraDlg : public CDialog, public CDeviceHost {
 public:
  explicit CVexmoraDlg(CWnd* pParent = nullptr);
  ~CVexmoraDlg() override;

  // Where a minimised window draws its icon: centred, halves truncated toward zero.
  static CPoint IconPosition(const CRect& rcClient, int cxIcon, int cyIcon);

  CHyperLinker m_ctlLink;
  CProgressCtrl m_ctlProgress;
  CComboBox m_ctlPort;
  CComboBox m_ctlBaud;
  int m_nPort;
  int m_nBaud;
  CString m_strCodePath;
  // The "EDID Summary" window, made the first time it is asked for.
  std::unique_ptr<CEdidSummaryWnd> m_pSummary;

  void ShowSummary();
  // Load from Display: a connected display's EDID into the image.
  void LoadFromDisplay();
  // After anything that changes the image: the summary and the title.
  void RefreshSummary();
  // Whether the image differs from what was last loaded, saved, read or
  // written, which closing the window would lose.
  bool IsImageChanged() const;

 protected:
  HICON m_hIcon;
  CDeviceCommands m_device;
  // The image as it was when it last met a file, the box or a display, and
  // the name the title gives it.
  std::vector<BYTE> m_cleanImage;
  CString m_strImageName;

  // The image now matches its source; a non-empty name replaces the title's.
  void MarkClean(const CString& strName = CString());
  void UpdateTitle();
  bool MayLoseChanges(const char* pszQuestion);
  CString SuggestedSaveName() const;
  void SaveRawFile(const CFileDialog& dlg);
  // The box's image as Read EDID reads it (this window's port, speed and
  // progress bar, and its error boxes), leaving the image and the path
  // field alone. False once a box has said why not.
  bool ReadBoxImage(edid::Image& image);
  bool ConfirmChecksums();

  // The device commands' steps, shared with vexmora-cli.
  void OpenPort();
  void ClosePort();
  int GetPortNumber();
  int GetBaudRate();
  void Delay(int nTicks);

  // What the device commands touch of this window.
  CString GetPortText() override;
  int GetBaudValue() override;
  int ShowMessage(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) override;
  void ShowProgress(BOOL bShow) override;
  void SetProgressRange(short nLower, short nUpper) override;
  void SetProgressPos(int nPos) override;
  BOOL ExchangeData(BOOL bSaveAndValidate) override;
  void SetCodePath(const CString& strPath) override;
  void SetPortIndex(int nPort) override;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();

  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnAnalyze();
  afx_msg void OnLoadFile();
  afx_msg void OnSaveFile();
  afx_msg void OnReadEdid();
  afx_msg void OnWriteEdid();
  afx_msg void OnMonitorWriter();
  afx_msg void OnAutoScan();
  afx_msg void OnDropdownPort();
  afx_msg void OnWriteVerify();
  afx_msg void OnAbout();
  afx_msg void OnProduction();
  afx_msg void OnExit();
  DECLARE_MESSAGE_MAP()
};
