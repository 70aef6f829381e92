// The production subcommands of vexmora-cli: units programmed one after
// another with their own serials, and the ledger that records them.
#pragma once

#include "CliCommands.h"

namespace edidcli {

int CmdProduce(const Args& args, std::ostream& out, std::ostream& err);
int CmdLedger(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace edidcli
