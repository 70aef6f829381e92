// The commands of vexmora-cli, one file each under commands/. Each takes the
// arguments after its name and returns the tool's exit code; its options are
// declared beside it and read by the one parser (Options.h).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Options.h"
#include "model/Frame.h"

namespace edidcli {

// The tool speaks in the EDID library's terms.
using namespace edid;

enum ExitCode { kExitOk = 0, kExitDifferent = 1, kExitUsage = 2, kExitPort = 3 };

// Reads the command line by the command's declaration. Help goes to out (exit
// 0), a mistake to err with the synopsis (exit 2), and so does a count of
// operands outside [minOperands, maxOperands] (maxOperands < 0: no limit).
// nullopt when the command is to run.
std::optional<int> BeginCommand(const CommandDeclaration& decl, const Args& args, Parsed& parsed,
                                std::ostream& out, std::ostream& err, int minOperands, int maxOperands);

// Where notes go: err, or nowhere with -q.
std::ostream& Notes(bool quiet, std::ostream& err);

// Each command's declaration and its handler.
#define VEXMORA_COMMAND(Name)                    \
  const CommandDeclaration& Name##Declaration(); \
  int Cmd##Name(const Args& args, std::ostream& out, std::ostream& err);
VEXMORA_COMMAND(Show)
VEXMORA_COMMAND(Check)
VEXMORA_COMMAND(FixChecksums)
VEXMORA_COMMAND(Diff)
VEXMORA_COMMAND(Convert)
VEXMORA_COMMAND(Edit)
VEXMORA_COMMAND(Read)
VEXMORA_COMMAND(Write)
VEXMORA_COMMAND(Monitor)
VEXMORA_COMMAND(Scan)
VEXMORA_COMMAND(Ports)
VEXMORA_COMMAND(Produce)
VEXMORA_COMMAND(Ledger)
VEXMORA_COMMAND(Displays)
#undef VEXMORA_COMMAND

}  // namespace edidcli
