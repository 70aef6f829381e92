// Production: the image loaded is programmed unit after unit, each with its
// own serial, week and year, verified and recorded in the ledger; the same
// run as vexmora-cli produce. Enter (or Program) programs the next unit.
#pragma once

#include <memory>

#include "afxwin.h"
#include "io/ImageFile.h"

// Shows the dialog for the image, on the box at COM nPort and nBaud.
void ShowProductionDialog(const CEdidData& image, int nPort, int nBaud, CWnd* pParent);

#include "Production.h"

class CProductionDlg : public CDialog, public production::CProductionObserver {
 public:
  CProductionDlg(const CEdidData& image, int nPort, int nBaud, CWnd* pParent = nullptr);
  ~CProductionDlg() override;

  // m_strLedger is where the ledger is, password and all; its field shows
  // it without the password.
  CString m_strFrom, m_strText, m_strMade, m_strLedger, m_strStation;
  int m_nTarget = 0;  // 0 the box, 1 the monitor
  // What the fields held when the dialog last closed, for the next opening
  // in this run of the program; empty until it has closed once.
  struct Fields {
    bool bSet = false;
    CString strFrom, strText, strMade, strLedger, strStation;
    int nTarget = 0;
  };
  static Fields s_last;
  CProgressCtrl m_ctlProgress;
  CListCtrl m_ctlUnits;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Program: the next unit.
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnStop();
  // The next serial follows the first serial and the ledger as they are typed.
  afx_msg void OnChangeFrom();
  afx_msg void OnChangeLedger();
  DECLARE_MESSAGE_MAP()

  void Progress(const char* stage, int done, int total) override;
  bool StopRequested() override;

 private:
  // The job as the fields give it; false after saying what is wrong.
  bool MakeJob(production::ProductionJob& job);
  // bLook: read-only, for the next serial. Says why it cannot be opened
  // unless bQuiet or stopped.
  bool OpenLedger(bool bLook, bool bQuiet);
  void AddUnitRow(const std::string& serial, const std::string& text, const char* result,
                  const std::string& reason);
  // bConnect: a server may be asked (not while its address is typed).
  void ShowNextSerial(bool bConnect);
  void RememberFields();
  void ShowLedgerField();

  edid::Image m_image;
  int m_nPort, m_nBaud;
  std::unique_ptr<production::CLedger> m_pLedger;
  std::string m_ledgerAt;    // what m_pLedger was opened from
  CString m_strLedgerShown;  // m_strLedger as the field shows it
  bool m_bLookOnly = false;  // opened read-only, for the next serial
  CFont m_fontLarge;
  bool m_bRunning = false;
  bool m_bStop = false;
};
