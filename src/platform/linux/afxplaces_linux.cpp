#include <unistd.h>

#include <cstdlib>

#include "afxplaces.h"

std::string AfxUserDataFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return data;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
  return {};
}

char AfxPathSeparator() { return '/'; }

std::string AfxMachineName() {
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}
