// vexmora-cli displays: the display connectors of this machine and what each
// connected display's EDID says.
#pragma once

#include "CliCommands.h"

namespace edidcli {

int CmdDisplays(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace edidcli
