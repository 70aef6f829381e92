// The small stand-in for the framework's basics: types, strings, run-time
// class information, exceptions, diagnostics and the message-box seam.
// Nothing here depends on Qt, so the image code and its fuzz target build
// without it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

// ---------------------------------------------------------------- types
#ifdef _WIN32
#include "win32/afxtypes_win.h"
#else
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using PUINT = UINT*;
using LONG = std::int32_t;
using ULONGLONG = std::uint64_t;
using COLORREF = DWORD;
using HANDLE = void*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using TCHAR = char;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#define MAXDWORD 0xFFFFFFFFu
#define RGB(r, g, b) (static_cast<COLORREF>((BYTE)(r) | ((WORD)(BYTE)(g) << 8) | ((DWORD)(BYTE)(b) << 16)))

// Message-box types and results.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_ICONHAND 0x00000010u
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#endif

// Framework prompts that ReportError falls back on.
#define AFX_IDP_NO_ERROR_AVAILABLE 0xF080u
#define AFX_IDP_INTERNAL_FAILURE 0xF081u
#define AFX_IDP_COMMAND_FAILURE 0xF082u

// ---------------------------------------------------------------- CString
// A byte string (UTF-8) with the members the program uses.
class CString {
 public:
  CString() = default;
  CString(const char* psz) : m_str(psz ? psz : "") {}
  CString(const char* pch, int nLength) : m_str(pch ? std::string(pch, nLength) : std::string()) {}
  CString(char ch, int nRepeat = 1) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}
  CString(std::string s) : m_str(std::move(s)) {}

  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  char GetAt(int nIndex) const { return m_str.at(static_cast<size_t>(nIndex)); }
  void SetAt(int nIndex, char ch) { m_str.at(static_cast<size_t>(nIndex)) = ch; }
  char operator[](int nIndex) const { return GetAt(nIndex); }

  operator LPCTSTR() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  CString& operator=(const char* psz) {
    m_str = psz ? psz : "";
    return *this;
  }
  CString& operator+=(const CString& s) {
    m_str += s.m_str;
    return *this;
  }
  CString& operator+=(const char* psz) {
    if (psz) m_str += psz;
    return *this;
  }
  CString& operator+=(char ch) {
    m_str += ch;
    return *this;
  }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
  friend bool operator==(const char* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

  void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* pszFormat, va_list args);

  CString Left(int nCount) const;
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Right(int nCount) const;
  int Find(char ch, int nStart = 0) const;
  int Find(const char* psz, int nStart = 0) const;
  void MakeUpper();
  void MakeLower();
  void TrimLeft();
  void TrimRight();

  // Loads a string resource of the program (the string table lives with the
  // resources); an unknown number gives FALSE and leaves the string empty.
  BOOL LoadString(UINT nID);

 private:
  std::string m_str;
};

// String resources: the resource module registers its table at start-up.
using AfxStringTable = const char* (*)(UINT nID);
void AfxSetStringTable(AfxStringTable pfn);

// "%1" in a framework message takes the given text.
CString AfxFormatString1(const char* pszFormat, const char* psz1);

// ---------------------------------------------------------------- CObject
class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

// A dump goes to a text buffer (and, in debug builds, to the trace output).
class CDumpContext {
 public:
  CDumpContext& operator<<(const char* psz);
  CDumpContext& operator<<(int n);
  CDumpContext& operator<<(unsigned int n);
  CDumpContext& operator<<(long n);
  CDumpContext& operator<<(unsigned long n);
  CDumpContext& operator<<(const void* p);  // hexadecimal
  const std::string& GetText() const { return m_text; }
  void Clear() { m_text.clear(); }

 private:
  std::string m_text;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static const CRuntimeClass class##class_name; \
  const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                               \
  const CRuntimeClass class_name::class##class_name = {#class_name, RUNTIME_CLASS(base_class_name)}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext& dc) const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// ---------------------------------------------------------------- CException
// Raised as a pointer (`throw new CXxxException(...)`); whoever catches it
// calls Delete().
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);
  // The framework's report: the exception's own text, or the fallback prompt
  // nMessageID when it has none; application name as caption.
  virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);
  // The text ReportError shows, for those who print it instead.
  CString GetErrorText(UINT nMessageID = 0);
  void Delete() { delete this; }
};

// ---------------------------------------------------------------- messages
// Every message box of the program goes through this seam. The Qt layer
// installs a presenter; tests install a script.
struct AfxMessageBoxRequest {
  CString text;
  CString caption;
  UINT type = MB_OK;
};
using AfxMessageBoxHandler = std::function<int(const AfxMessageBoxRequest&)>;
// Returns the handler that was in place before.
AfxMessageBoxHandler AfxSetMessageBoxHandler(AfxMessageBoxHandler handler);
int AfxShowMessageBox(const AfxMessageBoxRequest& request);
// Caption: the application's name; an icon-less MB_OK gets the exclamation
// icon as the framework's own boxes do.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// The application's name: the executable's file name without extension.
CString AfxGetAppName();
void AfxSetAppName(const char* pszName);

// ---------------------------------------------------------------- diagnostics
// Trace lines go to standard error in debug builds; tests can listen in.
using AfxTraceHook = std::function<void(const std::string&)>;
AfxTraceHook AfxSetTraceHook(AfxTraceHook hook);
void AfxTrace(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
void AfxAssertFailedLine(const char* pszFile, int nLine);

#ifndef NDEBUG
#define TRACE AfxTrace
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailedLine(__FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
#else
// Unevaluated, so a value used only in a trace line or an assertion still
// counts as used.
inline void AfxTraceUnused(const char*, ...) {}
#define TRACE(...) ((void)sizeof((AfxTraceUnused(__VA_ARGS__), 0)))
#define ASSERT(f) ((void)sizeof(!(f)))
#define VERIFY(f) ((void)(f))
#endif
