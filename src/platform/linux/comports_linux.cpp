// What COM n is on Linux: a device named for this process, VEXMORA_COM<n>,
// a pinned number, else the n-th discovered port (the order in comports.h).
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "afxfile.h"
#include "comports.h"

namespace {

std::mutex& DeviceMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<int, std::string>& Devices() {
  static auto* devices = new std::map<int, std::string>;
  return *devices;
}

// The device a name ends at, following links by their names (a by-id link
// to its ttyUSB node). realpath is not used: umockdev's stand-in for it
// misbehaves under test.
std::string Canonical(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path p = fs::path(path).lexically_normal();
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(p, ec)) break;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = (target.is_relative() ? p.parent_path() / target : target).lexically_normal();
  }
  return p.string();
}

// "COM3=/dev/serial/by-id/..." to (3, the path); nothing for any other line.
std::optional<std::pair<int, std::string>> ParsePinLine(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  const std::size_t eq = line.find('=');
  if (line.rfind("COM", 0) != 0 || eq == std::string::npos || eq == 3 || eq > 6 || eq + 1 == line.size())
    return std::nullopt;
  int n = 0;
  for (std::size_t i = 3; i < eq; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    n = n * 10 + (line[i] - '0');
  }
  if (n < 1 || n > 255) return std::nullopt;
  return std::make_pair(n, line.substr(eq + 1));
}

// Discovered ports by COM number: pinned devices are left out and pinned
// numbers skipped, so pinning one port never moves the others' numbers
// onto it.
std::map<int, DiscoveredPort> NumberDiscovered(const std::map<int, std::string>& pinned) {
  std::vector<std::string> pinnedDevices;
  for (const auto& [n, path] : pinned) pinnedDevices.push_back(Canonical(path));
  std::map<int, DiscoveredPort> numbered;
  int n = 1;
  for (DiscoveredPort& port : DiscoverPorts()) {
    if (std::find(pinnedDevices.begin(), pinnedDevices.end(), Canonical(port.device)) != pinnedDevices.end())
      continue;
    while (pinned.count(n)) ++n;
    numbered.emplace(n++, std::move(port));
  }
  return numbered;
}

// What discovery says of a device named some other way (a pinned by-id link).
std::optional<DiscoveredPort> FindDiscovered(const std::string& device) {
  const std::string canonical = Canonical(device);
  for (DiscoveredPort& port : DiscoverPorts())
    if (Canonical(port.device) == canonical) return std::move(port);
  return std::nullopt;
}

// Steps 1 to 3 of the order; the discovered step is left to the caller.
std::optional<ComPort> NamedComPort(int n, const std::map<int, std::string>& pinned) {
  {
    std::lock_guard lock(DeviceMutex());
    const auto it = Devices().find(n);
    if (it != Devices().end()) return ComPort{n, it->second, PortSource::Device, std::nullopt};
  }
  const std::string var = "VEXMORA_COM" + std::to_string(n);
  const char* env = std::getenv(var.c_str());
  if (env && *env) return ComPort{n, env, PortSource::Variable, std::nullopt};
  const auto it = pinned.find(n);
  if (it != pinned.end()) return ComPort{n, it->second, PortSource::Pinned, std::nullopt};
  return std::nullopt;
}

// A pin file holds a few lines; anything longer is no pin file.
constexpr std::size_t kPinFileMax = 64 * 1024;

// The pin file's text, empty when there is none. Only a plain file is read:
// opened without waiting (a FIFO with no writer would wait for ever) and no
// further than the bound (/dev/zero never ends).
bool ReadPinText(const std::string& file, std::string& text, std::string& error) {
  text.clear();
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = file + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = file + ": not a plain file";
    return false;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = file + ": " + std::strerror(errno);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kPinFileMax) {
      error = file + ": longer than " + std::to_string(kPinFileMax) + " bytes; no pin file is that long";
      break;
    }
  }
  close(fd);
  return error.empty();
}

// Whether the device can be a port: a terminal, or a device the kernel's tty
// layer lists (a mocked adapter answers no terminal calls). One that cannot
// be opened (no access yet, unplugged) is taken on trust; the open says more
// later.
bool RefuseAsPort(const std::string& device, std::string& error) {
  for (const char c : device) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      error = "the device name has a control character (a line break?); a pin is one line";
      return true;
    }
  }
  // The pin file's reader trims its lines: a blank at either end would pin
  // another device than the one named.
  if (!device.empty() && (device.front() == ' ' || device.back() == ' ' || device.back() == '\t')) {
    error = "'" + device + "': the device name starts or ends with a blank; a pin would lose it";
    return true;
  }
  const int fd = open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = isatty(fd);
  close(fd);
  std::error_code ec;
  const std::string name = std::filesystem::path(Canonical(device)).filename().string();
  if (terminal || std::filesystem::exists("/sys/class/tty/" + name, ec)) return false;
  error = device + ": not a serial port (not a terminal)";
  return true;
}

}  // namespace

std::string PinnedPortsFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return std::string(config) + "/vexmora/ports.conf";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/vexmora/ports.conf";
  return {};
}

std::map<int, std::string> ReadPinnedPorts() {
  std::map<int, std::string> pinned;
  const std::string file = PinnedPortsFile();
  std::string text, error;
  // A pin file that cannot be read pins nothing; --assign says why.
  if (file.empty() || !ReadPinText(file, text, error)) return pinned;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (const auto pin = ParsePinLine(line)) pinned[pin->first] = pin->second;
  return pinned;
}

bool PinComPort(int n, const std::string& device, std::string& error) {
  if (!device.empty() && RefuseAsPort(device, error)) return false;
  const std::string file = PinnedPortsFile();
  if (file.empty()) {
    error = "no configuration folder: set XDG_CONFIG_HOME or HOME";
    return false;
  }
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder.string() + ": " + ec.message();
    return false;
  }
  // Read, change and write under the folder's lock: two assignments at once
  // would each write what they read and one pin would be lost. The file
  // itself cannot carry the lock, as the write replaces it.
  const int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    error = folder.string() + ": cannot lock: " + std::strerror(errno);
    if (lock >= 0) close(lock);
    return false;
  }
  struct Unlock {
    int fd;
    ~Unlock() { close(fd); }
  } unlock{lock};

  std::string old;
  if (!ReadPinText(file, old, error)) return false;
  // Lines of other numbers, comments and lines not understood stay as they
  // are; the number's own line is replaced or removed.
  std::string text;
  bool found = false;
  std::istringstream in(old);
  std::string line;
  while (std::getline(in, line)) {
    const auto pin = ParsePinLine(line);
    if (!pin || pin->first != n) {
      text += line + "\n";
    } else if (!device.empty() && !found) {
      text += "COM" + std::to_string(n) + "=" + device + "\n";
    }
    found = found || (pin && pin->first == n);
  }
  if (device.empty() && !found) return true;
  if (old.empty())
    text = "# COM numbers pinned to devices: vexmora-cli ports --assign N DEVICE, --unassign N\n";
  if (!device.empty() && !found) text += "COM" + std::to_string(n) + "=" + device + "\n";

  // The one output path: a read-only pin file is refused as any other output.
  CFile out;
  CFileException fileError;
  char message[512] = "";
  if (!out.OpenForOutput(file.c_str(), &fileError)) {
    fileError.GetErrorMessage(message, sizeof message);
    error = message;
    return false;
  }
  try {
    out.WriteAndReplace(file.c_str(), text.data(), static_cast<UINT>(text.size()));
  } catch (CException* e) {
    e->GetErrorMessage(message, sizeof message);
    e->Delete();
    error = message;
    return false;
  }
  return true;
}

bool CanNameComPortDevice() { return true; }

PortFault PortFaultOf(unsigned long code) {
  switch (code) {
    case EACCES:
    case EPERM:
      return PortFault::NoAccess;
    case EBUSY:
      return PortFault::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return PortFault::Missing;
    case ENOTTY:
      return PortFault::NotSerial;
    default:
      return PortFault::Other;
  }
}

std::string SetComPortDevice(int n, const std::string& device) {
  std::lock_guard lock(DeviceMutex());
  std::string previous;
  if (const auto it = Devices().find(n); it != Devices().end()) previous = it->second;
  if (device.empty())
    Devices().erase(n);
  else
    Devices()[n] = device;
  return previous;
}

ComPort ResolveComPort(int n) {
  // A device named for the process or by the variable needs no pin file.
  if (auto named = NamedComPort(n, {})) return *named;
  const std::map<int, std::string> pinned = ReadPinnedPorts();
  if (auto named = NamedComPort(n, pinned)) return *named;
  std::map<int, DiscoveredPort> numbered = NumberDiscovered(pinned);
  const auto it = numbered.find(n);
  if (it == numbered.end()) return ComPort{n, {}, PortSource::None, std::nullopt};
  return ComPort{n, it->second.device, PortSource::Discovered, std::move(it->second)};
}

std::vector<ComPort> ListComPorts(int nAtLeast) {
  const std::map<int, std::string> pinned = ReadPinnedPorts();
  std::map<int, DiscoveredPort> numbered = NumberDiscovered(pinned);
  int last = nAtLeast;
  if (!numbered.empty()) last = std::max(last, numbered.rbegin()->first);
  if (!pinned.empty()) last = std::max(last, pinned.rbegin()->first);
  std::vector<ComPort> ports;
  for (int n = 1; n <= last; ++n) {
    if (auto named = NamedComPort(n, pinned)) {
      named->found = FindDiscovered(named->device);
      ports.push_back(std::move(*named));
    } else if (const auto it = numbered.find(n); it != numbered.end()) {
      ports.push_back(ComPort{n, it->second.device, PortSource::Discovered, it->second});
    } else {
      ports.push_back(ComPort{n, {}, PortSource::None, std::nullopt});
    }
  }
  return ports;
}

std::string ComPortTip(int n) {
  ComPort port = ResolveComPort(n);
  if (port.device.empty()) return "no port";
  if (!port.found) port.found = FindDiscovered(port.device);
  const std::string about = port.found ? DescribePort(*port.found) : std::string();
  return about.empty() ? port.device : port.device + " \u2014 " + about;
}

PortState ProbePort(const std::string& device) {
  struct stat st {};
  if (stat(device.c_str(), &st) != 0) return errno == EACCES ? PortState::NoAccess : PortState::Missing;
  const int fd = open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return PortState::NoAccess;
    return errno == EBUSY ? PortState::Busy : PortState::Missing;
  }
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked ? PortState::Busy : PortState::Free;
}

std::string PortHolder(const std::string& device) {
  struct stat target {};
  if (stat(device.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return {};
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return {};
  while (const dirent* entry = readdir(proc.get())) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fdDir = "/proc/" + pid + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> fds(opendir(fdDir.c_str()), closedir);
    if (!fds) continue;  // another user's process
    while (const dirent* fd = readdir(fds.get())) {
      struct stat st {};
      if (fd->d_name[0] == '.' || stat((fdDir + "/" + fd->d_name).c_str(), &st) != 0) continue;
      if (!S_ISCHR(st.st_mode) || st.st_rdev != target.st_rdev) continue;
      std::ifstream comm("/proc/" + pid + "/comm");
      std::string name;
      std::getline(comm, name);
      return (name.empty() ? "process" : name) + " (pid " + pid + ")";
    }
  }
  return {};
}

std::string DeviceGroup(const std::string& device) {
  struct stat st {};
  if (stat(device.c_str(), &st) != 0) return {};
  std::vector<char> buf(4096);
  group g{};
  group* found = nullptr;
  if (getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) != 0 || !found) return {};
  return found->gr_name;
}
