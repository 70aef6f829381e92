/*
 * Reads values back out of an image's raw bytes. The readers share one path: FirstCea picks the
 * block, DecodeCea decodes it afresh on each call, and the reader takes the kind of value it
 * wants, so nothing is kept between calls. For VICs and speakers nullopt means there is no such
 * block, while an empty list or a zero mask means the block has none; for the HDMI address nullopt
 * covers both.
 */
#include "edit/ListRead.h"

#include <algorithm>

#include "cta/Cea.h"
#include "edit/private/ByteEdits.h"
#include "edit/private/Layout.h"

namespace edid {

namespace {

// The block the list setters change: the first CEA block with data blocks.
const std::uint8_t* FirstCea(const Bytes& image) {
  const std::vector<std::size_t> blocks = CeaBlocks(image);
  return blocks.empty() ? nullptr : image.data() + blocks.front();
}

}  // namespace

std::optional<std::vector<VicEntry>> ReadVics(const Bytes& image) {
  const std::uint8_t* b = FirstCea(image);
  if (!b) return std::nullopt;
  std::vector<VicEntry> vics;
  for (const CeaVic& v : DecodeCea(ParseCtaBlock(b)).vics)
    if (v.vic != 0 && v.vic != 128 && v.vic < 254) vics.push_back({v.vic, v.native});
  return vics;
}

std::optional<SpeakerMask> ReadSpeakers(const Bytes& image) {
  const std::uint8_t* b = FirstCea(image);
  if (!b) return std::nullopt;
  const CeaInfo cea = DecodeCea(ParseCtaBlock(b));
  for (std::size_t i = 0; i < cea.dataBlocks.size(); ++i) {
    const CeaDataBlock& db = cea.dataBlocks[i];
    if (db.tag != kDbSpeakers || db.length < 1) continue;
    // values runs parallel to dataBlocks, so index i means the same block in both.
    if (const auto* s = std::get_if<SpeakerDataBlock>(&cea.values[i]))
      return static_cast<SpeakerMask>(s->allocation);
    // A block too short for the three bytes gives the bits it has.
    SpeakerMask mask = 0;
    const Bytes payload = DataBlockPayload({db.tag, db.extTag, cea.values[i]});
    // Byte k fills bits 8k to 8k+7: a payload of 4F 01 gives 0x014F.
    for (std::size_t k = 0; k < payload.size() && k < 3; ++k) mask |= SpeakerMask{payload[k]} << (8 * k);
    return mask;
  }
  return SpeakerMask{0};
}

std::optional<std::uint16_t> ReadHdmiAddress(const Bytes& image) {
  const std::uint8_t* b = FirstCea(image);
  if (!b) return std::nullopt;
  for (const DataBlockValue& value : DecodeCea(ParseCtaBlock(b)).values)
    if (const auto* hdmi = std::get_if<HdmiVsdb>(&value)) return HdmiAddress(*hdmi);
  return std::nullopt;
}

}  // namespace edid
