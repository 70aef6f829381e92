// Runs one vexmora-cli subcommand in-process and keeps what it printed.
#pragma once

#include <ostream>
#include <sstream>
#include <string>

#include "CliCommands.h"

struct CliResult {
  int code;
  std::string out, err;
  // Searches the two streams separately, so a text is found only if one of them holds it whole.
  bool Says(const std::string& text) const {
    return out.find(text) != std::string::npos || err.find(text) != std::string::npos;
  }
};

// Calls the command with string streams, so its output is captured without starting a process.
inline CliResult RunCli(int (*command)(const edidcli::Args&, std::ostream&, std::ostream&),
                        const edidcli::Args& args) {
  std::ostringstream out, err;
  const int code = command(args, out, err);
  return {code, out.str(), err.str()};
}
