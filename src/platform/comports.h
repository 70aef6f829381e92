// What device COM n is. In this order: a device this process was told to use
// for n; the device named by VEXMORA_COM<n>; a number the user pinned in
// $XDG_CONFIG_HOME/vexmora/ports.conf; else the n-th discovered port, where
// pinned devices and their numbers are left out. Asked again at every open,
// so an adapter plugged in later is found.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "portdiscovery.h"

enum class PortSource { None, Device, Variable, Pinned, Discovered };

struct ComPort {
  int number = 0;
  std::string device;  // empty when no device is COM n
  PortSource source = PortSource::None;
  std::optional<DiscoveredPort> found;  // what discovery knows of the device
};

ComPort ResolveComPort(int n);
// COM 1 to nAtLeast, then any further number a pinned or discovered port has.
std::vector<ComPort> ListComPorts(int nAtLeast);
// "/dev/ttyUSB0 — FT232R USB UART, FTDI, serial A10K3XYZ", or "no port".
std::string ComPortTip(int n);

// Makes COM n this device for this process, ahead of everything else (a
// device named on the command line); an empty name undoes it. Returns the
// device it replaces, so a caller can put it back.
std::string SetComPortDevice(int n, const std::string& device);

// The pinned numbers. The file is empty (no path) when neither
// XDG_CONFIG_HOME nor HOME is set.
std::string PinnedPortsFile();
std::map<int, std::string> ReadPinnedPorts();
// Pins COM n to a device, or with an empty device unpins it. The file is
// replaced safely. False with the reason in error.
bool PinComPort(int n, const std::string& device, std::string& error);

enum class PortState { Free, Busy, NoAccess, Missing };
// Opens and closes the device to see; sends nothing.
PortState ProbePort(const std::string& device);
// "minicom (pid 1234)" for a process that holds the device open, else empty.
std::string PortHolder(const std::string& device);
// The group that owns the device node, else empty.
std::string DeviceGroup(const std::string& device);
