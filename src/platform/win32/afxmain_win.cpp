#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "afxmain.h"
#include "afxwide_win.h"
// After <windows.h>, which afxwide_win.h brings.
#include <shellapi.h>

void AfxInitCommandLine(int& argc, char**& argv) {
  // The arguments as the system keeps them (wide), not as the narrow code
  // page shows them, so any file name reaches the program intact.
  int nArgs = 0;
  LPWSTR* wargv = ::CommandLineToArgvW(::GetCommandLineW(), &nArgs);
  if (wargv) {
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    args.clear();
    for (int i = 0; i < nArgs; ++i) args.push_back(AfxUtf8(wargv[i]));
    ::LocalFree(wargv);
    pointers.clear();
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    argc = nArgs;
    argv = pointers.data();
  }
  // Data on stdout and stdin is the same bytes as on other systems: no
  // CR is added before LF or taken out, no Ctrl-Z ends the input.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // A console shows the UTF-8 the program writes.
  ::SetConsoleOutputCP(CP_UTF8);
}

bool AfxIsTerminal(int fd) {
  // The C runtime's isatty is true for any character device, NUL included;
  // only a console has a console mode.
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD dwMode = 0;
  return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &dwMode);
}
