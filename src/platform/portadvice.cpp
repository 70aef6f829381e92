// Shared by every system: the advice is built on what comports.h knows.
#include "portadvice.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char kDash[] = " \u2014 ";
const char kUsualGroup[] = "dialout";

// The group that opens the device by its mode, or empty when only root may:
// a node that is root's group, or whose group may not read and write it,
// is not opened by joining a group.
std::string AccessGroup(const std::string& device) {
  std::error_code ec;
  const fs::perms perms = fs::status(device, ec).permissions();
  const std::string group = DeviceGroup(device);
  if (ec || group.empty()) return kUsualGroup;  // nothing known: the usual group
  const fs::perms readWrite = fs::perms::group_read | fs::perms::group_write;
  if (group == "root" || (perms & readWrite) != readWrite) return {};
  return group;
}

// A rule that gives the usual group the device: by the adapter's USB ids
// when it has them (they stay when the kernel names it anew), else by the
// kernel's name for it.
std::string UdevRule(const ComPort& port) {
  const DiscoveredPort* found = port.found ? &*port.found : nullptr;
  std::string match;
  if (found && found->vendorId >= 0 && found->productId >= 0) {
    char ids[64];
    std::snprintf(ids, sizeof ids, "ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\"", found->vendorId,
                  found->productId);
    match = ids;
  } else {
    std::error_code ec;
    std::string name = fs::canonical(port.device, ec).string();
    if (ec) name = port.device;
    name = name.rfind("/dev/", 0) == 0 ? name.substr(5) : fs::path(name).filename().string();
    match = "KERNEL==\"" + name + "\"";
  }
  return "SUBSYSTEM==\"tty\", " + match + ", GROUP=\"" + kUsualGroup + "\", MODE=\"0660\"";
}

const char kRulesFile[] = "/etc/udev/rules.d/70-vexmora.rules";

std::string Label(const ComPort& port) {
  if (port.source == PortSource::Device) return port.device;
  const std::string com = "COM " + std::to_string(port.number);
  return port.device.empty() ? com : com + " (" + port.device + ")";
}

}  // namespace

std::string ComPortLabel(int n) { return Label(ResolveComPort(n)); }

std::string PortFaultFix(PortFault fault, int n, const std::string& device) {
  switch (fault) {
    case PortFault::NoAccess: {
      const std::string group = AccessGroup(device);
      if (!group.empty()) return "add your user to the " + group + " group and log in again";
      ComPort port = ResolveComPort(n);
      if (port.device != device) port = ComPort{n, device, PortSource::Device, std::nullopt};
      return "only root may open it; a udev rule gives the " + std::string(kUsualGroup) +
             " group access: " + UdevRule(port) + " in " + kRulesFile + ", then join " + kUsualGroup;
    }
    case PortFault::Busy: {
      const std::string holder = PortHolder(device);
      return holder.empty() ? "another program has the port open" : "in use by " + holder;
    }
    case PortFault::Missing:
      if (device.empty())
        return "no port is COM " + std::to_string(n) + "; vexmora-cli ports lists the ports" +
               (CanNameComPortDevice() ? " and can pin one to COM " + std::to_string(n) : "");
      return "is the adapter plugged in? vexmora-cli ports lists the ports";
    case PortFault::NotSerial:
      return "not a serial port";
    case PortFault::Other:
      break;
  }
  return {};
}

std::string PortErrorFix(unsigned long code, int n, const std::string& device) {
  return PortFaultFix(PortFaultOf(code), n, device);
}

std::string PortStateFix(PortState state, const ComPort& port) {
  switch (state) {
    case PortState::NoAccess: {
      const std::string group = AccessGroup(port.device);
      if (!group.empty()) return "sudo usermod -aG " + group + " $USER, then log in again";
      return "only root may open it: echo '" + UdevRule(port) + "' | sudo tee " + kRulesFile +
             " && sudo udevadm control --reload && sudo udevadm trigger; then sudo usermod -aG " +
             kUsualGroup + " $USER and log in again";
    }
    case PortState::Busy:
      return PortFaultFix(PortFault::Busy, port.number, port.device);
    case PortState::Free:
    case PortState::Missing:
      break;
  }
  return {};
}

std::string PortErrorDetail(int n, unsigned long code) {
  const ComPort port = ResolveComPort(n);
  const std::string fix = PortErrorFix(code, n, port.device);
  return Label(port) + (fix.empty() ? std::string() : kDash + fix);
}

std::string PortNotReadyDetail(int n) {
  return ComPortLabel(n) + kDash + "vexmora-cli ports lists the ports";
}
