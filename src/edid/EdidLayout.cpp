/*
 * Finds and fills the descriptor slots of a base block, and unpacks a CEA extension block into
 * lists of data blocks and timings and packs it again. An edit goes through ReadCeaLayout, a
 * change to the lists, CeaLayoutSize and then WriteCeaLayout, which does no size check itself.
 */
#include "EdidLayout.h"

#include <algorithm>

#include "EdidCea.h"

namespace edid {

std::uint8_t* DescriptorSlot(Bytes& image, int slot) {
  return image.data() + kFirstDescriptor + kDescriptorSize * slot;
}

const std::uint8_t* DescriptorSlot(const Bytes& image, int slot) {
  return image.data() + kFirstDescriptor + kDescriptorSize * slot;
}

bool IsDisplayDescriptor(const std::uint8_t* d) { return d[0] == 0 && d[1] == 0; }

bool IsFreeDescriptor(const std::uint8_t* d) {
  return IsDisplayDescriptor(d) &&
         (d[3] == kTagDummy || std::all_of(d, d + kDescriptorSize, [](auto b) { return b == 0; }));
}

void WriteDummyDescriptor(std::uint8_t* d) {
  std::fill(d, d + kDescriptorSize, 0);
  d[3] = kTagDummy;
}

int FindFreeSlot(const Bytes& image) {
  // Slot 0 is skipped because it is the place of the preferred timing.
  for (int slot = 1; slot < kDescriptors; ++slot)
    if (IsFreeDescriptor(DescriptorSlot(image, slot))) return slot;
  return -1;
}

// Appends to layout, so it must come in empty; on false it may hold part of the block.
bool ReadCeaLayout(const std::uint8_t* b, CeaLayout& layout) {
  const CeaInfo info = DecodeCea(b);
  // 0 means neither data blocks nor timings.
  if ((info.dtdOffset > 0 && info.dtdOffset < 4) || info.dtdOffset > 127) return false;
  for (const CeaDataBlock& db : info.dataBlocks) {
    if (db.overruns) return false;
    layout.dataBlocks.emplace_back(b + db.offset, b + db.offset + 1 + db.length);
  }
  for (int at : info.descriptorOffsets) {
    std::array<std::uint8_t, kDescriptorSize> dtd;
    std::copy(b + at, b + at + kDescriptorSize, dtd.begin());
    layout.timings.push_back(dtd);
  }
  return true;
}

std::size_t CeaLayoutSize(const CeaLayout& layout) {
  std::size_t size = 4 + kDescriptorSize * layout.timings.size();
  for (const auto& db : layout.dataBlocks) size += db.size();
  return size;
}

void WriteCeaLayout(std::uint8_t* b, const CeaLayout& layout) {
  std::uint8_t* p = b + 4;
  for (const auto& db : layout.dataBlocks) p = std::copy(db.begin(), db.end(), p);
  // The timings start where the data blocks end: 4 header bytes and 20 bytes of data blocks give
  // 24.
  b[2] = static_cast<std::uint8_t>(p - b);
  for (const auto& dtd : layout.timings) p = std::copy(dtd.begin(), dtd.end(), p);
  // Stops before byte 127, the checksum, which stays as it was.
  std::fill(p, b + 127, 0);
}

std::vector<std::size_t> CeaBlocks(const Bytes& image, int minRevision) {
  std::vector<std::size_t> blocks;
  for (std::size_t at = kBlockSize; at + kBlockSize <= image.size(); at += kBlockSize)
    if (IsCeaBlock(image.data() + at) && image[at + 1] >= minRevision) blocks.push_back(at);
  return blocks;
}

}  // namespace edid
