/*
 * Implements byte strings, run-time class checks, exception texts, message boxes and tracing on
 * the standard library alone. Formatted text goes through FormatV, which both Format and AfxTrace
 * use. An error report runs from ReportError through GetErrorText and AfxMessageBox to
 * AfxShowMessageBox, which calls the installed handler or else prints to standard error. The
 * string table, the two handlers and the application name are process-wide and have no lock, so
 * set them before other threads use them. Until a string table is registered, LoadString fails for
 * every number.
 */
#include "afxbase.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- CString
void CString::Format(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  FormatV(pszFormat, args);
  va_end(args);
}

// Formats twice: the first pass has no buffer and only measures, the second fills n + 1 bytes, the
// extra one being the terminator that assign leaves out. The string itself changes only in the
// last step, so an argument may point into this very string. A negative length means a formatting
// error and empties it.
void CString::FormatV(const char* pszFormat, va_list args) {
  va_list copy;
  // Measuring uses up the va_list it is given, so it works on a copy and args is still fresh for
  // the second pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
  va_end(copy);
  if (n < 0) {
    m_str.clear();
    return;
  }
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), pszFormat, args);
  m_str.assign(buf.data(), static_cast<size_t>(n));
}

CString CString::Left(int nCount) const {
  nCount = std::clamp(nCount, 0, GetLength());
  return CString(m_str.substr(0, static_cast<size_t>(nCount)));
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

// The start is clamped first because the room left for the count depends on it: Mid(3, 10) on five
// bytes becomes start 3, count 2. Positions are bytes, so a cut can fall inside a multi-byte UTF-8
// character.
CString CString::Mid(int nFirst, int nCount) const {
  nFirst = std::clamp(nFirst, 0, GetLength());
  nCount = std::clamp(nCount, 0, GetLength() - nFirst);
  return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const {
  nCount = std::clamp(nCount, 0, GetLength());
  return CString(m_str.substr(m_str.size() - static_cast<size_t>(nCount)));
}

int CString::Find(char ch, int nStart) const {
  if (nStart < 0 || nStart > GetLength()) return -1;
  const size_t pos = m_str.find(ch, static_cast<size_t>(nStart));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// A start equal to the length is allowed, and an empty psz is then found right there.
int CString::Find(const char* psz, int nStart) const {
  if (!psz || nStart < 0 || nStart > GetLength()) return -1;
  const size_t pos = m_str.find(psz, static_cast<size_t>(nStart));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

void CString::MakeUpper() {
  // Where char is signed, bytes above 0x7F are negative, and toupper is undefined for those; hence
  // the cast to unsigned char.
  for (char& c : m_str) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CString::MakeLower() {
  for (char& c : m_str) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CString::TrimLeft() {
  const size_t pos = m_str.find_first_not_of(" \t\r\n");
  m_str.erase(0, pos == std::string::npos ? m_str.size() : pos);
}

void CString::TrimRight() {
  const size_t pos = m_str.find_last_not_of(" \t\r\n");
  m_str.erase(pos == std::string::npos ? 0 : pos + 1);
}

namespace {
AfxStringTable g_pfnStringTable = nullptr;
}

void AfxSetStringTable(AfxStringTable pfn) { g_pfnStringTable = pfn; }

BOOL CString::LoadString(UINT nID) {
  const char* psz = g_pfnStringTable ? g_pfnStringTable(nID) : nullptr;
  m_str = psz ? psz : "";
  return psz != nullptr;
}

// Replaces the first "%1" only and does not scan the inserted text again, so a file name that
// itself contains "%1" comes through unchanged.
CString AfxFormatString1(const char* pszFormat, const char* psz1) {
  std::string text = pszFormat ? pszFormat : "";
  const size_t pos = text.find("%1");
  if (pos != std::string::npos) text.replace(pos, 2, psz1 ? psz1 : "");
  return CString(std::move(text));
}

// ---------------------------------------------------------------- CObject
const CRuntimeClass CObject::classCObject = {"CObject", nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

// The walk starts at this class, so a class counts as derived from itself. Descriptors are
// compared by address, not by name, and a null pBaseClass gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
    if (p == pBaseClass) return TRUE;
  return FALSE;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

void CObject::Dump(CDumpContext& dc) const {
  dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this) << "\n";
}

CDumpContext& CDumpContext::operator<<(const char* psz) {
  m_text += psz ? psz : "(null)";
  return *this;
}
CDumpContext& CDumpContext::operator<<(int n) {
  m_text += std::to_string(n);
  return *this;
}
CDumpContext& CDumpContext::operator<<(unsigned int n) {
  m_text += std::to_string(n);
  return *this;
}
CDumpContext& CDumpContext::operator<<(long n) {
  m_text += std::to_string(n);
  return *this;
}
CDumpContext& CDumpContext::operator<<(unsigned long n) {
  m_text += std::to_string(n);
  return *this;
}
CDumpContext& CDumpContext::operator<<(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "$%lX", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
  m_text += buf;
  return *this;
}

// ---------------------------------------------------------------- CException
IMPLEMENT_DYNAMIC(CException, CObject)

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError > 0) *lpszError = '\0';
  return FALSE;
}

namespace {
const char* FrameworkPrompt(UINT nID) {
  switch (nID) {
    case AFX_IDP_INTERNAL_FAILURE:
      return "Internal application error.";
    case AFX_IDP_COMMAND_FAILURE:
      return "Command failed.";
    default:
      return "No error message is available.";
  }
}
}  // namespace

// An override of GetErrorMessage that returns TRUE supplies the text, within 512 bytes including
// the terminator. The base version returns FALSE, which leads to the prompt for nMessageID.
CString CException::GetErrorText(UINT nMessageID) {
  char szError[512];
  if (GetErrorMessage(szError, sizeof szError)) return szError;
  return FrameworkPrompt(nMessageID ? nMessageID : AFX_IDP_NO_ERROR_AVAILABLE);
}

int CException::ReportError(UINT nType, UINT nMessageID) {
  return AfxMessageBox(GetErrorText(nMessageID), nType);
}

// ---------------------------------------------------------------- messages
namespace {
// A function-local static is built on first use, so a handler can be installed even while other
// static objects are still being initialised.
AfxMessageBoxHandler& MessageBoxHandler() {
  static AfxMessageBoxHandler handler;
  return handler;
}

CString& AppName() {
  static CString name("Vexmora");
  return name;
}
}  // namespace

AfxMessageBoxHandler AfxSetMessageBoxHandler(AfxMessageBoxHandler handler) {
  return std::exchange(MessageBoxHandler(), std::move(handler));
}

int AfxShowMessageBox(const AfxMessageBoxRequest& request) {
  if (MessageBoxHandler()) return MessageBoxHandler()(request);
  // No window system: say it on standard error and take the first button.
  std::fprintf(stderr, "%s: %s\n", static_cast<LPCTSTR>(request.caption), static_cast<LPCTSTR>(request.text));
  // The mask drops the icon and default-button bits: 0x34 becomes 4, MB_YESNO, and answers IDYES,
  // while MB_OKCANCEL answers IDOK.
  const UINT buttons = request.type & MB_TYPEMASK;
  return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT /*nIDHelp*/) {
  if ((nType & MB_ICONMASK) == 0 && (nType & MB_TYPEMASK) == MB_OK) nType |= MB_ICONEXCLAMATION;
  return AfxShowMessageBox({CString(lpszText), AfxGetAppName(), nType});
}

CString AfxGetAppName() { return AppName(); }

// Cuts the folder first, so that a dot in a folder name is not taken for the extension:
// "/opt/v1.2/tool" gives "tool".
void AfxSetAppName(const char* pszName) {
  std::string name = pszName ? pszName : "";
  // A Windows program's path may use either separator.
  const size_t slash = name.find_last_of(
#ifdef _WIN32
      "/\\"
#else
      "/"
#endif
  );
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of('.');
  // A dot in first place is kept, since cutting there would leave nothing. Only the last extension
  // goes: "a.b.c" becomes "a.b".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  // A null or empty name, or a path ending in a separator, leaves the previous name in force.
  if (!name.empty()) AppName() = CString(std::move(name));
}

// ---------------------------------------------------------------- diagnostics
namespace {
AfxTraceHook& TraceHook() {
  static AfxTraceHook hook;
  return hook;
}
}  // namespace

AfxTraceHook AfxSetTraceHook(AfxTraceHook hook) { return std::exchange(TraceHook(), std::move(hook)); }

void AfxTrace(const char* pszFormat, ...) {
  CString line;
  va_list args;
  va_start(args, pszFormat);
  line.FormatV(pszFormat, args);
  va_end(args);
  if (TraceHook())
    TraceHook()(line.str());
  else
    std::fputs(line, stderr);
}

void AfxAssertFailedLine(const char* pszFile, int nLine) {
  const char* base = std::strrchr(pszFile, '/');
  AfxTrace("Assertion failed: %s, line %d\n", base ? base + 1 : pszFile, nLine);
}
