// The serial ports this machine really has: USB and ACM adapters, and
// built-in ttyS ports with a UART behind them. Pseudo-terminals are never
// listed; they are reached by naming them.
#pragma once

#include <string>
#include <vector>

struct DiscoveredPort {
  std::string device;        // /dev/ttyUSB0
  std::string description;   // FT232R USB UART
  std::string manufacturer;  // FTDI
  std::string serialNumber;
  int vendorId = -1;  // USB ids, -1 when the port has none
  int productId = -1;
  bool builtIn = false;      // a ttyS port
  std::string physicalPath;  // where it hangs: its /dev/serial/by-path name, else its sysfs path
};

// In numbering order: ttyS ports by number, then adapters by physical path,
// so the same adapter in the same socket keeps its place.
std::vector<DiscoveredPort> DiscoverPorts();

// Orders ports as DiscoverPorts does (kept apart so the rule can be tested).
void SortDiscoveredPorts(std::vector<DiscoveredPort>& ports);

// "FT232R USB UART, FTDI, serial A10K3XYZ": what the port says of itself.
std::string DescribePort(const DiscoveredPort& port);
