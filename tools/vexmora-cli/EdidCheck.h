// The structural checks of `check`: checksums, the header pattern, the
// extension count and the CEA data-block collection.
#pragma once

#include <string>
#include <vector>

#include "EdidSummary.h"

namespace edidcli {

struct CheckFinding {
  int block = 0;  // -1 for the image as a whole
  bool ok = true;
  std::string text;
};

std::vector<CheckFinding> CheckEdid(const Bytes& image);
bool AllOk(const std::vector<CheckFinding>& findings);
std::string FormatFindings(const std::vector<CheckFinding>& findings);

}  // namespace edidcli
