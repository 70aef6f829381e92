// The file subcommands of vexmora-cli. Each takes the arguments after its
// name and returns the tool's exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "model/Frame.h"

namespace edidcli {

// The tool speaks in the EDID library's terms.
using namespace edid;

enum ExitCode { kExitOk = 0, kExitDifferent = 1, kExitUsage = 2, kExitPort = 3 };

using Args = std::vector<std::string>;

// What every subcommand takes besides its own options: -h/--help, -q (no
// progress or notes; errors still go to err) and "--", after which
// everything is an operand.
struct Common {
  bool help = false;
  bool quiet = false;
  Args options;  // the arguments before "--", common ones taken out
  Args tail;     // the arguments after "--"
};
Common TakeCommon(const Args& args);

// Where notes go: err, or nowhere with -q.
std::ostream& Notes(const Common& common, std::ostream& err);

int CmdShow(const Args& args, std::ostream& out, std::ostream& err);
int CmdCheck(const Args& args, std::ostream& out, std::ostream& err);
int CmdFixChecksums(const Args& args, std::ostream& out, std::ostream& err);
int CmdDiff(const Args& args, std::ostream& out, std::ostream& err);
int CmdConvert(const Args& args, std::ostream& out, std::ostream& err);
int CmdEdit(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace edidcli
