#include "EdidDisplayId.h"

#include <algorithm>

namespace edid {

namespace {

constexpr int kSectionStart = 1;  // the DisplayID section follows the extension tag
constexpr int kFirstDataBlock = 5;
constexpr int kTypeITag = 0x03, kTypeVIITag = 0x22;

int Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// The 20 bytes of a type I or VII timing: the clock (10 kHz units for type
// I, 1 kHz for VII) and each count stored less one, little end first.
Timing DecodeTimingDescriptor(const std::uint8_t* d, int type) {
  Timing t;
  const std::uint32_t clock = (d[0] | (d[1] << 8) | (d[2] << 16)) + 1u;
  t.pixelClockKHz = type == 7 ? clock : clock * 10;
  t.interlaced = d[3] & 0x10;
  t.hActive = Le16(d + 4) + 1;
  const int hBlank = Le16(d + 6) + 1;
  t.hFront = (Le16(d + 8) & 0x7FFF) + 1;
  t.hSyncPositive = d[9] & 0x80;
  t.hSync = Le16(d + 10) + 1;
  t.hBack = hBlank - t.hFront - t.hSync;
  t.vActive = Le16(d + 12) + 1;
  const int vBlank = Le16(d + 14) + 1;
  t.vFront = (Le16(d + 16) & 0x7FFF) + 1;
  t.vSyncPositive = d[17] & 0x80;
  t.vSync = Le16(d + 18) + 1;
  t.vBack = vBlank - t.vFront - t.vSync;
  return t;
}

int TimingType(int tag) { return tag == kTypeITag ? 1 : tag == kTypeVIITag ? 7 : 0; }

}  // namespace

DisplayIdInfo DecodeDisplayId(const std::uint8_t* b) {
  DisplayIdInfo info;
  info.version = b[kSectionStart];
  info.sectionLength = b[kSectionStart + 1];
  info.productType = b[kSectionStart + 2];
  // The data blocks and the section checksum after them lie before the
  // block's checksum.
  const int end = kFirstDataBlock + info.sectionLength;
  info.readable = end < 127;
  const int limit = std::min(end, 127);
  int at = kFirstDataBlock;
  while (at + 3 <= limit) {
    DisplayIdDataBlock db{at, b[at], b[at + 1], b[at + 2]};
    // Zeros after the last block are padding.
    if (db.tag == 0 && db.length == 0) break;
    if (at + 3 + db.length > limit) {
      info.readable = false;
      break;
    }
    info.dataBlocks.push_back(db);
    if (const int type = TimingType(db.tag))
      for (int p = at + 3; p + kDisplayIdTimingSize <= at + 3 + db.length; p += kDisplayIdTimingSize)
        info.timings.push_back({p, type, DecodeTimingDescriptor(b + p, type), (b[p + 3] & 0x80) != 0});
    at += 3 + db.length;
  }
  return info;
}

int RemoveDisplayIdTimings(std::uint8_t* b, const std::function<bool(const Timing&)>& drop) {
  const DisplayIdInfo info = DecodeDisplayId(b);
  if (!info.readable) return -1;
  std::vector<std::uint8_t> blocks;
  int removed = 0;
  for (const DisplayIdDataBlock& db : info.dataBlocks) {
    const std::uint8_t* p = b + db.offset;
    const int type = TimingType(db.tag);
    if (!type) {
      blocks.insert(blocks.end(), p, p + 3 + db.length);
      continue;
    }
    std::vector<std::uint8_t> kept;
    int q = 3;
    for (; q + kDisplayIdTimingSize <= 3 + db.length; q += kDisplayIdTimingSize) {
      if (drop(DecodeTimingDescriptor(p + q, type)))
        ++removed;
      else
        kept.insert(kept.end(), p + q, p + q + kDisplayIdTimingSize);
    }
    kept.insert(kept.end(), p + q, p + 3 + db.length);  // a partial entry stays as it was
    if (kept.empty() && db.length > 0) continue;
    blocks.insert(blocks.end(), {p[0], p[1], static_cast<std::uint8_t>(kept.size())});
    blocks.insert(blocks.end(), kept.begin(), kept.end());
  }
  if (!removed) return 0;
  // The section shrinks to its data blocks; its checksum follows them and
  // zeros pad the block.
  const int length = static_cast<int>(blocks.size());
  std::fill(b + kFirstDataBlock, b + 127, 0);
  std::copy(blocks.begin(), blocks.end(), b + kFirstDataBlock);
  b[kSectionStart + 1] = static_cast<std::uint8_t>(length);
  const int end = kFirstDataBlock + length;
  std::uint8_t sum = 0;
  for (int i = kSectionStart; i < end; ++i) sum = static_cast<std::uint8_t>(sum + b[i]);
  b[end] = static_cast<std::uint8_t>(-sum);
  return removed;
}

}  // namespace edid
