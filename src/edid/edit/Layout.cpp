#include "edit/private/Layout.h"

#include <algorithm>
#include <cmath>

#include "cta/Cea.h"
#include "edit/Edit.h"
#include "edit/private/ByteEdits.h"

namespace edid {

void ClearEstablished(std::uint8_t* block, const EstablishedMode& mode) {
  block[mode.byte] = static_cast<std::uint8_t>(block[mode.byte] & ~(1 << mode.bit));
}

void ClearStandardTiming(std::uint8_t* pair) { pair[0] = pair[1] = 0x01; }

void WriteCvtCodes(std::uint8_t* d, const std::vector<CvtCode>& codes) {
  if (codes.empty()) return WriteDummyDescriptor(d);
  std::fill(d + 6, d + kDescriptorSize, 0);
  for (std::size_t k = 0; k < codes.size() && k < 4; ++k)
    std::copy(codes[k].begin(), codes[k].end(), d + 6 + 3 * k);
}

void WriteDummyDescriptor(std::uint8_t* d) {
  std::fill(d, d + kDescriptorSize, 0);
  d[3] = kTagDummy;
}

void WriteTextDescriptor(std::uint8_t* d, std::uint8_t tag, const std::string& text) {
  std::fill(d, d + kDescriptorSize, 0);
  d[3] = tag;
  std::size_t i = 0;
  for (; i < text.size() && i < kDescriptorTextMax; ++i) d[5 + i] = static_cast<std::uint8_t>(text[i]);
  if (i < kDescriptorTextMax) d[5 + i++] = 0x0A;
  for (; i < kDescriptorTextMax; ++i) d[5 + i] = 0x20;
}

void WriteRangeLimits(std::uint8_t* d, const RangeLimits& r, bool fresh, bool edid14) {
  if (fresh) {
    std::fill(d, d + kDescriptorSize, 0);
    d[3] = kTagRangeLimits;
    d[10] = edid14 ? 0x01 : 0x00;
    d[11] = 0x0A;
    std::fill(d + 12, d + kDescriptorSize, 0x20);
  }
  const auto put = [&](int at, int flag, int value) {
    const bool over = value > 255;
    d[at] = static_cast<std::uint8_t>(over ? value - 255 : value);
    d[4] = static_cast<std::uint8_t>(over ? d[4] | 1 << flag : d[4] & ~(1 << flag));
  };
  // A minimum above 255 has a maximum above it too, as the offsets require.
  put(5, 0, r.minVHz);
  put(6, 1, r.maxVHz);
  put(7, 2, r.minHKHz);
  put(8, 3, r.maxHKHz);
  d[9] = static_cast<std::uint8_t>(std::ceil(r.maxPixelClockMHz / 10 - 1e-9));
  // CVT data trims the clock in quarter megahertz; the new clock is whole.
  if (d[10] == 0x04) d[12] = static_cast<std::uint8_t>(d[12] & 0x03);
}

bool ReadCeaLayout(const std::uint8_t* b, CeaLayout& layout) {
  const CeaInfo info = DecodeCea(ParseCtaBlock(b));
  // 0 means neither data blocks nor timings.
  if ((info.dtdOffset > 0 && info.dtdOffset < 4) || info.dtdOffset > 127) return false;
  for (const CeaDataBlock& db : info.dataBlocks) {
    if (db.overruns) return false;
    layout.dataBlocks.emplace_back(b + db.offset, b + db.offset + 1 + db.length);
  }
  // Every slot up to the checksum, not only the timings before the first
  // zero clock: a dummy descriptor ends nothing. Zeros at the end are padding.
  if (info.dtdOffset == 0) return true;
  for (int at = info.dtdOffset; at + kDescriptorSize <= 127; at += kDescriptorSize) {
    std::array<std::uint8_t, kDescriptorSize> dtd;
    std::copy(b + at, b + at + kDescriptorSize, dtd.begin());
    layout.timings.push_back(dtd);
  }
  while (!layout.timings.empty() && std::all_of(layout.timings.back().begin(), layout.timings.back().end(),
                                                [](auto v) { return v == 0; }))
    layout.timings.pop_back();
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
  b[2] = static_cast<std::uint8_t>(p - b);
  for (const auto& dtd : layout.timings) p = std::copy(dtd.begin(), dtd.end(), p);
  std::fill(p, b + 127, 0);
}

std::vector<std::size_t> CeaBlocks(const Bytes& image, int minRevision) {
  std::vector<std::size_t> blocks;
  for (std::size_t at = kBlockSize; at + kBlockSize <= image.size(); at += kBlockSize)
    if (IsCeaBlock(image.data() + at) && image[at + 1] >= minRevision) blocks.push_back(at);
  return blocks;
}

}  // namespace edid
