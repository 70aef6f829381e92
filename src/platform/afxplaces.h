// Where a user's data lives and what the machine is called, each system
// its own way.
#pragma once

#include <string>

// The folder a program keeps a user's data in, UTF-8 and without a trailing
// separator: $XDG_DATA_HOME (or $HOME/.local/share) on Linux, the local
// application-data folder on Windows. Empty when the system names none.
std::string AfxUserDataFolder();
// The separator the system's own paths use.
char AfxPathSeparator();
// The machine's name on its network; empty when the system gives none.
std::string AfxMachineName();
