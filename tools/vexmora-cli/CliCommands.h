// The file subcommands of vexmora-cli. Each takes the arguments after its
// name and returns the tool's exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "EdidFrame.h"

namespace edidcli {

// The tool speaks in the EDID library's terms.
using namespace edid;

enum ExitCode { kExitOk = 0, kExitDifferent = 1, kExitUsage = 2, kExitPort = 3 };

using Args = std::vector<std::string>;

int CmdShow(const Args& args, std::ostream& out, std::ostream& err);
int CmdCheck(const Args& args, std::ostream& out, std::ostream& err);
int CmdFixChecksums(const Args& args, std::ostream& out, std::ostream& err);
int CmdDiff(const Args& args, std::ostream& out, std::ostream& err);
int CmdConvert(const Args& args, std::ostream& out, std::ostream& err);
int CmdEdit(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace edidcli
