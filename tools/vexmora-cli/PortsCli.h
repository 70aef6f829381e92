// vexmora-cli ports: which device each COM number is, and whether it can be
// opened; pinning a number to a device. Port error texts with their fixes.
#pragma once

#include <string>

#include "CliCommands.h"

namespace edidcli {

int CmdPorts(const Args& args, std::ostream& out, std::ostream& err);

// "COM 1 (/dev/ttyUSB0)", "COM 4" when no device is COM 4, or the device
// alone when it was named with --device.
std::string PortLabel(int nPort, const std::string& namedDevice);
// What the user can do about error `code` on COM n, or empty; the device
// is the one that failed, empty when none is COM n.
std::string PortFix(unsigned long code, int nPort, const std::string& device);

}  // namespace edidcli
