// The wording the data-block printers share.
#pragma once

#include <string>

#include "cta/Cea.h"
#include "model/private/Text.h"

namespace edid {

inline void AddField(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
}

// "1920x1080 @ 60.000 Hz, 16:9, 148.500 MHz[, native]"; "unknown code".
std::string VicText(const CeaVic& vic);
std::string AudioText(const ShortAudio& audio);
std::string LatencyText(int ms);
// A payload as its hex bytes, for a block no field list describes.
void AddDataBytes(const Bytes& payload, int at, DecodedSection& section);

}  // namespace edid
