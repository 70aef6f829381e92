// The shell's "open", in a source of its own: <shellapi.h> renames the
// layer's ShellExecute to the system's narrow one.
#include <windows.h>
// After <windows.h>, which it needs.
#ifdef _WIN32
#include <shellapi.h>
#endif

#include <string>

INT_PTR AfxWinShellOpen(const std::wstring& strFile);

INT_PTR AfxWinShellOpen(const std::wstring& strFile) {
  return reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", strFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}
