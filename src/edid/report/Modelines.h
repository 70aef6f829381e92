// Xorg modelines of the timings an image gives whole, as edid-decode -X
// prints them, for an xorg.conf Monitor section.
#pragma once

#include <string>

#include "model/Frame.h"
#include "model/Image.h"
#include "timings/Modes.h"
#include "timings/Timings.h"

namespace edid {

// Modeline "1920x1080_60.00" 148.500  1920 2008 2052 2200  1080 1084 1089 1125  +HSync +VSync
// A table's mode, where given, names the rate and the frame's lines.
std::string FormatModeline(const Timing& timing, const VideoMode* mode = nullptr);

// One modeline for each mode the image names (established and standard
// timings, the rates of CVT 3-byte codes, detailed timings, VICs, HDMI VICs
// and 4:2:0 VICs, DisplayID timings), in the order the mode list gives them,
// each after a comment line naming where it comes from.
std::string Modelines(const Image& image);

}  // namespace edid
