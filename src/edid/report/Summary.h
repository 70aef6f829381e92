// The human summary of an image as `show` prints it: block by block, section
// by section, one field a line. The decoding itself lives with each block
// kind.
#pragma once

#include <string>

#include "base/Base.h"
#include "cta/Cea.h"
#include "model/Frame.h"
#include "model/Image.h"
#include "report/Fields.h"

namespace edid {

std::string Summarize(const Image& image);

}  // namespace edid
