// The structural checks of `check`, gathered from every block type: the
// header pattern, the extension count, each block's checksum and the CEA
// data-block collection.
#pragma once

#include <string>
#include <vector>

#include "cta/Cea.h"
#include "model/Frame.h"
#include "model/Image.h"

namespace edid {

std::vector<CheckFinding> CheckEdid(const Image& image);
bool AllOk(const std::vector<CheckFinding>& findings);
std::string FormatFindings(const std::vector<CheckFinding>& findings);

}  // namespace edid
