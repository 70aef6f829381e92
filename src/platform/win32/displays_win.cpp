// The present monitors through SetupAPI, each named by its device instance
// ("DISPLAY\DEL4098\5&2A3B4C5D&0&UID4352"), its EDID from the device's
// registry key (value EDID), as the monitor driver stored it.
#include <string>
#include <vector>

#include "afxwide_win.h"
#include "displays.h"
// After <windows.h>, which afxwide_win.h brings; initguid.h first, so the
// class GUID is defined here rather than taken from a library.
#include <initguid.h>
//
#include <devguid.h>
#include <setupapi.h>

namespace {

std::string InstanceId(HDEVINFO hInfo, SP_DEVINFO_DATA& data) {
  DWORD dwSize = 0;
  ::SetupDiGetDeviceInstanceIdW(hInfo, &data, nullptr, 0, &dwSize);
  if (dwSize == 0) return {};
  std::wstring id(dwSize, L'\0');
  if (!::SetupDiGetDeviceInstanceIdW(hInfo, &data, id.data(), dwSize, nullptr)) return {};
  id.resize(wcsnlen(id.c_str(), id.size()));
  return AfxUtf8(id);
}

// The EDID value, at most kMaxDisplayEdidBytes of it. A monitor whose key
// has no EDID value gives none.
void ReadEdid(HDEVINFO hInfo, SP_DEVINFO_DATA& data, DisplayConnector& d) {
  const HKEY hKey = ::SetupDiOpenDevRegKey(hInfo, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (hKey == INVALID_HANDLE_VALUE) return;
  DWORD dwType = 0, dwSize = 0;
  if (::RegQueryValueExW(hKey, L"EDID", nullptr, &dwType, nullptr, &dwSize) == ERROR_SUCCESS &&
      dwType == REG_BINARY) {
    if (dwSize > kMaxDisplayEdidBytes) {
      d.edidTooLong = true;
      dwSize = kMaxDisplayEdidBytes;
    }
    std::string bytes(dwSize, '\0');
    // The value may change between the calls; the size read back counts.
    DWORD dwRead = dwSize;
    const LONG r =
        ::RegQueryValueExW(hKey, L"EDID", nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &dwRead);
    if (r == ERROR_SUCCESS) {
      bytes.resize(dwRead);
      d.edid = std::move(bytes);
    } else if (r == ERROR_MORE_DATA) {
      d.edidTooLong = true;  // what was read is undefined then
    } else {
      d.readError = "registry error " + std::to_string(r);
    }
  }
  ::RegCloseKey(hKey);
}

}  // namespace

std::vector<DisplayConnector> ListDisplayConnectors() {
  std::vector<DisplayConnector> displays;
  const HDEVINFO hInfo = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_MONITOR, nullptr, nullptr, DIGCF_PRESENT);
  if (hInfo == INVALID_HANDLE_VALUE) return displays;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(hInfo, i, &data); ++i) {
    DisplayConnector d;
    d.connector = InstanceId(hInfo, data);
    if (d.connector.empty()) continue;
    // Only present monitors are listed: present is connected.
    d.status = "connected";
    ReadEdid(hInfo, data, d);
    displays.push_back(std::move(d));
  }
  ::SetupDiDestroyDeviceInfoList(hInfo);
  return displays;
}
