#include <shlobj.h>

#include "afxplaces.h"
#include "afxwide_win.h"

std::string AfxUserDataFolder() {
  // The local folder, not the roaming one: a ledger copied between machines
  // at logon and logoff would lose one machine's units to the other's.
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path)))
    folder = AfxUtf8(path);
  ::CoTaskMemFree(path);
  return folder;
}

std::string AfxMachineName() {
  wchar_t name[256];
  DWORD size = sizeof name / sizeof name[0];
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
  return AfxUtf8(std::wstring(name, size));
}
