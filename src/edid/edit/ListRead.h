// What the first CEA-861 block with data blocks (revision 3 on) offers a source, read as the list setters
// take it: its VIC list, its speaker allocation and the HDMI physical
// address. Each is empty when the image has no such block; the list setters
// change the same block.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "edit/ListEdit.h"
#include "model/Frame.h"
#include "model/Image.h"

namespace edid {

// Every video data block of the first CEA block, in order; reserved codes
// (0, 128, 254, 255) are left out.
std::optional<std::vector<VicEntry>> ReadVics(const Image& image);
std::optional<SpeakerMask> ReadSpeakers(const Image& image);
std::optional<std::uint16_t> ReadHdmiAddress(const Image& image);

}  // namespace edid
