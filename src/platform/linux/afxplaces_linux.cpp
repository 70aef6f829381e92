#include <unistd.h>

#include "afxplaces.h"

std::string AfxMachineName() {
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}
