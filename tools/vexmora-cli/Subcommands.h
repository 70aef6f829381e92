// The one table of vexmora-cli's subcommands: what runs each, and its lines of
// the usage text. The usage, the help, the tests of the tool's conventions and
// the documentation check all follow it, so a new subcommand joins every one.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "CliCommands.h"

namespace edidcli {

using Handler = int (*)(const Args&, std::ostream&, std::ostream&);

struct Subcommand {
  const char* name;
  Handler handler;
  const char* usage;  // its lines of the usage text, each "  NAME ARGS  what it does\n"
};

const std::vector<Subcommand>& Subcommands();
// nullptr for a name that is no subcommand.
const Subcommand* FindSubcommand(const std::string& name);
// The whole usage text: a line or two per subcommand, then what they share.
std::string UsageText();

}  // namespace edidcli
