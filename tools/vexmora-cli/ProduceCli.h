// The production subcommands of vexmora-cli: units programmed one after
// another with their own serials, and the ledger that records them.
#pragma once

#include "CliCommands.h"

namespace edidcli {

int CmdProduce(const Args& args, std::ostream& out, std::ostream& err);
int CmdLedger(const Args& args, std::ostream& out, std::ostream& err);
// A password in a --ledger value is overwritten in the process's own
// arguments, where other users could read it, and a note says how to give
// it instead. Call once the arguments are copied.
void HideLedgerPasswords(int argc, char** argv, std::ostream& err);

}  // namespace edidcli
