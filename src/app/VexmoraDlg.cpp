#include "VexmoraDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DialogEDIDCode.h"
#include "EdidSummaryWnd.h"
#include "LoadDisplayDlg.h"
#include "ProductionDlg.h"
#include "Vexmora.h"
#include "comports.h"
#include "io/Displays.h"
#include "io/ImageFile.h"
#include "io/Import.h"
#include "io/Load.h"
#include "model/Blocks.h"
#include "model/Frame.h"
#include "report/Diff.h"
#include "resource.h"

namespace {
// Save File writes .edd, or the raw blocks for a name ending in .bin or .raw.
const char kSaveFilter[] = "EDID Files (*.edd)|*.edd|Raw EDID (*.bin)|*.bin|All Files (*.*)|*.*|";
// What the port list adds to a COM number with no device behind it now.
const char kMissingMark[] = " (missing)";
// Load File also imports raw EDIDs and their hexadecimal text, so it opens
// showing every file it can load.
const char kLoadFilter[] =
    "All EDID files (*.edd *.bin *.raw *.hex *.txt)|*.edd;*.bin;*.raw;*.hex;*.txt|"
    "EDID Files (*.edd)|*.edd|All Files (*.*)|*.*|";
const char kEddExt[] = "edd";
const char kUnsaved[] =
    "The EDID image has changes that were not saved to a file or written to the Vexmora.\n\n";
const char kCloseQuestion[] = "Close Vexmora and lose them?";
const char kLoadQuestion[] = "Load another EDID and lose them?";
const char kReadQuestion[] = "Read the Vexmora's EDID and lose them?";
// What closing would lose of the image: its blocks and the .edd header's
// length settings. The valid flag is no content: a failed save clears it.
std::vector<BYTE> ImageContent(const CEdidData& image) {
  const BYTE settings[] = {image.m_byBlockCount, image.m_bVideoLenOverride, image.m_bAudioLenOverride,
                           static_cast<BYTE>(image.m_nVideoLen), static_cast<BYTE>(image.m_nAudioLen)};
  // Sized once and filled: an insert at the end here trips GCC 12's false
  // -Warray-bounds in release builds.
  const edid::Bytes store = image.GetStore();
  std::vector<BYTE> v(store.size() + sizeof settings);
  std::memcpy(v.data(), store.data(), store.size());
  std::memcpy(v.data() + store.size(), settings, sizeof settings);
  return v;
}

// A read of the box for a comparison: the window's port, speed, progress bar
// and error boxes, but neither its image nor its path, and no "finished" box,
// since the comparison has the last word.
class CReadBackHost : public CDeviceHost {
 public:
  explicit CReadBackHost(CDeviceHost& host) : m_host(host) {}
  CString GetPortText() override { return m_host.GetPortText(); }
  int GetBaudValue() override { return m_host.GetBaudValue(); }
  int ShowMessage(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) override {
    if (CString(lpszText) == CDeviceCommands::kReadFinished) return IDOK;
    return m_host.ShowMessage(lpszText, lpszCaption, nType);
  }
  void ShowProgress(BOOL bShow) override { m_host.ShowProgress(bShow); }
  void SetProgressRange(short nLower, short nUpper) override { m_host.SetProgressRange(nLower, nUpper); }
  void SetProgressPos(int nPos) override { m_host.SetProgressPos(nPos); }
  BOOL ExchangeData(BOOL bSaveAndValidate) override {
    return bSaveAndValidate ? m_host.ExchangeData(TRUE) : TRUE;
  }
  void SetCodePath(const CString&) override {}
  void SetPortIndex(int) override {}

 private:
  CDeviceHost& m_host;
};

// The summary and the title follow the image however a command ends, an
// error included.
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
  if (!m_pSummary) {
    m_pSummary = std::make_unique<CEdidSummaryWnd>(g_edidData, this);
    m_pSummary->m_onImageChanged = [this] { UpdateTitle(); };
    m_pSummary->m_readBox = [this](edid::Image& image, std::string& name) {
      if (!ReadBoxImage(image)) return false;
      name = ("Vexmora on " + GetPortText()).str();
      return true;
    };
  }
  m_pSummary->Show();
}

void CVexmoraDlg::RefreshSummary() {
  if (m_pSummary) m_pSummary->Refresh();
  UpdateTitle();
}

bool CVexmoraDlg::IsImageChanged() const { return ImageContent(g_edidData) != m_cleanImage; }

void CVexmoraDlg::MarkClean(const CString& strName) {
  m_cleanImage = ImageContent(g_edidData);
  if (!strName.IsEmpty()) m_strImageName = strName;
  UpdateTitle();
}

// "name - Vexmora", with a star before the name while it has changes.
void CVexmoraDlg::UpdateTitle() {
  if (!m_hWnd) return;
  const bool bChanged = IsImageChanged();
  CString strTitle;
  if (!m_strImageName.IsEmpty() || bChanged) {
    strTitle = bChanged ? "*" : "";
    strTitle += m_strImageName.IsEmpty() ? CString("(new image)") : m_strImageName;
    strTitle += " - ";
  }
  const AfxDlgTemplate* t = GetTemplate();
  strTitle += t && t->pszCaption ? t->pszCaption : "Vexmora";
  SetWindowText(strTitle);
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
ON_WM_CLOSE()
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
ON_COMMAND(ID_FILE_LOAD, OnLoadFile)
ON_COMMAND(ID_FILE_LOADDISPLAY, LoadFromDisplay)
ON_COMMAND(ID_FILE_SAVE, OnSaveFile)
ON_COMMAND(ID_FILE_EXIT, OnExit)
ON_COMMAND(ID_VIEW_SUMMARY, ShowSummary)
ON_COMMAND(ID_VIEW_ANALYZE, OnAnalyze)
ON_COMMAND(ID_DEVICE_WRITE_VERIFY, OnWriteVerify)
ON_COMMAND(ID_DEVICE_PRODUCTION, OnProduction)
ON_COMMAND(ID_HELP_ABOUT, OnAbout)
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
  MarkClean();
  return TRUE;
}

void CVexmoraDlg::OnAbout() {
  CAboutDlg dlgAbout;
  dlgAbout.DoModal();
}

void CVexmoraDlg::OnProduction() { ShowProductionDialog(g_edidData, GetPortNumber(), GetBaudRate(), this); }

// As the close box: changes at stake are asked about first.
void CVexmoraDlg::OnExit() { SendMessage(WM_CLOSE); }

void CVexmoraDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    OnAbout();
  } else if ((nID & 0xFFF0) == IDM_EDIDSUMMARY) {
    ShowSummary();
  } else if ((nID & 0xFFF0) == IDM_LOADDISPLAY) {
    LoadFromDisplay();
  } else if ((nID & 0xFFF0) == IDM_PRODUCTION) {
    OnProduction();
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

// Escape (the hidden Cancel button's command) keeps the main window: one
// key too many must not end the program. Only closing it does.
void CVexmoraDlg::OnCancel() {}

// Whatever would replace or drop an image with changes asks first; true to go on.
bool CVexmoraDlg::MayLoseChanges(const char* pszQuestion) {
  if (!IsImageChanged()) return true;
  return MessageBox(CString(kUnsaved) + pszQuestion, nullptr, MB_YESNO | MB_ICONWARNING) == IDYES;
}

void CVexmoraDlg::OnClose() {
  if (!MayLoseChanges(kCloseQuestion)) return;
  EndDialog(IDCANCEL);
}

void CVexmoraDlg::OnAnalyze() {
  if (g_dlgEdidCode.DoModal() == IDOK) RefreshSummary();
}

void CVexmoraDlg::OnLoadFile() {
  UpdateData(TRUE);
  CFileDialog dlg(TRUE, kEddExt, nullptr, 0, kLoadFilter);
  if (dlg.DoModal() != IDOK || !MayLoseChanges(kLoadQuestion)) return;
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
  MarkClean(dlg.GetFileName());
}

// The chosen display's EDID goes into the image as Load File imports a raw
// EDID; the path field names the display.
void CVexmoraDlg::LoadFromDisplay() {
  std::vector<edid::DisplayInfo> usable;
  std::vector<CString> choices;
  if (!DisplaysToChoose(DiscoverDisplays(), usable, choices)) return;
  CLoadDisplayDlg dlg(std::move(choices), this);
  if (dlg.DoModal() != IDOK || dlg.m_nChoice < 0 || dlg.m_nChoice >= static_cast<int>(usable.size()) ||
      !MayLoseChanges(kLoadQuestion))
    return;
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
    edid::ImportResult image;
    if (edid::DecodeEdid(operand, content, CEdidData::kMaxBlocks, image, error))
      error = operand + ": not an EDID the image can hold";
    AfxMessageBox(error.c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  m_strCodePath = operand.c_str();
  UpdateData(FALSE);
  MarkClean(operand.c_str());
}

// The chooser starts beside the file last loaded or saved, under its name
// as an .edd; an image from the box or a display has no file to start from.
CString CVexmoraDlg::SuggestedSaveName() const {
  const std::string path(m_strCodePath);
  if (path.empty() || path == CDeviceCommands::kFromDevice || path.rfind(kDisplayPrefix, 0) == 0) return {};
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return CString((stem + "." + kEddExt).c_str());
}

void CVexmoraDlg::OnSaveFile() {
  UpdateData(TRUE);
  const CString strSuggested = SuggestedSaveName();
  CFileDialog dlg(FALSE, kEddExt, strSuggested.IsEmpty() ? nullptr : static_cast<LPCTSTR>(strSuggested), 0,
                  kSaveFilter);
  if (dlg.DoModal() != IDOK) return;
  CString strExt = dlg.GetFileExt();
  strExt.MakeLower();
  if (strExt == "bin" || strExt == "raw") {
    SaveRawFile(dlg);
    return;
  }
  // The try must not empty an existing file: the save replaces it safely later.
  const BOOL bOpened =
      g_testFile.Open(dlg.GetPathName(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
  m_strCodePath = dlg.GetPathName();
  if (bOpened) g_testFile.Close();
  const BOOL bSaved = g_edidData.SaveFile(m_strCodePath);
  UpdateData(FALSE);
  if (bSaved) MarkClean(dlg.GetFileName());
}

// The image's blocks as they are, as Write EDID sends them: the padding
// behind a one-block image stays home, and the .edd header has no place.
void CVexmoraDlg::SaveRawFile(const CFileDialog& dlg) {
  const edid::Bytes bytes = g_edidData.GetImage().bytes();
  if (!g_edidData.m_bValid || bytes.empty()) {
    MessageBox("No EDID Data to save as a raw EDID file.", nullptr, MB_ICONWARNING);
    return;
  }
  const CString strPath = dlg.GetPathName();
  CFile file;
  CFileException error;
  if (!file.OpenForOutput(strPath, &error)) {
    error.ReportError();
    return;
  }
  file.WriteAndReplace(strPath, bytes.data(), static_cast<UINT>(bytes.size()));
  m_strCodePath = strPath;
  UpdateData(FALSE);
  MarkClean(dlg.GetFileName());
}

// ---------------------------------------------------------------- device commands
void CVexmoraDlg::OnReadEdid() {
  if (!MayLoseChanges(kReadQuestion)) return;
  RefreshOnExit refresh{*this};
  if (m_device.ReadEdid() == CDeviceCommands::Done) MarkClean("Vexmora on " + GetPortText());
}
void CVexmoraDlg::OnWriteEdid() {
  if (!ConfirmChecksums()) return;
  if (m_device.WriteEdid() == CDeviceCommands::Done) MarkClean();
}
// The box stores any bytes, but a display refuses a block whose sum is
// wrong: such an image goes out only when the user says so, and before the
// port is opened, so No leaves everything as it was.
bool CVexmoraDlg::ConfirmChecksums() {
  if (!g_edidData.m_bValid || g_edidData.m_byBlockCount == 0) return true;  // the command says why not
  // What is sent is the image's blocks (CDeviceCommands::BlocksToSend).
  const std::string wrong = edid::WrongChecksum(edid::Parse(g_edidData.GetImage()));
  if (wrong.empty()) return true;
  std::string text = "In the image, " + wrong +
                     ": a display refuses such a block (Fix Checksums in the summary window mends it).\n\n"
                     "Write the image as it is?";
  return MessageBox(text.c_str(), CDeviceCommands::kCaptionWarning,
                    MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) == IDYES;
}
bool CVexmoraDlg::ReadBoxImage(edid::Image& image) {
  CEdidData readBack;
  CReadBackHost host(*this);
  CDeviceCommands reader(host, g_serialPort, readBack);
  if (reader.ReadEdid() != CDeviceCommands::Done) return false;
  image = readBack.GetImage();
  return true;
}

// Write EDID, then the box's image read back and compared byte for byte,
// as vexmora-cli write --verify does.
void CVexmoraDlg::OnWriteVerify() {
  if (!ConfirmChecksums()) return;
  // What the write sends: the padding behind a one-block image stays home.
  const edid::Image written = g_edidData.GetImage();
  if (m_device.WriteEdid() != CDeviceCommands::Done) return;
  MarkClean();
  edid::Image readBack;
  if (!ReadBoxImage(readBack)) return;  // its box has said why
  const std::vector<edid::ByteDiff> diffs = edid::DiffEdid(written, readBack);
  if (diffs.empty()) {
    const std::string text =
        "Verified: the Vexmora holds the image written (" + std::to_string(written.Size()) + " bytes).";
    MessageBox(text.c_str(), CDeviceCommands::kCaptionTransmission, MB_OK | MB_ICONINFORMATION);
    return;
  }
  char szFirst[16];
  std::snprintf(szFirst, sizeof szFirst, "0x%03zx", diffs.front().offset);
  const std::string text =
      "The Vexmora's image differs from the image written: " + std::to_string(diffs.size()) +
      " byte(s) differ, the first at offset " + szFirst +
      (diffs.front().field.empty() ? "" : " (" + diffs.front().field + ")") + ".";
  MessageBox(text.c_str(), CDeviceCommands::kCaptionError, MB_OK | MB_ICONSTOP);
}

void CVexmoraDlg::OnMonitorWriter() {
  if (!ConfirmChecksums()) return;
  if (m_device.MonitorWriter() == CDeviceCommands::Done) MarkClean();
}
void CVexmoraDlg::OnAutoScan() { m_device.AutoScan(); }

// Each item names the device behind its COM number as it is now, and one
// with none is marked, so an adapter plugged in or pulled since the last
// look shows.
void CVexmoraDlg::OnDropdownPort() {
  const int nSel = m_ctlPort.GetCurSel();
  std::vector<std::pair<int, std::string>> items;
  for (int i = 0; i < m_ctlPort.GetCount(); ++i) {
    CString strItem;
    m_ctlPort.GetLBText(i, strItem);
    items.emplace_back(strItem.GetLength() > 4 ? atoi(static_cast<LPCTSTR>(strItem) + 4) : 0, strItem.str());
  }
  m_ctlPort.ResetContent();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int nPort = items[i].first;
    std::string text = items[i].second.substr(0, items[i].second.find(" ("));
    if (nPort > 0) {
      const ComPort port = ResolveComPort(nPort);
      if (port.device.empty() || ProbePort(port.device) == PortState::Missing) text += kMissingMark;
    }
    m_ctlPort.InsertString(static_cast<int>(i), text.c_str());
    m_ctlPort.SetItemTip(static_cast<int>(i), nPort > 0 ? ComPortTip(nPort).c_str() : "");
  }
  m_ctlPort.SetCurSel(nSel);
}

void CVexmoraDlg::OpenPort() { m_device.OpenPort(); }
void CVexmoraDlg::ClosePort() { m_device.ClosePort(); }
int CVexmoraDlg::GetPortNumber() { return m_device.GetPortNumber(); }
int CVexmoraDlg::GetBaudRate() { return m_device.GetBaudRate(); }
void CVexmoraDlg::Delay(int nTicks) { CDeviceCommands::Delay(nTicks); }

// "COM 3", whatever mark the list gives it.
CString CVexmoraDlg::GetPortText() {
  CString strPort;
  GetDlgItemText(IDC_PORT, strPort);
  const std::string text = strPort.str();
  return CString(text.substr(0, text.find(" (")).c_str());
}

int CVexmoraDlg::GetBaudValue() { return static_cast<int>(GetDlgItemInt(IDC_BAUD, nullptr, TRUE)); }

int CVexmoraDlg::ShowMessage(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  // The scan has just chosen the port it found: say which.
  if (CString(lpszText) == CDeviceCommands::kScanFound)
    return MessageBox(CString(lpszText) + "\nThe Vexmora answers on " + GetPortText() + ".", lpszCaption,
                      nType);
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
