// Port discovery through libudev: the tty devices udev knows, with what its
// rules learnt of the adapter behind each (the ID_ properties). The library
// is loaded when ports are first discovered: most runs never ask for one.
#include <dlfcn.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <system_error>
#include <type_traits>

#include "portdiscovery.h"

namespace fs = std::filesystem;

namespace {

// The library lists every ttyS the kernel made, most of them with no chip
// behind them; the driver knows the UART type. Ask the port, or, when we
// may not open it, the same number in sysfs.
bool HasUart(const std::string& device) {
  const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    serial_struct info{};
    const bool known = ioctl(fd, TIOCGSERIAL, &info) == 0;
    close(fd);
    if (known) return info.type != PORT_UNKNOWN;
  }
  std::ifstream type("/sys/class/tty/" + fs::path(device).filename().string() + "/type");
  int value = PORT_UNKNOWN;
  return (type >> value) && value != PORT_UNKNOWN;
}

// Device path to its /dev/serial/by-path name. The links are relative
// ("../../ttyUSB0") and resolved by name only.
std::map<std::string, std::string> ByPathNames() {
  std::map<std::string, std::string> names;
  std::error_code ec;
  const fs::path dir = "/dev/serial/by-path";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path target = fs::read_symlink(it->path(), ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (target.is_relative()) target = dir / target;
    names.emplace(target.lexically_normal().string(), it->path().filename().string());
  }
  return names;
}

std::string SysfsPath(const std::string& device) {
  const fs::path link = "/sys/class/tty/" + fs::path(device).filename().string();
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return {};
  if (target.is_relative()) target = link.parent_path() / target;
  return target.lexically_normal().string();
}

// Digits compare as numbers, so usb-0:2 comes before usb-0:10 and ttyS2 before ttyS10.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      std::size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      std::string_view na(a.data() + i, ie - i), nb(b.data() + j, je - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

bool IsBuiltIn(const std::string& device) {
  return fs::path(device).filename().string().rfind("ttyS", 0) == 0;
}

// USB serial and ACM adapters, and any other port behind a USB device.
bool IsAdapter(const std::string& device, bool bUsb) {
  const std::string name = fs::path(device).filename().string();
  return bUsb || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

// The libudev calls discovery makes, from libudev.so.1 (libudev1).
struct Udev {
  decltype(&::udev_new) new_;
  decltype(&::udev_unref) unref;
  decltype(&::udev_enumerate_new) enumerate_new;
  decltype(&::udev_enumerate_unref) enumerate_unref;
  decltype(&::udev_enumerate_add_match_subsystem) enumerate_add_match_subsystem;
  decltype(&::udev_enumerate_scan_devices) enumerate_scan_devices;
  decltype(&::udev_enumerate_get_list_entry) enumerate_get_list_entry;
  decltype(&::udev_list_entry_get_next) list_entry_get_next;
  decltype(&::udev_list_entry_get_name) list_entry_get_name;
  decltype(&::udev_device_new_from_syspath) device_new_from_syspath;
  decltype(&::udev_device_unref) device_unref;
  decltype(&::udev_device_get_devnode) device_get_devnode;
  decltype(&::udev_device_get_parent) device_get_parent;
  decltype(&::udev_device_get_property_value) device_get_property_value;
};

// nullptr when the library cannot be loaded: then no port is discovered, and
// the ports named by VEXMORA_COMn or pinned are still there.
const Udev* LibUdev() {
  static const Udev* const lib = []() -> const Udev* {
    void* handle = dlopen("libudev.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static Udev u;
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
      ok = ok && fn;
    };
    get(u.new_, "udev_new");
    get(u.unref, "udev_unref");
    get(u.enumerate_new, "udev_enumerate_new");
    get(u.enumerate_unref, "udev_enumerate_unref");
    get(u.enumerate_add_match_subsystem, "udev_enumerate_add_match_subsystem");
    get(u.enumerate_scan_devices, "udev_enumerate_scan_devices");
    get(u.enumerate_get_list_entry, "udev_enumerate_get_list_entry");
    get(u.list_entry_get_next, "udev_list_entry_get_next");
    get(u.list_entry_get_name, "udev_list_entry_get_name");
    get(u.device_new_from_syspath, "udev_device_new_from_syspath");
    get(u.device_unref, "udev_device_unref");
    get(u.device_get_devnode, "udev_device_get_devnode");
    get(u.device_get_parent, "udev_device_get_parent");
    get(u.device_get_property_value, "udev_device_get_property_value");
    return ok ? &u : nullptr;
  }();
  return lib;
}

// A udev property as the port shows it: the rules write spaces as '_'.
std::string Property(udev_device* dev, const char* name, bool bSpaces = false) {
  const char* value = LibUdev()->device_get_property_value(dev, name);
  std::string text = value ? value : "";
  if (bSpaces) std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// A USB id in hexadecimal, -1 when there is none or it is no number.
int HexId(udev_device* dev, const char* name) {
  const std::string text = Property(dev, name);
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0]))) return -1;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  return *end == '\0' && value <= 0xFFFF ? static_cast<int>(value) : -1;
}

struct UdevDeleter {
  void operator()(udev* u) const { LibUdev()->unref(u); }
  void operator()(udev_enumerate* e) const { LibUdev()->enumerate_unref(e); }
  void operator()(udev_device* d) const { LibUdev()->device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

}  // namespace

void SortDiscoveredPorts(std::vector<DiscoveredPort>& ports) {
  std::stable_sort(ports.begin(), ports.end(), [](const DiscoveredPort& a, const DiscoveredPort& b) {
    if (a.builtIn != b.builtIn) return a.builtIn;
    if (a.builtIn) return NaturalLess(a.device, b.device);
    if (a.physicalPath != b.physicalPath) return NaturalLess(a.physicalPath, b.physicalPath);
    return NaturalLess(a.device, b.device);
  });
}

std::vector<DiscoveredPort> DiscoverPorts() {
  std::vector<DiscoveredPort> ports;
  const std::map<std::string, std::string> byPath = ByPathNames();
  const Udev* const lib = LibUdev();
  if (!lib) return ports;
  const UdevPtr<udev> context(lib->new_());
  if (!context) return ports;
  const UdevPtr<udev_enumerate> tty(lib->enumerate_new(context.get()));
  if (!tty || lib->enumerate_add_match_subsystem(tty.get(), "tty") < 0 ||
      lib->enumerate_scan_devices(tty.get()) < 0)
    return ports;
  for (udev_list_entry* entry = lib->enumerate_get_list_entry(tty.get()); entry;
       entry = lib->list_entry_get_next(entry)) {
    const UdevPtr<udev_device> dev(
        lib->device_new_from_syspath(context.get(), lib->list_entry_get_name(entry)));
    // Virtual terminals and the like hang on no device.
    if (!dev || !lib->device_get_devnode(dev.get()) || !lib->device_get_parent(dev.get())) continue;
    DiscoveredPort p;
    p.device = lib->device_get_devnode(dev.get());
    p.vendorId = HexId(dev.get(), "ID_VENDOR_ID");
    p.productId = HexId(dev.get(), "ID_MODEL_ID");
    p.builtIn = IsBuiltIn(p.device);
    if (p.builtIn ? !HasUart(p.device) : !IsAdapter(p.device, p.vendorId >= 0)) continue;
    p.description = Property(dev.get(), "ID_MODEL", true);
    p.manufacturer = Property(dev.get(), "ID_VENDOR", true);
    p.serialNumber = Property(dev.get(), "ID_SERIAL_SHORT");
    const auto it = byPath.find(p.device);
    p.physicalPath = it != byPath.end() ? it->second : SysfsPath(p.device);
    ports.push_back(std::move(p));
  }
  SortDiscoveredPorts(ports);
  return ports;
}
