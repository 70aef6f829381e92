// What a port says of itself, the same on every system.
#include "portdiscovery.h"

std::string DescribePort(const DiscoveredPort& port) {
  std::string text;
  auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ", ";
    text += part;
  };
  add(port.description);
  add(port.manufacturer);
  if (!port.serialNumber.empty()) add("serial " + port.serialNumber);
  return text;
}
