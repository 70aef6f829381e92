// The human summary of an image as `show` prints it: block by block, section
// by section, one field a line. The decoding itself lives with each block
// kind.
#pragma once

#include <string>

#include "EdidBase.h"
#include "EdidCea.h"
#include "EdidFields.h"
#include "EdidFrame.h"

namespace edid {

std::string Summarize(const Bytes& image);

}  // namespace edid
