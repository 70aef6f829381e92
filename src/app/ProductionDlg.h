// Production: the image loaded is programmed unit after unit, each with its
// own serial, week and year, verified and recorded in the ledger; the same
// run as vexmora-cli produce. Enter (or Program) programs the next unit.
#pragma once

#include <memory>

#include "afxwin.h"
#include "io/ImageFile.h"

// Shows the dialog for the image, on the box at COM nPort and nBaud. A build
// without the ledger says that production needs the Linux build.
void ShowProductionDialog(const CEdidData& image, int nPort, int nBaud, CWnd* pParent);

#ifdef VEXMORA_PRODUCTION

#include "Production.h"

class CProductionDlg : public CDialog, public production::CProductionObserver {
 public:
  CProductionDlg(const CEdidData& image, int nPort, int nBaud, CWnd* pParent = nullptr);
  ~CProductionDlg() override;

  CString m_strFrom, m_strText, m_strMade, m_strLedger, m_strStation;
  int m_nTarget = 0;  // 0 the box, 1 the monitor
  CProgressCtrl m_ctlProgress;
  CListCtrl m_ctlUnits;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Program: the next unit.
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnStop();
  DECLARE_MESSAGE_MAP()

  void Progress(const char* stage, int done, int total) override;
  bool StopRequested() override;

 private:
  // The job as the fields give it; false after saying what is wrong.
  bool MakeJob(production::ProductionJob& job);
  bool OpenLedger();
  void ShowNextSerial();

  production::Bytes m_image;
  int m_nPort, m_nBaud;
  std::unique_ptr<production::CLedger> m_pLedger;
  std::string m_ledgerAt;  // what m_pLedger was opened from
  CFont m_fontLarge;
  bool m_bRunning = false;
  bool m_bStop = false;
};

#endif
