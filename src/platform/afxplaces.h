// Where a user's data lives and what the machine is called, each system
// its own way.
#pragma once

#include <string>

#ifdef _WIN32
// The local application-data folder, UTF-8 and without a trailing
// separator; empty when the system names none. (Linux has XDG_DATA_HOME.)
std::string AfxUserDataFolder();
#endif
// The machine's name on its network; empty when the system gives none.
std::string AfxMachineName();
