// vexmora-cli ports: which device each COM number is, and whether it can be
// opened, with the fix where it cannot; pinning a number to a device.
#pragma once

#include "CliCommands.h"

namespace edidcli {

int CmdPorts(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace edidcli
