// The human summary of an image, block by block, as `show` prints it. The
// decoding itself lives with each block type.
#pragma once

#include <string>

#include "EdidBase.h"
#include "EdidCea.h"
#include "EdidFrame.h"

namespace edid {

std::string Summarize(const Bytes& image);

}  // namespace edid
