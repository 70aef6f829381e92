// The serial ports Windows knows: every name under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (the system's own list of COM ports,
// present or not yet named by a driver), described through SetupAPI where
// the port has a device entry there.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "afxwide_win.h"
#include "portdiscovery.h"
// After <windows.h>, which afxwide_win.h brings; initguid.h first, so the
// class GUIDs are defined here rather than taken from a library.
#include <initguid.h>
//
#include <devguid.h>
#include <setupapi.h>

namespace {

// "COM12" -> 12; 0 for a name that is not COM and a number.
int ComNumber(const std::string& name) {
  if (name.size() < 4 || _strnicmp(name.c_str(), "COM", 3) != 0) return 0;
  char* end = nullptr;
  const long n = std::strtol(name.c_str() + 3, &end, 10);
  return *end == '\0' && n > 0 && n < 256 ? static_cast<int>(n) : 0;
}

std::string RegistryText(HKEY hKey, const wchar_t* name) {
  DWORD dwType = 0, dwSize = 0;
  if (::RegQueryValueExW(hKey, name, nullptr, &dwType, nullptr, &dwSize) != ERROR_SUCCESS || dwType != REG_SZ)
    return {};
  std::wstring value(dwSize / sizeof(wchar_t) + 1, L'\0');
  if (::RegQueryValueExW(hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &dwSize) !=
      ERROR_SUCCESS)
    return {};
  value.resize(wcsnlen(value.c_str(), value.size()));
  return AfxUtf8(value);
}

std::string DeviceProperty(HDEVINFO hInfo, SP_DEVINFO_DATA& data, DWORD dwProperty) {
  wchar_t buffer[512] = L"";
  DWORD dwType = 0;
  if (!::SetupDiGetDeviceRegistryPropertyW(hInfo, &data, dwProperty, &dwType, reinterpret_cast<BYTE*>(buffer),
                                           sizeof buffer - sizeof(wchar_t), nullptr))
    return {};
  // REG_MULTI_SZ (the hardware ids): the first string.
  return AfxUtf8(buffer);
}

// "USB\VID_0403&PID_6001&REV_0600": the hexadecimal number after the key.
int HexAfter(const std::string& text, const char* key) {
  const size_t pos = text.find(key);
  if (pos == std::string::npos) return -1;
  char* end = nullptr;
  const long value = std::strtol(text.c_str() + pos + std::char_traits<char>::length(key), &end, 16);
  return end != text.c_str() + pos + std::char_traits<char>::length(key) ? static_cast<int>(value) : -1;
}

// What SetupAPI knows of the ports it has device entries for, by COM name.
std::map<std::string, DiscoveredPort> DescribedPorts() {
  std::map<std::string, DiscoveredPort> ports;
  const HDEVINFO hInfo = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (hInfo == INVALID_HANDLE_VALUE) return ports;
  SP_DEVINFO_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; ::SetupDiEnumDeviceInfo(hInfo, i, &data); ++i) {
    const HKEY hKey = ::SetupDiOpenDevRegKey(hInfo, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (hKey == INVALID_HANDLE_VALUE) continue;
    const std::string name = RegistryText(hKey, L"PortName");
    ::RegCloseKey(hKey);
    if (ComNumber(name) == 0) continue;
    DiscoveredPort p;
    p.device = name;
    p.description = DeviceProperty(hInfo, data, SPDRP_FRIENDLYNAME);
    if (p.description.empty()) p.description = DeviceProperty(hInfo, data, SPDRP_DEVICEDESC);
    p.manufacturer = DeviceProperty(hInfo, data, SPDRP_MFG);
    const std::string hardwareId = DeviceProperty(hInfo, data, SPDRP_HARDWAREID);
    p.vendorId = HexAfter(hardwareId, "VID_");
    p.productId = HexAfter(hardwareId, "PID_");
    wchar_t instance[512] = L"";
    if (::SetupDiGetDeviceInstanceIdW(hInfo, &data, instance, 511, nullptr))
      p.physicalPath = AfxUtf8(instance);
    // A USB device's instance id ends in its serial number, unless the
    // system made one up (it then holds '&').
    const size_t slash = p.physicalPath.rfind('\\');
    if (p.vendorId >= 0 && slash != std::string::npos && p.physicalPath.find('&', slash) == std::string::npos)
      p.serialNumber = p.physicalPath.substr(slash + 1);
    p.builtIn = p.vendorId < 0;
    ports[name] = std::move(p);
  }
  ::SetupDiDestroyDeviceInfoList(hInfo);
  return ports;
}

}  // namespace

void SortDiscoveredPorts(std::vector<DiscoveredPort>& ports) {
  // The system numbers its ports itself; its order is theirs.
  std::stable_sort(ports.begin(), ports.end(), [](const DiscoveredPort& a, const DiscoveredPort& b) {
    return ComNumber(a.device) < ComNumber(b.device);
  });
}

std::vector<DiscoveredPort> DiscoverPorts() {
  std::vector<DiscoveredPort> ports;
  std::map<std::string, DiscoveredPort> described = DescribedPorts();
  HKEY hKey = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &hKey) ==
      ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      wchar_t valueName[256];
      DWORD nameLength = 256;
      if (::RegEnumValueW(hKey, i, valueName, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      const std::string name = RegistryText(hKey, valueName);
      if (ComNumber(name) == 0) continue;
      const auto it = described.find(name);
      if (it != described.end()) {
        ports.push_back(std::move(it->second));
        described.erase(it);
        continue;
      }
      DiscoveredPort p;
      p.device = name;
      p.physicalPath = AfxUtf8(valueName);  // \Device\Serial0
      p.builtIn = p.physicalPath.rfind("\\Device\\Serial", 0) == 0;
      ports.push_back(std::move(p));
    }
    ::RegCloseKey(hKey);
  }
  // A port SetupAPI knows that the device map does not list yet.
  for (auto& [name, p] : described) ports.push_back(std::move(p));
  SortDiscoveredPorts(ports);
  return ports;
}
