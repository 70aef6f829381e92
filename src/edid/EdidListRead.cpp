/*
 * Reads the video codes, the speaker mask and the HDMI address out of the image's first CEA block.
 * Each reader decodes that block anew and returns nullopt when there is none; for codes and
 * speakers this keeps "no block" apart from an empty list or a zero mask.
 */
#include "EdidListRead.h"

#include <algorithm>

#include "EdidCea.h"
#include "EdidLayout.h"

namespace edid {

namespace {

// The block the list setters change: the first CEA block with data blocks.
const std::uint8_t* FirstCea(const Bytes& image) {
  const std::vector<std::size_t> blocks = CeaBlocks(image);
  return blocks.empty() ? nullptr : image.data() + blocks.front();
}

// A data block's payload bytes that lie before the checksum.
int PayloadEnd(const CeaDataBlock& db) { return std::min(db.offset + 1 + db.length, 127); }

}  // namespace

std::optional<std::vector<VicEntry>> ReadVics(const Bytes& image) {
  const std::uint8_t* b = FirstCea(image);
  if (!b) return std::nullopt;
  std::vector<VicEntry> vics;
  for (const CeaVic& v : DecodeCea(b).vics)
    if (v.vic != 0 && v.vic != 128 && v.vic < 254) vics.push_back({v.vic, v.native});
  return vics;
}

std::optional<SpeakerMask> ReadSpeakers(const Bytes& image) {
  const std::uint8_t* b = FirstCea(image);
  if (!b) return std::nullopt;
  for (const CeaDataBlock& db : DecodeCea(b).dataBlocks) {
    if (db.tag != kDbSpeakers || db.length < 1) continue;
    SpeakerMask mask = 0;
    // The first payload byte becomes the mask's low eight bits, and at most three bytes are taken.
    // A data block at offset 120 claiming length 10 stops before byte 127.
    for (int i = db.offset + 1, shift = 0; i < PayloadEnd(db) && shift < 24; ++i, shift += 8)
      mask |= SpeakerMask{b[i]} << shift;
    return mask;
  }
  return SpeakerMask{0};
}

std::optional<std::uint16_t> ReadHdmiAddress(const Bytes& image) {
  const std::uint8_t* b = FirstCea(image);
  if (!b) return std::nullopt;
  // The address follows the tag byte and three OUI bytes, high byte first: 0x10, 0x00 gives
  // 0x1000.
  for (const CeaDataBlock& db : DecodeCea(b).dataBlocks)
    if (db.tag == kDbVendor && db.oui == kOuiHdmi && db.length >= 5 && db.offset + 5 < 127)
      return static_cast<std::uint16_t>(b[db.offset + 4] << 8 | b[db.offset + 5]);
  return std::nullopt;
}

}  // namespace edid
