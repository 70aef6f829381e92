// The one list of every mode an image names, each with where it comes from:
// `check` weighs it against the range limits, --range-limits auto covers
// it, --max-mode and --remove-timing trim it, and JSON lists it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Frame.h"
#include "model/Model.h"
#include "timings/Modes.h"
#include "timings/Timings.h"

namespace edid {

enum class ModeSource {
  Established,     // bytes 35 to 37
  Standard,        // bytes 38 to 53, or a VTB-EXT block's
  StandardId,      // a 0xFA standard timing identifier descriptor
  EstablishedIII,  // a 0xF7 descriptor
  CvtCode,         // a 0xF8 (or VTB-EXT) CVT 3-byte code, one entry per rate it marks
  Dtd,             // a detailed timing of the base block, a CEA-861 block or a VTB-EXT block
  Vic,             // a video data block
  HdmiVic,         // the HDMI block's HDMI VICs
  Y420Vic,         // a YCbCr 4:2:0 video data block
  DisplayId,       // a DisplayID timing, detailed, short, coded or by formula
};

struct ListedMode {
  ModeSource source = ModeSource::Dtd;
  int block = 0;   // the EDID block
  int offset = 0;  // of its bytes, within the block
  int length = 0;
  int number = 0;  // the VIC or HDMI VIC; a DTD's number as edid-decode counts them
  bool native = false;
  std::string where;  // "VIC 16 1920x1080 @ 60 Hz", "DTD 1 2560x1440 @ 60 Hz", ...
  VideoMode mode;
  std::optional<Timing> timing;  // the whole timing of a DTD or DisplayID timing
};

std::vector<ListedMode> ListModes(const EdidModel& model);
std::vector<ListedMode> ListModes(const Image& image);
// "established", "standard", "standardId", "establishedIII", "cvtCode",
// "dtd", "vic", "hdmiVic", "y420Vic", "displayId": the JSON names.
const char* ModeSourceName(ModeSource source);

}  // namespace edid
