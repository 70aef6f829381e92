// The parts of the dialog layer that are the same on every back end:
// message maps and their dispatch, menus, data exchange of numbers and
// limits, the chooser and shell seams, the application object.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "afxlayer_p.h"

// ---------------------------------------------------------------- message maps
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // An entry with a null pfn marks the end of a table, so this root table holds no handlers. The
  // null base getter in the map is what ends the walk in FindMessageEntry.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

// Searches the most derived class's map first and then each base map, so a derived handler hides a
// base entry with the same message, code and ID. Every table must end in an entry with a null pfn,
// or the inner loop runs past its end.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
       pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* p = pMap->lpEntries; p->pfn; ++p)
      if (p->nMessage == nMessage && p->nCode == nCode && p->nID == nID) return p;
  }
  return nullptr;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CWnd, CObject)

const CWnd CWnd::wndTop;

// Takes ownership of e: it is deleted here whether or not the report worked, so the caller must
// not touch it afterwards. A null e is allowed and gives a general message.
void AfxReportUncaught(CException* e, LRESULT lResult) {
  try {
    if (e)
      e->ReportError(MB_ICONSTOP, AFX_IDP_INTERNAL_FAILURE);
    else
      AfxMessageBox("Internal application error.", MB_ICONSTOP);
    TRACE("Warning: Uncaught exception in WindowProc (returning %ld).\n", static_cast<long>(lResult));
  } catch (...) {
    // The report itself failed; nothing more can be said.
  }
  if (e) e->Delete();
}

// The high word of wParam is the notification code and the low word the control or command ID.
// TRUE means only that a handler was found; its own result is dropped.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
  if (!e) return FALSE;
  e->pfn(this, wParam, 0);
  return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) return 0;
    return DefWindowProc(message, wParam, lParam);
  }
  // Notifications are matched by the code and sender ID in the header, not by wParam. With a null
  // lParam there is no header to read, so the message falls through to the plain lookup below.
  if (message == WM_NOTIFY && lParam) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom)))
      return e->pfn(this, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
  }
  if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message)) return e->pfn(this, wParam, lParam);
  return DefWindowProc(message, wParam, lParam);
}

void CWnd::OnSysCommand(UINT nID, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, nID, lParam); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
// The result of Default() is not passed on; the caller gets FALSE either way.
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
  Default();
  return FALSE;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  return AfxShowMessageBox({CString(lpszText), lpszCaption ? CString(lpszCaption) : AfxGetAppName(), nType});
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
  if (CWnd* p = GetDlgItem(nID)) p->SetWindowText(lpszString);
}

// The string is emptied first, so a missing control gives an empty text and length 0 instead of
// what the caller had in it.
int CWnd::GetDlgItemText(int nID, CString& rString) const {
  rString.Empty();
  if (CWnd* p = GetDlgItem(nID)) p->GetWindowText(rString);
  return rString.GetLength();
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  // Set to FALSE up front so that every early return below reports failure. A returned 0 is
  // ambiguous without this flag.
  if (lpTrans) *lpTrans = FALSE;
  CString text;
  if (!GetDlgItem(nID)) return 0;
  GetDlgItemText(nID, text);
  const std::string& s = text.str();
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool bNegative = false;
  // A minus sign counts only for signed reads; otherwise it fails the digit test below, as a
  // leading plus does in both modes.
  if (bSigned && s[i] == '-') {
    bNegative = true;
    ++i;
  }
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
  unsigned long long value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    value = value * 10 + static_cast<unsigned>(s[i] - '0');
    // Checking after each digit keeps value within 32 bits before the next multiplication, so even
    // a very long run of digits can't overflow the 64-bit total.
    if (value > 0xFFFFFFFFull) return 0;
  }
  // Only blanks and tabs may follow the digits: "12 " passes, "12a" fails.
  if (s.find_first_not_of(" \t", i) != std::string::npos) return 0;
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
  if (bSigned && value > (bNegative ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (lpTrans) *lpTrans = TRUE;
  // A negative result comes back as its 32-bit pattern, so "-5" yields 4294967291 and the caller
  // casts it to int.
  return bNegative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

// ---------------------------------------------------------------- menus
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
  m_items.push_back({nFlags, nIDNewItem, CString(lpszNewItem)});
  return TRUE;
}

// A position out of range gives -1 as a UINT, a separator gives 0.
UINT CMenu::GetMenuItemID(int nPos) const {
  if (nPos < 0 || nPos >= GetMenuItemCount()) return static_cast<UINT>(-1);
  const Item& item = m_items[static_cast<size_t>(nPos)];
  return (item.nFlags & MF_SEPARATOR) ? 0 : static_cast<UINT>(item.nID);
}

// ---------------------------------------------------------------- dialogs
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

const AfxDlgTemplate* CDialog::GetTemplate() const {
  return m_pTemplate ? m_pTemplate : AfxFindDialogTemplate(m_nIDTemplate);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  // Cleared so that GetTemplate() looks up the new ID instead of returning an earlier template.
  m_pTemplate = nullptr;
  return CreateIndirect(AfxFindDialogTemplate(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(const AfxDlgTemplate* pTemplate, CWnd* pParentWnd) {
  ASSERT(pTemplate != nullptr);
  if (!pTemplate || m_hWnd) return FALSE;
  m_pParentWnd = pParentWnd;
  return CreateDlgWindow(pTemplate, pParentWnd, FALSE);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

void CDialog::DoDataExchange(CDataExchange*) {}

// When validation fails the dialog stays open, because EndDialog is not reached.
void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// TRUE moves data from the controls to the members, FALSE the other way. CDataExchange::Fail()
// leaves DoDataExchange by an exception that ends here as FALSE; members already exchanged before
// the failure keep their new values.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const AfxDataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------- data exchange
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return h;
}

// Never returns. The exception skips the rest of DoDataExchange, so code after a call to Fail()
// can rely on valid data. Focus moves only when saving and when a control has been recorded.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_idLastControl)
    if (CWnd* p = m_pDlgWnd->GetDlgItem(m_idLastControl))
      AfxFocusFailedControl(p->m_hWnd, m_bEditLastControl);
  throw AfxDataExchangeFailure{};
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = AfxGetControlText(h);
  else
    AfxSetControlText(h, value);
}

namespace {
// A whole decimal int, blanks around it allowed.
bool ParseInt(const std::string& s, int* pValue) {
  size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  const size_t last = s.find_last_not_of(" \t\r\n");
  const std::string t = s.substr(first, last - first + 1);
  size_t digits = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A sign with no digits after it is not a number.
  if (digits >= t.size()) return false;
  for (size_t i = digits; i < t.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const long long n = std::strtoll(t.c_str(), nullptr, 10);
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
  *pValue = static_cast<int>(n);
  return true;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. An e with an
// acute accent is the bytes C3 A9 and counts as one.
int CharCount(const CString& s) {
  int n = 0;
  for (char c : s.str())
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  // When loading, this text goes to the control; when saving, it is overwritten with the control's
  // text.
  CString text = std::to_string(value);
  DDX_Text(pDX, nIDC, text);
  if (!pDX->m_bSaveAndValidate) return;
  int n = 0;
  // On bad input Fail() throws before the assignment below, so value keeps its old number.
  if (!ParseInt(text.str(), &n)) {
    AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
    pDX->Fail();
  }
  value = n;
}

// Works on the last control exchanged, so it must directly follow the DDX_Text call for the same
// field. Saving checks the length; loading sets the limit on the control itself.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (CharCount(value) > nChars) {
      AfxMessageBox(
          AfxFormatString1("Please enter no more than %1 characters.", std::to_string(nChars).c_str()),
          MB_ICONEXCLAMATION);
      pDX->Fail();
    }
    return;
  }
  if (CWnd* p = pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)) AfxSetControlLimit(p->m_hWnd, nChars);
}

// ---------------------------------------------------------------- controls
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

void CProgressCtrl::SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
int CTabCtrl::GetCurFocus() const { return GetCurSel(); }

// ---------------------------------------------------------------- application
namespace {
CWinApp* g_pApp = nullptr;
}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) {
  g_pApp = this;
  if (lpszAppName) AfxSetAppName(lpszAppName);
}

CWinApp::~CWinApp() {
  // A newer application object may have taken the pointer since; only the current one clears it.
  if (g_pApp == this) g_pApp = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() { return g_pApp; }
void AfxEnableControlContainer() {}

// ---------------------------------------------------------------- file chooser
namespace {
// A function-local static is built on first use, so a handler can be set even while other files'
// globals are being initialised.
AfxFileDialogHandler& FileDialogHandler() {
  static AfxFileDialogHandler handler;
  return handler;
}
AfxShellExecuteHandler& ShellHandler() {
  static AfxShellExecuteHandler handler;
  return handler;
}

// The file name part: after the last separator of either system.
std::string BaseName(const std::string& path) {
  // A backslash separates only on Windows; elsewhere it is an ordinary character in a name.
  const size_t slash = path.find_last_of(
#ifdef _WIN32
      "/\\"
#else
      "/"
#endif
  );
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// Returns the previous handler so the caller can put it back. With an empty handler, DoModal()
// answers IDCANCEL.
AfxFileDialogHandler AfxSetFileDialogHandler(AfxFileDialogHandler handler) {
  return std::exchange(FileDialogHandler(), std::move(handler));
}

// With "txt" or ".txt" as default, "report" becomes "report.txt" and "report.doc" stays. A dot in
// a folder name doesn't count. When opening, an existing file without an extension keeps its name.
CString AfxApplyDefaultExt(const AfxFileDialogRequest& request, const CString& strPath) {
  std::string ext = request.strDefExt.str();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::error_code ec;
  // Building the path from a u8string makes the bytes read as UTF-8 on every platform. The error
  // code overload of exists() reports failure as false instead of throwing.
  const std::u8string utf8(strPath.str().begin(), strPath.str().end());
  const bool bExists = std::filesystem::exists(std::filesystem::path(utf8), ec);
  if (!ext.empty() && BaseName(strPath.str()).find('.') == std::string::npos &&
      !(request.bOpenFileDialog && bExists))
    return strPath + "." + ext.c_str();
  return strPath;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* /*pParentWnd*/)
    : m_request{bOpenFileDialog, CString(lpszDefExt), CString(lpszFileName), CString(lpszFilter), dwFlags} {}

INT_PTR CFileDialog::DoModal() {
  const AfxFileDialogAnswer answer =
      FileDialogHandler() ? FileDialogHandler()(m_request) : AfxFileDialogAnswer{IDCANCEL, {}};
  // Any other answer is passed through and leaves the stored path as it was.
  if (answer.nResult != IDOK) return answer.nResult;
  m_strPathName = AfxApplyDefaultExt(m_request, answer.strPathName);
  return IDOK;
}

CString CFileDialog::GetFileName() const { return CString(BaseName(m_strPathName.str())); }

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  // With no dot, npos becomes -1 in the cast, which the next line tests. The last dot counts:
  // "a.tar.gz" gives "gz".
  const int dot = static_cast<int>(name.str().find_last_of('.'));
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

// ---------------------------------------------------------------- shell
AfxShellExecuteHandler AfxSetShellExecuteHandler(AfxShellExecuteHandler handler) {
  return std::exchange(ShellHandler(), std::move(handler));
}

// Only the operation and the file reach the handler; a null operation means "open".
INT_PTR ShellExecute(HWND, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR, LPCTSTR, int) {
  if (!ShellHandler()) return SE_ERR_NOASSOC;
  return ShellHandler()(CString(lpOperation ? lpOperation : "open"), CString(lpFile));
}

std::unique_ptr<CWnd> AfxStandIn(AfxCtl kind) {
  switch (kind) {
    case AfxCtl::Button:
      return std::make_unique<CButton>();
    case AfxCtl::Static:
      return std::make_unique<CStatic>();
    case AfxCtl::Edit:
      return std::make_unique<CEdit>();
    case AfxCtl::ComboBox:
      return std::make_unique<CComboBox>();
    case AfxCtl::Progress:
      return std::make_unique<CProgressCtrl>();
    case AfxCtl::Tab:
      return std::make_unique<CTabCtrl>();
    case AfxCtl::ListView:
      return std::make_unique<CListCtrl>();
    case AfxCtl::TreeView:
      return std::make_unique<CTreeCtrl>();
  }
  // Reached by any kind without a case above, which gets a plain window object.
  return std::make_unique<CWnd>();
}
