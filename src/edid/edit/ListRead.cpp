#include "edit/ListRead.h"

#include <algorithm>

#include "cta/Cea.h"
#include "edit/private/Layout.h"

namespace edid {

namespace {

// The block the list setters change: the first CEA block with data blocks.
const std::uint8_t* FirstCea(const Bytes& image) {
  const std::vector<std::size_t> blocks = CeaBlocks(image);
  return blocks.empty() ? nullptr : image.data() + blocks.front();
}

// A data block's bytes that lie before the checksum.
DataBlockBytes BytesOf(const std::uint8_t* b, const CeaDataBlock& db) {
  return DataBlockBytes(b + db.offset, b + std::min(db.offset + 1 + db.length, 127));
}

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
  for (const CeaDataBlock& db : DecodeCea(b).dataBlocks)
    if (db.tag == kDbSpeakers && db.length >= 1) return ReadSpeakerBlock(BytesOf(b, db));
  return SpeakerMask{0};
}

std::optional<std::uint16_t> ReadHdmiAddress(const Bytes& image) {
  const std::uint8_t* b = FirstCea(image);
  if (!b) return std::nullopt;
  for (const CeaDataBlock& db : DecodeCea(b).dataBlocks)
    if (const std::optional<HdmiVsdb> hdmi = ReadHdmiBlock(BytesOf(b, db))) return HdmiAddress(*hdmi);
  return std::nullopt;
}

}  // namespace edid
