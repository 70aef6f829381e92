#include "VexmoraDlg.h"

#include <cstdlib>

#include "DialogEDIDCode.h"
#include "EdidData.h"
#include "EdidDisplays.h"
#include "EdidImport.h"
#include "EdidLoad.h"
#include "EdidSummaryWnd.h"
#include "LoadDisplayDlg.h"
#include "ProductionDlg.h"
#include "Vexmora.h"
#include "comports.h"
#include "resource.h"

namespace {
const char kEddFilter[] = "EDID Files (*.edd)|*.edd|All Files (*.*)|*.*|";
// Load File also imports raw EDIDs and their hexadecimal text; the last entry
// shows every file it can load. Save File still writes .edd only.
const char kLoadFilter[] =
    "EDID Files (*.edd)|*.edd|All Files (*.*)|*.*|"
    "All EDID files (*.edd *.bin *.raw *.hex *.txt)|*.edd;*.bin;*.raw;*.hex;*.txt|";
const char kEddExt[] = "edd";
// The summary follows the image however a command ends, an error included.
struct RefreshOnExit {
  CVexmoraDlg& dlg;
  ~RefreshOnExit() { dlg.RefreshSummary(); }
};
}  // namespace

// ---------------------------------------------------------------- About box
CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- main dialog
CVexmoraDlg::CVexmoraDlg(CWnd* pParent)
    : CDialog(IDD_VEXMORA_DIALOG, pParent), m_device(*this, g_serialPort, g_edidData) {
  m_nPort = -1;
  m_nBaud = -1;
  m_strCodePath = "";
  m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CVexmoraDlg::~CVexmoraDlg() = default;

void CVexmoraDlg::ShowSummary() {
  if (!m_pSummary) m_pSummary = std::make_unique<CEdidSummaryWnd>(g_edidData, this);
  m_pSummary->Show();
}

void CVexmoraDlg::RefreshSummary() {
  if (m_pSummary) m_pSummary->Refresh();
}

void CVexmoraDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LINK, m_ctlLink);
  DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
  DDX_Control(pDX, IDC_PORT, m_ctlPort);
  DDX_Control(pDX, IDC_BAUD, m_ctlBaud);
  DDX_CBIndex(pDX, IDC_PORT, m_nPort);
  DDX_CBIndex(pDX, IDC_BAUD, m_nBaud);
  DDX_Text(pDX, IDC_CODE_PATH, m_strCodePath);
}

BEGIN_MESSAGE_MAP(CVexmoraDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_ANALYZE, OnAnalyze)
ON_BN_CLICKED(IDC_LOAD_FILE, OnLoadFile)
ON_BN_CLICKED(IDC_SAVE_FILE, OnSaveFile)
ON_BN_CLICKED(IDC_READ_EDID, OnReadEdid)
ON_BN_CLICKED(IDC_WRITE_EDID, OnWriteEdid)
ON_BN_CLICKED(IDC_MONITOR_WRITER, OnMonitorWriter)
ON_BN_CLICKED(IDC_AUTO_SCAN, OnAutoScan)
ON_CBN_DROPDOWN(IDC_PORT, OnDropdownPort)
END_MESSAGE_MAP()

BOOL CVexmoraDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  m_nPort = 0;
  m_nBaud = 0;
  m_ctlLink.SetLink(VEXMORA_WEB_ADDRESS, RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 255), TRUE);
  UpdateData(FALSE);

  if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    if (!strAboutMenu.IsEmpty()) {
      CString strDisplayMenu;
      strDisplayMenu.LoadString(IDS_LOADDISPLAY);
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_PRODUCTION, AfxFindStringResource(IDS_PRODUCTION));
      pSysMenu->AppendMenu(MF_STRING, IDM_LOADDISPLAY, strDisplayMenu);
      CString strSummaryMenu;
      strSummaryMenu.LoadString(IDS_EDIDSUMMARY);
      pSysMenu->AppendMenu(MF_STRING, IDM_EDIDSUMMARY, strSummaryMenu);
      pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
  }

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  return TRUE;
}

void CVexmoraDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else if ((nID & 0xFFF0) == IDM_EDIDSUMMARY) {
    ShowSummary();
  } else if ((nID & 0xFFF0) == IDM_LOADDISPLAY) {
    LoadFromDisplay();
  } else if ((nID & 0xFFF0) == IDM_PRODUCTION) {
    ShowProductionDialog(g_edidData, GetPortNumber(), GetBaudRate(), this);
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

CPoint CVexmoraDlg::IconPosition(const CRect& rcClient, int cxIcon, int cyIcon) {
  return CPoint((rcClient.Width() - cxIcon + 1) / 2, (rcClient.Height() - cyIcon + 1) / 2);
}

void CVexmoraDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    const CPoint pt = IconPosition(rect, cxIcon, cyIcon);
    dc.DrawIcon(pt.x, pt.y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CVexmoraDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// Enter is the hidden default button's command: it neither takes the data nor closes.
void CVexmoraDlg::OnOK() {}

void CVexmoraDlg::OnCancel() { CDialog::OnCancel(); }

void CVexmoraDlg::OnAnalyze() {
  if (g_dlgEdidCode.DoModal() == IDOK) RefreshSummary();
}

void CVexmoraDlg::OnLoadFile() {
  UpdateData(TRUE);
  CFileDialog dlg(TRUE, kEddExt, nullptr, 0, kLoadFilter);
  if (dlg.DoModal() != IDOK) return;
  // A file that cannot be opened changes nothing and says nothing; one that
  // is refused (no plain file, no EDID the image can hold) keeps the image
  // and the path, and says why.
  std::string error;
  const std::string path(dlg.GetPathName());
  if (edid::LoadImageFile(path, g_edidData, error) == edid::LoadKind::Refused) {
    if (!error.empty()) AfxMessageBox(error.c_str(), MB_ICONWARNING);
    return;
  }
  RefreshOnExit refresh{*this};
  m_strCodePath = dlg.GetPathName();
  UpdateData(FALSE);
}

// The chosen display's EDID goes into the image as Load File imports a raw
// EDID; the path field names the display.
void CVexmoraDlg::LoadFromDisplay() {
  std::vector<edid::DisplayInfo> usable;
  for (edid::DisplayInfo& d : edid::DescribeDisplays(DiscoverDisplays()))
    if (d.hasEdid) usable.push_back(std::move(d));
  if (usable.empty()) {
    AfxMessageBox("No connected display gives an EDID.", MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::vector<CString> choices;
  for (const edid::DisplayInfo& d : usable) choices.emplace_back(edid::DisplayChoice(d).c_str());
  CLoadDisplayDlg dlg(std::move(choices), this);
  if (dlg.DoModal() != IDOK || dlg.m_nChoice < 0 || dlg.m_nChoice >= static_cast<int>(usable.size())) return;
  // Read again: the display may have gone or changed while the list was up.
  const std::string operand = kDisplayPrefix + usable[dlg.m_nChoice].name;
  std::string content, error;
  if (!edid::ReadInput(operand, content, error)) {
    AfxMessageBox(error.c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  UpdateData(TRUE);
  RefreshOnExit refresh{*this};
  if (!edid::ImportImageContent(content, g_edidData)) {
    edid::EdidImage image;
    if (edid::DecodeEdid(operand, content, CEdidData::kMaxBlocks, image, error))
      error = operand + ": not an EDID the image can hold";
    AfxMessageBox(error.c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  m_strCodePath = operand.c_str();
  UpdateData(FALSE);
}

void CVexmoraDlg::OnSaveFile() {
  UpdateData(TRUE);
  CFileDialog dlg(FALSE, kEddExt, nullptr, 0, kEddFilter);
  if (dlg.DoModal() != IDOK) return;
  // The try must not empty an existing file: the save replaces it safely later.
  const BOOL bOpened =
      g_testFile.Open(dlg.GetPathName(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
  m_strCodePath = dlg.GetPathName();
  if (bOpened) g_testFile.Close();
  g_edidData.SaveFile(m_strCodePath);
  UpdateData(FALSE);
}

// ---------------------------------------------------------------- device commands
void CVexmoraDlg::OnReadEdid() {
  RefreshOnExit refresh{*this};
  m_device.ReadEdid();
}
void CVexmoraDlg::OnWriteEdid() { m_device.WriteEdid(); }
void CVexmoraDlg::OnMonitorWriter() { m_device.MonitorWriter(); }
void CVexmoraDlg::OnAutoScan() { m_device.AutoScan(); }

// Each item names the device behind its COM number as it is now, so an
// adapter plugged in since the last look shows up.
void CVexmoraDlg::OnDropdownPort() {
  for (int i = 0; i < m_ctlPort.GetCount(); ++i) {
    CString strItem;
    m_ctlPort.GetLBText(i, strItem);
    const int nPort = strItem.GetLength() > 4 ? atoi(static_cast<LPCTSTR>(strItem) + 4) : 0;
    m_ctlPort.SetItemTip(i, nPort > 0 ? ComPortTip(nPort).c_str() : "");
  }
}

void CVexmoraDlg::OpenPort() { m_device.OpenPort(); }
void CVexmoraDlg::ClosePort() { m_device.ClosePort(); }
int CVexmoraDlg::GetPortNumber() { return m_device.GetPortNumber(); }
int CVexmoraDlg::GetBaudRate() { return m_device.GetBaudRate(); }
void CVexmoraDlg::Delay(int nTicks) { CDeviceCommands::Delay(nTicks); }

CString CVexmoraDlg::GetPortText() {
  CString strPort;
  GetDlgItemText(IDC_PORT, strPort);
  return strPort;
}

int CVexmoraDlg::GetBaudValue() { return static_cast<int>(GetDlgItemInt(IDC_BAUD, nullptr, TRUE)); }

int CVexmoraDlg::ShowMessage(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  return MessageBox(lpszText, lpszCaption, nType);
}

void CVexmoraDlg::ShowProgress(BOOL bShow) {
  CWnd* pBar = GetDlgItem(IDC_PROGRESS);
  pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  // The command keeps the event loop waiting: paint the bar now, not after it.
  if (bShow) pBar->UpdateWindow();
}

void CVexmoraDlg::SetProgressRange(short nLower, short nUpper) { m_ctlProgress.SetRange(nLower, nUpper); }
void CVexmoraDlg::SetProgressPos(int nPos) { m_ctlProgress.SetPos(nPos); }
BOOL CVexmoraDlg::ExchangeData(BOOL bSaveAndValidate) { return UpdateData(bSaveAndValidate); }
void CVexmoraDlg::SetCodePath(const CString& strPath) { m_strCodePath = strPath; }
void CVexmoraDlg::SetPortIndex(int nPort) { m_nPort = nPort; }
