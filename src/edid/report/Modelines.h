// Xorg modelines of the timings an image gives whole, as edid-decode -X
// prints them, for an xorg.conf Monitor section.
#pragma once

#include <string>

#include "model/Frame.h"
#include "timings/Timings.h"

namespace edid {

// Modeline "1920x1080_60.00" 148.500  1920 2008 2052 2200  1080 1084 1089 1125  +HSync +VSync
std::string FormatModeline(const Timing& timing);

// One modeline for each detailed timing (base block, CTA-861 and DisplayID
// blocks) and each mode named by a DMT code, in the order the mode list
// gives them, each after a comment line naming where it comes from. Modes
// named only by size and rate, and VICs, have no whole timing here.
std::string Modelines(const Bytes& image);

}  // namespace edid
