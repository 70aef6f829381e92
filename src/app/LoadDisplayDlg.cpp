/*
 * Offers the displays that have an EDID as lines in a combo box. DisplaysToChoose filters them and
 * builds the lines; the dialog shows the lines and keeps the picked index in m_nChoice.
 */
#include "LoadDisplayDlg.h"

#include "resource.h"

CLoadDisplayDlg::CLoadDisplayDlg(std::vector<CString> choices, CWnd* pParent, const CString& strCaption)
    : CDialog(IDD_LOAD_DISPLAY, pParent),
      m_nChoice(0),
      m_choices(std::move(choices)),
      m_strCaption(strCaption) {}

void CLoadDisplayDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DISPLAY_LIST, m_ctlDisplay);
  DDX_CBIndex(pDX, IDC_DISPLAY_LIST, m_nChoice);
}

BEGIN_MESSAGE_MAP(CLoadDisplayDlg, CDialog)
END_MESSAGE_MAP()

BOOL CLoadDisplayDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
  for (const CString& choice : m_choices) m_ctlDisplay.AddString(choice);
  // The exchange in the base OnInitDialog ran before these lines were added, so the index is
  // selected again here.
  UpdateData(FALSE);
  return TRUE;
}

bool DisplaysToChoose(const std::vector<DisplayConnector>& all, std::vector<edid::DisplayInfo>& usable,
                      std::vector<CString>& choices) {
  for (edid::DisplayInfo& d : edid::DescribeDisplays(all))
    if (d.hasEdid) usable.push_back(std::move(d));
  if (usable.empty()) {
    AfxMessageBox("No connected display gives an EDID.", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // choices[i] describes usable[i] as long as both vectors came in empty.
  for (const edid::DisplayInfo& d : usable) choices.emplace_back(edid::DisplayChoice(d).c_str());
  return true;
}
