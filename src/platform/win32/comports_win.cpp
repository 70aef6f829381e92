// What COM n is on Windows: the system's own port of that name. The system
// numbers its ports (Device Manager renumbers them), so nothing is pinned
// here and COM n is never another device.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "afxwide_win.h"
#include "comports.h"

namespace {

std::map<int, DiscoveredPort> ByNumber() {
  std::map<int, DiscoveredPort> ports;
  for (DiscoveredPort& p : DiscoverPorts()) {
    const int n = std::atoi(p.device.c_str() + 3);
    if (n > 0) ports.emplace(n, std::move(p));
  }
  return ports;
}

ComPort Numbered(int n, std::map<int, DiscoveredPort>& ports) {
  const auto it = ports.find(n);
  if (it == ports.end()) return ComPort{n, {}, PortSource::None, std::nullopt};
  return ComPort{n, it->second.device, PortSource::Discovered, it->second};
}

}  // namespace

ComPort ResolveComPort(int n) {
  std::map<int, DiscoveredPort> ports = ByNumber();
  return Numbered(n, ports);
}

std::vector<ComPort> ListComPorts(int nAtLeast) {
  std::map<int, DiscoveredPort> ports = ByNumber();
  int last = nAtLeast;
  if (!ports.empty()) last = std::max(last, ports.rbegin()->first);
  std::vector<ComPort> list;
  for (int n = 1; n <= last; ++n) list.push_back(Numbered(n, ports));
  return list;
}

std::string ComPortTip(int n) {
  const ComPort port = ResolveComPort(n);
  if (port.device.empty()) return "no port";
  const std::string about = port.found ? DescribePort(*port.found) : std::string();
  return about.empty() ? port.device : port.device + " \u2014 " + about;
}

PortFault PortFaultOf(unsigned long code) {
  switch (code) {
    // A port another program has open answers "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return PortFault::Busy;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
      return PortFault::Missing;
    default:
      return PortFault::Other;
  }
}

// COM n is opened by its own name, so no other device can stand for it.
bool CanNameComPortDevice() { return false; }
std::string SetComPortDevice(int /*n*/, const std::string& /*device*/) { return {}; }

std::string PinnedPortsFile() { return {}; }
std::map<int, std::string> ReadPinnedPorts() { return {}; }

bool PinComPort(int n, const std::string& /*device*/, std::string& error) {
  error = "COM " + std::to_string(n) + " is numbered by Windows; Device Manager changes a port's number";
  return false;
}

PortState ProbePort(const std::string& device) {
  const HANDLE h = ::CreateFileW(AfxWide("\\\\.\\" + device).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A port another program has open answers "access denied".
    const DWORD dwError = ::GetLastError();
    return dwError == ERROR_ACCESS_DENIED || dwError == ERROR_SHARING_VIOLATION ? PortState::Busy
                                                                                : PortState::Missing;
  }
  ::CloseHandle(h);
  return PortState::Free;
}

// Windows tells no one which process holds a port, and ports have no group.
std::string PortHolder(const std::string& /*device*/) { return {}; }
std::string DeviceGroup(const std::string& /*device*/) { return {}; }
