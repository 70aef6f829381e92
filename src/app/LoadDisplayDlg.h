// Load from Display: a choice among the connected displays that give an
// EDID, each shown by its connector, monitor name and preferred mode.
#pragma once

#include <vector>

#include "afxwin.h"
#include "io/Displays.h"

class CLoadDisplayDlg : public CDialog {
 public:
  // A caption replaces the template's, for a choice made to another end.
  explicit CLoadDisplayDlg(std::vector<CString> choices, CWnd* pParent = nullptr,
                           const CString& strCaption = CString());

  CComboBox m_ctlDisplay;
  int m_nChoice;  // the index chosen; the first one to begin with

 protected:
  std::vector<CString> m_choices;
  CString m_strCaption;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()
};

// The displays of `all` that give an EDID, and each one's line for the
// chooser; false, after a box that says so, when none does.
bool DisplaysToChoose(const std::vector<DisplayConnector>& all, std::vector<edid::DisplayInfo>& usable,
                      std::vector<CString>& choices);
