// The one table of vexmora-cli's commands. The tool's usage, each command's
// help, the tests of the tool's conventions and the documentation check all
// follow it and the commands' declarations, so a new command or option joins
// every one.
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
  const CommandDeclaration* decl;
  std::string usage;  // its lines of the tool's usage, the first "  NAME ..."
};

const std::vector<Subcommand>& Subcommands();
// nullptr for a name that is no command.
const Subcommand* FindSubcommand(const std::string& name);
// The whole usage text: a line or two per command, then what they share.
std::string UsageText();
// Whether `arg`, standing before the command, takes the next word as its value.
bool TakesValueBeforeCommand(const std::string& arg);

}  // namespace edidcli
