// The start of a command-line program: arguments as UTF-8 and standard
// streams that pass bytes unchanged, on every system.
#pragma once

// Where the system's own arguments are not UTF-8, argv is replaced by a
// UTF-8 copy that lives until the program ends.
void AfxInitCommandLine(int& argc, char**& argv);

// Whether a standard stream (0, 1, 2) is an interactive terminal. A device
// that only looks like one (the null device on some systems) is not.
bool AfxIsTerminal(int fd);
