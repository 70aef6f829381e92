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
  // Bytes 01 3A 00 read 14849 and stand for 14850: 148500 kHz in type I, 14850 kHz in type VII.
  const std::uint32_t clock = (d[0] | (d[1] << 8) | (d[2] << 16)) + 1u;
  t.pixelClockKHz = type == 7 ? clock : clock * 10;
  t.interlaced = d[3] & 0x10;
  t.hActive = Le16(d + 4) + 1;
  const int hBlank = Le16(d + 6) + 1;
  // Bit 15 of this word is the sync polarity, taken from d[9] below, so it is masked off before
  // the count is used.
  t.hFront = (Le16(d + 8) & 0x7FFF) + 1;
  t.hSyncPositive = d[9] & 0x80;
  t.hSync = Le16(d + 10) + 1;
  // The back porch is not stored. It is what the blanking leaves after front porch and sync: 280 -
  // 88 - 44 = 148 for 1080p.
  t.hBack = hBlank - t.hFront - t.hSync;
  t.vActive = Le16(d + 12) + 1;
  const int vBlank = Le16(d + 14) + 1;
  t.vFront = (Le16(d + 16) & 0x7FFF) + 1;
  t.vSyncPositive = d[17] & 0x80;
  t.vSync = Le16(d + 18) + 1;
  t.vBack = vBlank - t.vFront - t.vSync;
  return t;
}

void Put16(std::uint8_t* p, int value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// The inverse of DecodeTimingDescriptor, marked preferred, aspect undefined
// (code 0 is 1:1; 8 is "not defined" in both versions).
std::vector<std::uint8_t> EncodeTimingDescriptor(const Timing& t, int type) {
  std::vector<std::uint8_t> d(kDisplayIdTimingSize, 0);
  const std::uint32_t clock = (type == 7 ? t.pixelClockKHz : (t.pixelClockKHz + 5) / 10) - 1;
  d[0] = static_cast<std::uint8_t>(clock);
  d[1] = static_cast<std::uint8_t>(clock >> 8);
  d[2] = static_cast<std::uint8_t>(clock >> 16);
  d[3] = static_cast<std::uint8_t>(0x80 | (t.interlaced ? 0x10 : 0) | 0x08);
  Put16(&d[4], t.hActive - 1);
  Put16(&d[6], t.HBlank() - 1);
  // Count and polarity share the word: a front porch of 88 with positive sync is 87 | 0x8000 =
  // 0x8057, stored as 57 80.
  Put16(&d[8], (t.hFront - 1) | (t.hSyncPositive ? 0x8000 : 0));
  Put16(&d[10], t.hSync - 1);
  Put16(&d[12], t.vActive - 1);
  Put16(&d[14], t.VBlank() - 1);
  Put16(&d[16], (t.vFront - 1) | (t.vSyncPositive ? 0x8000 : 0));
  Put16(&d[18], t.vSync - 1);
  return d;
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

int RemoveDisplayIdTimings(std::uint8_t* b, const std::function<bool(const Timing&)>& drop,
                           const std::optional<Timing>& fallback) {
  const DisplayIdInfo info = DecodeDisplayId(b);
  if (!info.readable) return -1;
  std::vector<std::uint8_t> blocks;
  int removed = 0;
  bool preferredLeft = false, preferredGone = false;
  for (const DisplayIdTiming& t : info.timings) {
    const bool goes = drop(t.timing);
    preferredLeft = preferredLeft || (t.preferred && !goes);
    preferredGone = preferredGone || (t.preferred && goes);
  }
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
      if (drop(DecodeTimingDescriptor(p + q, type))) {
        ++removed;
        continue;
      }
      const std::size_t at = kept.size();
      kept.insert(kept.end(), p + q, p + q + kDisplayIdTimingSize);
      if (preferredGone && !preferredLeft) {
        kept[at + 3] |= 0x80;
        preferredLeft = true;
      }
    }
    kept.insert(kept.end(), p + q, p + 3 + db.length);  // a partial entry stays as it was
    if (kept.empty() && db.length > 0) {
      if (!fallback) continue;
      kept = EncodeTimingDescriptor(*fallback, type);
      preferredLeft = true;
    }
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

#include "EdidDisplayIdParts.h"
#include "EdidFields.h"
#include "EdidText.h"

namespace edid {

namespace {

void Add(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
}

// The tiled display, display parameters (1.x) and product identification
// blocks as fields; false
// for any other block, which then shows as its bytes.
bool AddDisplayIdPartFields(const std::uint8_t* b, const DisplayIdInfo& info, const DisplayIdDataBlock& db,
                            DecodedSection& section) {
  const int at = db.offset + 3;
  if (const std::optional<TiledDisplay> t = DecodeTiledDisplay(b, info); t && t->offset == db.offset) {
    Add(section, "Tiled display",
        t->singleEnclosure ? "a single physical display enclosure" : "separate physical display enclosures",
        at, 1);
    Add(section, "Tiles", Format("%d horizontal, %d vertical", t->hTiles, t->vTiles), at + 1, 3);
    Add(section, "Tile location", Format("%d, %d", t->hLocation, t->vLocation), at + 2, 2);
    Add(section, "Tile resolution", Format("%dx%d", t->tileWidth, t->tileHeight), at + 4, 4);
    Add(section, "Tiled Display Manufacturer/Vendor ID", t->vendor, at + 13, 3);
    Add(section, "Tiled Display Product ID Code", std::to_string(t->productCode), at + 16, 2);
    Add(section, "Tiled Display Serial Number", std::to_string(t->serialNumber), at + 18, 4);
    return true;
  }
  if (db.tag == 0x01 && db.length >= 12) {
    // DisplayID 1.x display parameters: sizes in 0.1 mm, gamma and aspect
    // as (value + 100) / 100, bit depths stored less one.
    const std::uint8_t* p = b + at;
    Add(section, "Image size",
        Format("%.1f mm x %.1f mm", (p[0] | (p[1] << 8)) / 10.0, (p[2] | (p[3] << 8)) / 10.0), at, 4);
    Add(section, "Display native pixel format", Format("%dx%d", p[4] | (p[5] << 8), p[6] | (p[7] << 8)),
        at + 4, 4);
    static const char* const kFeatures[] = {"De-interlacing",
                                            "Support ACP, ISRC1 or ISRC2packets",
                                            "Fixed pixel format",
                                            "Fixed timing",
                                            "Power management (DPM)",
                                            "Audio input override",
                                            "Separate audio inputs provided",
                                            "Audio support on video interface"};
    for (int bit = 0; bit < 8; ++bit)
      if (p[8] & (1 << bit)) Add(section, "Feature support flag", kFeatures[bit], at + 8, 1);
    if (p[9] != 0xFF) Add(section, "Gamma", Format("%.2f", (p[9] + 100) / 100.0), at + 9, 1);
    Add(section, "Aspect ratio", Format("%.2f", (p[10] + 100) / 100.0), at + 10, 1);
    Add(section, "Dynamic bpc native", std::to_string((p[11] >> 4) + 1), at + 11, 1);
    Add(section, "Dynamic bpc overall", std::to_string((p[11] & 0x0F) + 1), at + 11, 1);
    return true;
  }
  if (const std::optional<DisplayIdProduct> p = DecodeDisplayIdProduct(b, info);
      p && p->offset == db.offset) {
    Add(section, db.tag == 0x20 ? "Vendor OUI" : "Vendor ID", p->oui, at, 3);
    Add(section, "Product Code", std::to_string(p->productCode), at + 3, 2);
    if (p->serialNumber) Add(section, "Serial Number", std::to_string(p->serialNumber), at + 5, 4);
    Add(section, "Made in", Format("week %d of %d", p->week, p->year), at + 9, 2);
    if (!p->name.empty()) Add(section, "Product ID", p->name, at + 12, static_cast<int>(p->name.size()));
    return true;
  }
  return false;
}

}  // namespace

void DecodeDisplayIdFields(const std::uint8_t* b, DecodedBlock& out) {
  const DisplayIdInfo info = DecodeDisplayId(b);
  out.kind = BlockKind::DisplayId;
  out.title = Format("Block %zu: DisplayID %d.%d", out.index, info.version >> 4, info.version & 15);
  DecodedSection header{"Header", 0, 5, {}};
  Add(header, "Version", Format("%d.%d", info.version >> 4, info.version & 15), 1, 1);
  Add(header, "Section length", std::to_string(info.sectionLength), 2, 1);
  Add(header, info.version >= 0x20 ? "Display Product Primary Use Case" : "Display Product Type",
      DisplayIdProductTypeName(info.version, info.productType), 3, 1);
  out.sections.push_back(std::move(header));
  int timing = 0;
  for (const DisplayIdDataBlock& db : info.dataBlocks) {
    DecodedSection section{
        Format("%s (0x%02x)", DisplayIdBlockName(db.tag).c_str(), db.tag), db.offset, 3 + db.length, {}};
    bool listed = AddDisplayIdPartFields(b, info, db, section);
    for (const DisplayIdTiming& t : info.timings) {
      if (t.offset < db.offset || t.offset >= db.offset + 3 + db.length) continue;
      listed = true;
      Add(section, Format("DisplayID timing %d", ++timing),
          Format("%dx%d%s @ %.3f Hz, %.3f MHz, H %d %d %d %s, V %d %d %d %s%s", t.timing.hActive,
                 t.timing.FrameHeight(), t.timing.interlaced ? "i" : "", t.timing.RefreshHz(),
                 t.timing.pixelClockKHz / 1000.0, t.timing.hFront, t.timing.hSync, t.timing.hBack,
                 t.timing.hSyncPositive ? "+" : "-", t.timing.vFront, t.timing.vSync, t.timing.vBack,
                 t.timing.vSyncPositive ? "+" : "-", t.preferred ? ", preferred" : ""),
          t.offset, kDisplayIdTimingSize);
    }
    if (!listed) {
      std::string hex;
      for (int i = db.offset + 3; i < db.offset + 3 + db.length; ++i)
        hex += Format("%s%02x", hex.empty() ? "" : " ", b[i]);
      Add(section, "Data", hex.empty() ? "none" : hex, db.offset + 3, db.length);
    }
    out.sections.push_back(std::move(section));
  }
  if (!info.readable) {
    DecodedSection rest{"Not laid out", 5, 122, {}};
    Add(rest, "Data", "the section or a data block runs past the block", 5, 122);
    out.sections.push_back(std::move(rest));
  }
  DecodedSection tail{"Checksum", 127, 1, {}};
  if (const int at = DisplayIdSectionChecksumAt(b); at >= 0)
    Add(tail, "Section checksum", Hex2(b[at]) + (DisplayIdSectionChecksumOk(b) ? " ok" : " wrong"), at, 1);
  Add(tail, "Checksum",
      Hex2(b[127]) + (ChecksumOk(b) ? " ok" : " wrong, should be " + Hex2(CorrectChecksum(b))), 127, 1);
  out.sections.push_back(std::move(tail));
}

// The fixed bytes are named before decoding, since their place does not depend on the content.
// Data blocks are numbered from 1 in section order, and a block's name covers its three header
// bytes as well as its payload.
std::string DisplayIdFieldName(const std::uint8_t* b, int i) {
  if (i == 0) return "extension tag";
  if (i == 127) return "checksum";
  if (i < 5) return "DisplayID header";
  const DisplayIdInfo info = DecodeDisplayId(b);
  for (std::size_t k = 0; k < info.dataBlocks.size(); ++k) {
    const DisplayIdDataBlock& db = info.dataBlocks[k];
    if (i >= db.offset && i < db.offset + 3 + db.length)
      return "DisplayID data block " + std::to_string(k + 1);
  }
  // Reached only for bytes outside the listed data blocks. With a section length of 121 the
  // checksum is byte 126; a longer section puts it at 127 or beyond, where no byte that gets this
  // far can match.
  return i == 5 + info.sectionLength ? "DisplayID section checksum" : "padding";
}

}  // namespace edid
