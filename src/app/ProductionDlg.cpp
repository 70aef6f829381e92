#include "ProductionDlg.h"

#include <algorithm>
#include <filesystem>

#include "resource.h"

using namespace production;

void ShowProductionDialog(const CEdidData& image, int nPort, int nBaud, CWnd* pParent) {
  if (!image.m_bValid || image.m_byBlockCount == 0) {
    pParent->MessageBox("No EDID Data to Write.", "Production", MB_ICONWARNING);
    return;
  }
  CProductionDlg dlg(image, nPort, nBaud, pParent);
  dlg.DoModal();
}

CProductionDlg::Fields CProductionDlg::s_last;

CProductionDlg::CProductionDlg(const CEdidData& image, int nPort, int nBaud, CWnd* pParent)
    : CDialog(IDD_PRODUCTION, pParent), m_image(image.GetImage()), m_nPort(nPort), m_nBaud(nBaud) {
  if (s_last.bSet) {
    m_strFrom = s_last.strFrom;
    m_strText = s_last.strText;
    m_strMade = s_last.strMade;
    m_strLedger = s_last.strLedger;
    m_strStation = s_last.strStation;
    m_nTarget = s_last.nTarget;
    return;
  }
  m_strMade = "auto";
  m_strLedger = DefaultLedgerPath().c_str();
  // Unique to the machine: two PCs cloned from one image still differ.
  m_strStation = DefaultStationName().c_str();
}

void CProductionDlg::RememberFields() {
  UpdateData(TRUE);
  s_last = {true, m_strFrom, m_strText, m_strMade, m_strLedger, m_strStation, m_nTarget};
}

CProductionDlg::~CProductionDlg() = default;

BEGIN_MESSAGE_MAP(CProductionDlg, CDialog)
ON_BN_CLICKED(IDC_PROD_STOP, OnStop)
ON_EN_CHANGE(IDC_PROD_FROM, OnChangeFrom)
ON_EN_CHANGE(IDC_PROD_LEDGER, OnChangeLedger)
END_MESSAGE_MAP()

void CProductionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROD_PROGRESS, m_ctlProgress);
  DDX_Control(pDX, IDC_PROD_UNITS, m_ctlUnits);
  DDX_Text(pDX, IDC_PROD_FROM, m_strFrom);
  DDX_Text(pDX, IDC_PROD_TEXT, m_strText);
  DDX_Text(pDX, IDC_PROD_MADE, m_strMade);
  DDX_CBIndex(pDX, IDC_PROD_TARGET, m_nTarget);
  DDX_Text(pDX, IDC_PROD_STATION, m_strStation);
}

BOOL CProductionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The next serial in large type, to be read from across the bench.
  LOGFONT lf;
  GetFont()->GetObject(sizeof(lf), &lf);
  lf.lfHeight = lf.lfHeight * 2;
  lf.lfWeight = 700;  // bold
  m_fontLarge.CreateFontIndirect(&lf);
  GetDlgItem(IDC_PROD_NEXT)->SetFont(&m_fontLarge);
  m_ctlUnits.InsertColumn(0, "Serial", LVCFMT_LEFT, 70);
  m_ctlUnits.InsertColumn(1, "Text", LVCFMT_LEFT, 90);
  m_ctlUnits.InsertColumn(2, "Result", LVCFMT_LEFT, 50);
  m_ctlUnits.InsertColumn(3, "Reason", LVCFMT_LEFT, 250);
  m_ctlUnits.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  SetDlgItemText(IDC_PROD_IMAGE, CString((ProductKey(m_image) + ", " + std::to_string(m_image.Blocks()) +
                                          " block(s), COM " + std::to_string(m_nPort))
                                             .c_str()));
  GetDlgItem(IDC_PROD_STOP)->EnableWindow(FALSE);
  UpdateData(FALSE);
  ShowLedgerField();
  ShowNextSerial(true);
  return TRUE;
}

// A look opens the ledger read-only and never waits for a lock; a unit
// opens it for writing, and Stop ends a wait for another station's lock.
bool CProductionDlg::OpenLedger(bool bLook, bool bQuiet) {
  const std::string at(m_strLedger);
  if (m_pLedger && at == m_ledgerAt && (bLook || !m_bLookOnly)) return true;
  m_pLedger.reset();
  // The default file's folder is made on first use, as the tool makes it.
  if (!bLook && !at.empty() && at == DefaultLedgerPath()) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(at).parent_path(), ec);
  }
  std::string error;
  LedgerOptions options;
  options.readOnly = bLook;
  if (bLook)
    options.stopWaiting = [] { return true; };
  else
    options.stopWaiting = [this] { return StopRequested(); };
  m_pLedger = production::OpenLedger(at, options, error);
  m_bLookOnly = bLook;
  if (!m_pLedger) {
    if (!bQuiet && !m_bStop)
      MessageBox(CString(("The ledger cannot be opened:\n" + error).c_str()), "Production", MB_ICONWARNING);
    return false;
  }
  m_ledgerAt = at;
  return true;
}

// What the next unit gets, read from the ledger the field names now with
// the first serial typed now: a label copied from it must be the unit's.
// Looking creates nothing: a ledger file not there yet has given no serial,
// and a server is asked only once its address is no longer being typed.
void CProductionDlg::ShowNextSerial(bool bConnect) {
  std::string text = "-";
  const std::string given(m_strFrom), at(m_strLedger);
  std::optional<long long> serialFrom;
  if (!given.empty() && given.find_first_not_of("0123456789") == std::string::npos && given.size() <= 10)
    serialFrom = std::stoll(given);
  std::error_code ec;
  const bool bServer = IsServerLocation(at);
  const bool bAsk = !at.empty() &&
                    (bServer ? bConnect || (m_pLedger && at == m_ledgerAt) : std::filesystem::exists(at, ec));
  if (bAsk && OpenLedger(true, true)) {
    std::optional<long long> next;
    std::string error;
    if (m_pLedger->PeekNextSerial(ProductKey(m_image), serialFrom, next, error) && next)
      text = std::to_string(*next);
  } else if (!bAsk && !bServer && serialFrom) {
    text = std::to_string(*serialFrom);
  }
  SetDlgItemText(IDC_PROD_NEXT, CString(text.c_str()));
}

void CProductionDlg::OnChangeFrom() {
  GetDlgItemText(IDC_PROD_FROM, m_strFrom);
  ShowNextSerial(false);
}

// A server's address is shown without its password; the field keeps
// standing for the whole address until it is typed over.
void CProductionDlg::ShowLedgerField() {
  const std::string at(m_strLedger);
  m_strLedgerShown = IsServerLocation(at) ? CString(RedactConnection(at).c_str()) : m_strLedger;
  SetDlgItemText(IDC_PROD_LEDGER, m_strLedgerShown);
}

void CProductionDlg::OnChangeLedger() {
  CString strText;
  GetDlgItemText(IDC_PROD_LEDGER, strText);
  if (strText == m_strLedgerShown) return;
  m_strLedger = m_strLedgerShown = strText;
  ShowNextSerial(false);
}

bool CProductionDlg::MakeJob(ProductionJob& job) {
  std::string error;
  const std::string from(m_strFrom), text(m_strText), made(m_strMade);
  if (!from.empty()) {
    if (from.find_first_not_of("0123456789") != std::string::npos || from.size() > 10) {
      MessageBox("First serial: a number.", "Production", MB_ICONWARNING);
      return false;
    }
    job.serialFrom = std::stoll(from);
  }
  // The format check is skipped for an empty text. The first check that fails ends the condition,
  // so error holds its message.
  if ((!text.empty() && !CheckSerialFormat(text, error)) || !ParseMade(made, job.made, error)) {
    MessageBox(CString(error.c_str()), "Production", MB_ICONWARNING);
    return false;
  }
  job.image = m_image;
  job.serialTextFormat = text;
  // Index 1 is the monitor; anything else, including -1 for no selection, means the box.
  job.target = m_nTarget == 1 ? Target::Monitor : Target::Box;
  job.station = std::string(m_strStation);
  job.port = m_nPort;
  job.baud = m_nBaud;
  return true;
}

void CProductionDlg::OnOK() {
  if (m_bRunning || !UpdateData(TRUE)) return;
  RememberFields();
  ProductionJob job;
  if (!MakeJob(job)) return;
  // Stop is live from here: opening the ledger and reserving may wait for
  // another station's lock.
  m_bRunning = true;
  m_bStop = false;
  GetDlgItem(IDOK)->EnableWindow(FALSE);
  GetDlgItem(IDC_PROD_STOP)->EnableWindow(TRUE);
  struct Idle {
    CProductionDlg& dlg;
    ~Idle() {
      dlg.m_bRunning = false;
      dlg.GetDlgItem(IDC_PROD_STOP)->EnableWindow(FALSE);
      dlg.GetDlgItem(IDOK)->EnableWindow(TRUE);
      dlg.m_ctlProgress.SetPos(0);
    }
  };
  UnitResult unit;
  {
    Idle idle{*this};
    if (!OpenLedger(false, false)) {
      // Stopped while waiting to open it: said in the list, as a unit stopped so.
      if (m_bStop) AddUnitRow("-", "", "not started", "stopped while waiting for the ledger");
      return;
    }
    CProductionRun run(*m_pLedger, job, *this);
    std::string error;
    if (!run.Check(error)) {
      MessageBox(CString((error + "; nothing was sent.").c_str()), "Production", MB_ICONWARNING);
      return;
    }
    unit = run.Program();
    // A refusal stays in the ledger, as a refused label does.
    if (unit.kind == UnitResult::Refused) {
      std::string ignored;
      run.RecordRefused("", unit.serial ? std::optional<long long>(unit.serial) : std::nullopt, unit.reason,
                        ignored);
    }
  }

  // The last unit on top. A unit sent whose record the ledger did not take
  // says so with what was done to it.
  const char* result = unit.kind == UnitResult::Ok        ? "ok"
                       : unit.kind == UnitResult::Refused ? "refused"
                       : !unit.reserved                   ? "not started"
                                                          : "failed";
  std::string reason = unit.reason;
  if (!unit.recorded) {
    reason =
        (unit.kind == UnitResult::Ok ? std::string("programmed and verified") : "failed: " + unit.reason) +
        "; the ledger did not take its record: " + unit.ledgerError +
        (unit.keptIn.empty() ? "" : " (kept in " + unit.keptIn + " for the next run to record)");
  }
  AddUnitRow(unit.reserved || unit.serial ? std::to_string(unit.serial) : "-", unit.serialText, result,
             reason);
  ShowLedgerField();
  ShowNextSerial(true);
  GetDlgItem(IDOK)->SetFocus();
}

void CProductionDlg::AddUnitRow(const std::string& serial, const std::string& text, const char* result,
                                const std::string& reason) {
  m_ctlUnits.InsertItem(0, CString(serial.c_str()));
  m_ctlUnits.SetItemText(0, 1, CString(text.c_str()));
  m_ctlUnits.SetItemText(0, 2, result);
  m_ctlUnits.SetItemText(0, 3, CString(reason.c_str()));
}

void CProductionDlg::OnCancel() {
  // Closing waits for the unit in flight: Stop cuts it short.
  if (m_bRunning) {
    m_bStop = true;
    return;
  }
  RememberFields();
  CDialog::OnCancel();
}

void CProductionDlg::OnStop() { m_bStop = true; }

void CProductionDlg::Progress(const char*, int done, int total) {
  if (total <= 0) return;
  m_ctlProgress.SetRange32(0, total);
  m_ctlProgress.SetPos(done);
}

bool CProductionDlg::StopRequested() {
  // The transfer runs in the handler; Stop is seen between its bytes.
  CAfxDesktop::ProcessEvents();
  return m_bStop;
}
