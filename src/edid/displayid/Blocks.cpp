/*
 * Turns the typed data blocks of a DisplayID section into values for a reader, and judges the
 * section's structure and checksum. The decoders walk two lists of `DisplayIdInfo` in step:
 * `model.dataBlocks` holds the typed contents, `dataBlocks` the place of each in the image. Most
 * answer from the first block that fits and give nullopt when none does, while adaptive sync
 * gathers the ranges of every matching block. `CheckDisplayId` decodes the model itself and tests
 * the section length first, as the checksum has no place to be read from when the section
 * overruns.
 */
#include "displayid/private/Blocks.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cta/Cea.h"

namespace edid {

namespace {

// Where a kind has two tags, the first belongs to DisplayID 1.x and the second to 2.x; the tag
// found later decides how a vendor is spelled.
constexpr int kTiled1 = 0x12, kTiled2 = 0x28, kProduct1 = 0x00, kProduct2 = 0x20;
constexpr int kRange1 = 0x09, kRange2 = 0x25, kFeatures = 0x26, kAdaptiveSync = 0x2B, kCta = 0x81,
              kVesaVendor = 0x7E;
// The OUI 3A-02-92 as one number, 3A in the highest byte, to compare with a vendor block's `oui`.
constexpr int kVesaOui = 0x3A0292;

// The first data block of either tag whose payload holds the fields of T,
// with where it sits.
template <class T>
const T* FirstOf(const DisplayIdInfo& info, int tag1, int tag2, const DisplayIdDataBlock** where = nullptr) {
  // Index k must mean the same block in both lists; stopping at the shorter one keeps a typed
  // value from being paired with a missing position.
  for (std::size_t k = 0; k < info.model.dataBlocks.size() && k < info.dataBlocks.size(); ++k) {
    const DisplayIdDataBlockValue& v = info.model.dataBlocks[k];
    if (v.tag != tag1 && v.tag != tag2) continue;
    // A block with the right tag but another value type, such as one kept raw, is passed over and
    // the search goes on. The pointers lead into `info`, which has to outlive them, and `where` is
    // written only on a hit.
    if (const T* t = std::get_if<T>(&v.value)) {
      if (where) *where = &info.dataBlocks[k];
      return t;
    }
  }
  return nullptr;
}

// A three-byte vendor field, its first byte lowest.
std::array<std::uint8_t, 3> VendorBytes(int v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16)};
}

// 1.x names a vendor by three letters, 2.x by its IEEE OUI.
std::string VendorId(int vendor, bool bOui) {
  // The same number reads two ways: 0x434241 is "41-42-43" as an OUI and "ABC" as letters.
  const std::array<std::uint8_t, 3> p = VendorBytes(vendor);
  if (bOui) {
    char oui[16];
    std::snprintf(oui, sizeof oui, "%02X-%02X-%02X", p[0], p[1], p[2]);
    return oui;
  }
  std::string letters;
  // A byte outside printable ASCII becomes '?', so the result has three characters whatever the
  // block holds.
  for (int k = 0; k < 3; ++k) letters += p[k] >= 0x20 && p[k] < 0x7F ? static_cast<char>(p[k]) : '?';
  return letters;
}

}  // namespace

// The version picks the table, since 2.x gave the same codes new meanings: type 3 is "Standalone
// display device" at version 0x12 but "Television (TV) display" at 0x20. Only the upper end of
// `type` is tested, so callers pass zero or more.
std::string DisplayIdProductTypeName(int version, int type) {
  static const char* const kTypes1[] = {"Extension Section",
                                        "Test Structure; test equipment only",
                                        "Display panel or other transducer, LCD or PDP module, etc.",
                                        "Standalone display device",
                                        "Television receiver",
                                        "Repeater/translator",
                                        "DIRECT DRIVE monitor"};
  static const char* const kUses2[] = {"Same primary use case as the base section",
                                       "Test Structure; test equipment only",
                                       "None of the listed primary use cases; generic display",
                                       "Television (TV) display",
                                       "Desktop productivity display",
                                       "Desktop gaming display",
                                       "Presentation display",
                                       "Head-mounted Virtual Reality (VR) display",
                                       "Head-mounted Augmented Reality (AR) display"};
  if (version >= 0x20) return type < 9 ? kUses2[type] : "Reserved";
  return type < 7 ? kTypes1[type] : "Reserved";
}

// One switch covers both generations because their tags do not overlap: 1.x kinds lie at 0x00 to
// 0x13, 2.x kinds from 0x20 on. Kinds that exist in both share a name, so the name alone does not
// tell the generation.
std::string DisplayIdBlockName(int tag) {
  switch (tag) {
    case 0x00:
    case 0x20:
      return "Product Identification Data Block";
    case 0x01:
    case 0x21:
      return "Display Parameters Data Block";
    case 0x02:
      return "Color Characteristics Data Block";
    case 0x03:
      return "Video Timing Modes Type 1 - Detailed Timings Data Block";
    case 0x04:
      return "Video Timing Modes Type 2 - Detailed Timings Data Block";
    case 0x05:
      return "Video Timing Modes Type 3 - Short Timings Data Block";
    case 0x06:
      return "Video Timing Modes Type 4 - DMT Timings Data Block";
    case 0x07:
      return "Supported Timing Modes Type 1 - VESA DMT Timings Data Block";
    case 0x08:
      return "Supported Timing Modes Type 2 - CTA-861 Timings Data Block";
    case 0x09:
      return "Video Timing Range Data Block";
    case 0x0A:
      return "Product Serial Number Data Block";
    case 0x0B:
      return "GP ASCII String Data Block";
    case 0x0C:
      return "Display Device Data Data Block";
    case 0x0D:
      return "Interface Power Sequencing Data Block";
    case 0x0E:
      return "Transfer Characteristics Data Block";
    case 0x0F:
      return "Display Interface Data Block";
    case 0x10:
    case 0x27:
      return "Stereo Display Interface Data Block";
    case 0x11:
      return "Video Timing Modes Type 5 - Short Timings Data Block";
    case 0x12:
    case 0x28:
      return "Tiled Display Topology Data Block";
    case 0x13:
      return "Video Timing Modes Type 6 - Detailed Timings Data Block";
    case 0x22:
      return "Video Timing Modes Type 7 - Detailed Timings Data Block";
    case 0x23:
      return "Video Timing Modes Type 8 - Enumerated Timing Codes Data Block";
    case 0x24:
      return "Video Timing Modes Type 9 - Formula-based Timings Data Block";
    case 0x25:
      return "Dynamic Video Timing Range Limits Data Block";
    case 0x26:
      return "Display Interface Features Data Block";
    case 0x29:
      return "ContainerID Data Block";
    case 0x2A:
      return "Video Timing Modes Type 10 - Formula-based Timings Data Block";
    case 0x2B:
      return "Adaptive Sync Data Block";
    case 0x7E:
    case 0x7F:
      return "Vendor-Specific Data Block";
    case 0x81:
      return "CTA-861 DisplayID Data Block";
    default:
      return "Unknown DisplayID Data Block";
  }
}

// The section's data starts at byte 5, after the extension tag and four header bytes, and its
// checksum follows the data. Byte 127 is the block's own checksum, so 126 is the last place
// possible: a length of 121 gives 126, while 122 gives -1.
int DisplayIdSectionChecksumAt(const DisplayIdInfo& info) {
  const int at = 5 + info.sectionLength;
  return at < 127 ? at : -1;
}

// The value that brings the section's sum to zero modulo 256: a sum of 0x3A calls for 0xC6. The
// sum leaves out the stored checksum.
std::uint8_t DisplayIdSectionChecksumDue(const DisplayIdInfo& info) {
  return static_cast<std::uint8_t>(-DisplayIdSectionSum(info.model));
}

// A negative `sectionChecksum` stands for none stored and fails before the sum is looked at.
bool DisplayIdSectionChecksumOk(const DisplayIdInfo& info) {
  return info.model.sectionChecksum >= 0 &&
         static_cast<std::uint8_t>(DisplayIdSectionSum(info.model) + info.model.sectionChecksum) == 0;
}

std::optional<TiledDisplay> DecodeTiledDisplay(const DisplayIdInfo& info) {
  const DisplayIdDataBlock* db = nullptr;
  // `db` is set exactly when `p` is, so the null test on `p` covers both.
  const DisplayIdTiledData* p = FirstOf<DisplayIdTiledData>(info, kTiled1, kTiled2, &db);
  if (!p) return std::nullopt;
  TiledDisplay t;
  t.offset = db->offset;
  t.singleEnclosure = p->singleEnclosure;
  // Tile counts and sizes are stored less one, locations from zero: a stored 1 by 0 is a grid of 2
  // by 1, and a width of 1919 means 1920 pixels.
  t.hTiles = p->hTiles + 1;
  t.vTiles = p->vTiles + 1;
  t.hLocation = p->hLocation;
  t.vLocation = p->vLocation;
  t.tileWidth = p->tileWidth + 1;
  t.tileHeight = p->tileHeight + 1;
  // The tag of the block found, not the section's version, chooses between letters and OUI.
  t.vendor = VendorId(p->vendor, db->tag == kTiled2);
  t.productCode = p->productCode;
  t.serialNumber = p->serialNumber;
  return t;
}

std::optional<DisplayIdProduct> DecodeDisplayIdProduct(const DisplayIdInfo& info) {
  const DisplayIdDataBlock* db = nullptr;
  const DisplayIdProductData* p = FirstOf<DisplayIdProductData>(info, kProduct1, kProduct2, &db);
  if (!p) return std::nullopt;
  DisplayIdProduct d;
  d.offset = db->offset;
  d.oui = VendorId(p->vendor, db->tag == kProduct2);
  d.productCode = p->productCode;
  d.serialNumber = p->serialNumber;
  d.week = p->week;
  // The year is stored as a count from 2000: 23 gives 2023.
  d.year = 2000 + p->year;
  // The stated name length is cut to the bytes that are there: 12 with 9 bytes left gives a name
  // of 9. Without the cut, the copy would run past `rest`.
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(p->nameLength), p->rest.size());
  d.name.assign(p->rest.begin(), p->rest.begin() + static_cast<std::ptrdiff_t>(length));
  return d;
}

// Written as its own loop rather than with `FirstOf`, because the two kinds have different value
// types and the first in block order wins, whichever kind it is.
std::optional<DisplayIdRangeLimits> DecodeDisplayIdRangeLimits(const DisplayIdInfo& info) {
  for (std::size_t k = 0; k < info.model.dataBlocks.size() && k < info.dataBlocks.size(); ++k) {
    const DisplayIdDataBlockValue& v = info.model.dataBlocks[k];
    // Made anew for each block, so nothing from a block that was passed over reaches the result.
    DisplayIdRangeLimits r;
    r.offset = info.dataBlocks[k].offset;
    // Clocks here are in steps of 1 kHz, stored less one: 24999 gives 25000 kHz. The maximum
    // refresh rate gets its high bits only from revision 1 on: a low part of 44 with a high part
    // of 1 is 300 Hz there, but 44 Hz at revision 0.
    if (const auto* p = std::get_if<DisplayIdDynamicRangeData>(&v.value); p && v.tag == kRange2) {
      r.dynamic = true;
      r.minPixelClockKHz = static_cast<std::uint32_t>(p->minClock) + 1u;
      r.maxPixelClockKHz = static_cast<std::uint32_t>(p->maxClock) + 1u;
      r.minVHz = p->minVHz;
      // The high bits came with revision 1.
      r.maxVHz = p->maxVHz | (v.revision >= 1 ? p->maxVHzHigh << 8 : 0);
      // The horizontal limits and blanking are left at the struct's defaults for this kind;
      // `dynamic` tells a caller so.
      r.seamless = p->seamless;
      return r;
    }
    if (const auto* p = std::get_if<DisplayIdRangeData>(&v.value); p && v.tag == kRange1) {
      // The older block counts in steps of 10 kHz, again less one, so one is added before scaling:
      // 2499 gives 25000 kHz.
      r.minPixelClockKHz = (static_cast<std::uint32_t>(p->minClock) + 1u) * 10;
      r.maxPixelClockKHz = (static_cast<std::uint32_t>(p->maxClock) + 1u) * 10;
      r.minHKHz = p->minHKHz;
      r.maxHKHz = p->maxHKHz;
      r.minHBlank = p->minHBlank;
      r.minVHz = p->minVHz;
      r.maxVHz = p->maxVHz;
      r.minVBlank = p->minVBlank;
      r.interlaced = p->interlaced;
      r.cvt = p->cvt;
      r.cvtRb = p->cvtRb;
      r.discreteFrequency = p->discreteFrequency;
      return r;
    }
  }
  return std::nullopt;
}

std::optional<DisplayIdInterfaceFeatures> DecodeDisplayIdInterfaceFeatures(const DisplayIdInfo& info) {
  const DisplayIdDataBlock* db = nullptr;
  // This kind has a single tag, hence the same one twice.
  const DisplayIdFeaturesData* p = FirstOf<DisplayIdFeaturesData>(info, kFeatures, kFeatures, &db);
  if (!p) return std::nullopt;
  DisplayIdInterfaceFeatures f;
  f.offset = db->offset;
  // Bit k stands for `first` + 2k bits per component: 0b0110 is 8 and 10 when counting from 6, but
  // 10 and 12 from 8. The limit of 16 drops bit 5 in the lists that start at 8, where it would
  // mean 18.
  const auto depths = [](int bits, int first) {
    std::vector<int> out;
    for (int k = 0; k < 6; ++k)
      if (bits & (1 << k) && first + 2 * k <= 16) out.push_back(first + 2 * k);
    return out;
  };
  f.rgbBpc = depths(p->rgb, 6);
  f.ycbcr444Bpc = depths(p->ycbcr444, 6);
  f.ycbcr422Bpc = depths(p->ycbcr422, 8);
  f.ycbcr420Bpc = depths(p->ycbcr420, 8);
  // Stored as a multiple of 74.25 MHz: 8 gives 594 MHz.
  f.ycbcr420MinPixelRateMHz = p->ycbcr420MinRate * 74.25;
  static const char* const kRates[] = {"48", "44.1", "32"};  // bits 5 to 7
  // Running from bit 7 down lists the rates in rising order, 32, 44.1, 48; `bit - 5` is the index
  // into the table.
  for (int bit = 7; bit >= 5; --bit)
    if (p->audio & (1 << bit)) f.audioKHz.push_back(kRates[bit - 5]);
  static const char* const kStandard[] = {"sRGB",   "BT.601",  "BT.709/BT.1886",       "Adobe RGB",
                                          "DCI-P3", "BT.2020", "BT.2020/SMPTE ST 2084"};
  // The table is indexed by bit number and has seven names, so bit 7 is not looked at.
  for (int bit = 0; bit < 7; ++bit)
    if (p->colorSpaces & (1 << bit)) f.colorSpaceEotfs.push_back(kStandard[bit]);
  static const char* const kSpaces[] = {"Undefined", "sRGB",   "BT.601",  "BT.709",
                                        "Adobe RGB", "DCI-P3", "BT.2020", "Custom"};
  static const char* const kEotfs[] = {"Undefined",     "sRGB",       "BT.601",  "BT.1886",
                                       "Adobe RGB",     "DCI-P3",     "BT.2020", "Gamma function",
                                       "SMPTE ST 2084", "Hybrid Log", "Custom"};
  // Extra pairs follow the standard ones in the same list, with no check for repeats: color space
  // 6 with EOTF 8 reads "BT.2020/SMPTE ST 2084", just like standard bit 6. Codes beyond a table
  // are named rather than dropped.
  for (const DisplayIdFeaturesData::Combination& c : p->additional)
    f.colorSpaceEotfs.push_back(std::string(c.colorSpace < 8 ? kSpaces[c.colorSpace] : "Out of range") + "/" +
                                (c.eotf < 11 ? kEotfs[c.eotf] : "Out of range"));
  return f;
}

std::vector<AdaptiveSyncRange> DecodeAdaptiveSync(const DisplayIdInfo& info) {
  std::vector<AdaptiveSyncRange> out;
  for (std::size_t k = 0; k < info.model.dataBlocks.size() && k < info.dataBlocks.size(); ++k) {
    const DisplayIdDataBlockValue& v = info.model.dataBlocks[k];
    const auto* a = std::get_if<DisplayIdAdaptiveSyncData>(&v.value);
    if (v.tag != kAdaptiveSync || !a) continue;
    // Bits 4 to 6 of the revision say how many bytes each range has beyond the basic six: revision
    // 0x10 makes it 7. The stride serves only to place the ranges in the image.
    const int size = 6 + ((v.revision >> 4) & 7);
    // Skips the data block's three header bytes to reach the first range.
    int at = info.dataBlocks[k].offset + 3;
    for (const DisplayIdAdaptiveSyncData::Range& p : a->ranges) {
      static const char* const kVTotal[] = {
          "Fixed Average V-Total", "Fixed Average V-Total and Adaptive V-Total", "Reserved 2", "Reserved 3"};
      AdaptiveSyncRange r;
      r.offset = at;
      r.nativeRange = p.nativeRange;
      // The mask keeps the index within the four names.
      r.vTotal = kVTotal[p.vTotal & 3];
      r.seamlessTransition = p.seamless;
      // Durations are in quarter milliseconds: 10 gives 2.5 ms.
      r.maxDurationIncreaseMs = p.maxIncrease / 4.0;
      r.minRefreshHz = p.minRefresh;
      // Only the maximum is stored less one: 143 gives 144 Hz, while the minimum is taken as it
      // stands.
      r.maxRefreshHz = p.maxRefresh + 1;
      r.maxDurationDecreaseMs = p.maxDecrease / 4.0;
      out.push_back(r);
      // Holds as long as `ranges` keeps the block's order and leaves none out; a range skipped
      // earlier would shift the offsets after it.
      at += size;
    }
  }
  return out;
}

std::optional<VesaVendorBlock> DecodeVesaVendorBlock(const DisplayIdInfo& info) {
  for (std::size_t k = 0; k < info.model.dataBlocks.size() && k < info.dataBlocks.size(); ++k) {
    const DisplayIdDataBlockValue& dv = info.model.dataBlocks[k];
    // Vendor blocks of another OUI or size are passed over, so a later one can still match. The
    // lower bound of two is also what lets `p[0]` and `p[1]` be read below.
    const auto* vendor = std::get_if<DisplayIdVendorData>(&dv.value);
    // Two to four bytes after the OUI.
    if (dv.tag != kVesaVendor || !vendor || vendor->oui != kVesaOui || vendor->rest.size() < 2 ||
        vendor->rest.size() > 4)
      continue;
    const Bytes& p = vendor->rest;
    static const char* const kMultiSst[] = {"Not Supported", "Two Streams (number of links shall be 2 or 4)",
                                            "Four Streams (number of links shall be 4)", "Reserved"};
    VesaVendorBlock v;
    v.offset = info.dataBlocks[k].offset;
    const int type = p[0] & 7;
    v.dataStructureType = type == 0 ? "eDP" : type == 1 ? "DP" : "Reserved (" + std::to_string(type) + ")";
    v.colorspaceEotf = p[0] & 0x80 ? "Native as specified in the Display Parameters DB" : "sRGB";
    v.pixelOverlap = p[1] & 0x0F;
    v.multiSst = kMultiSst[(p[1] >> 5) & 3];
    // Whole bits per pixel in one byte, sixteenths in the next: 0x0C and 0x08 give 12.5. With
    // three bytes the fraction is absent, so the value stays unset.
    if (p.size() == 4) v.dscPassThroughBpp = (p[2] & 0x3F) + (p[3] & 0x0F) / 16.0;
    return v;
  }
  return std::nullopt;
}

std::vector<CarriedCeaBlock> CarriedCeaBlocks(const DisplayIdInfo& info, const DisplayIdDataBlock& db) {
  std::vector<CarriedCeaBlock> out;
  if (db.tag != kCta) return out;
  for (std::size_t k = 0; k < info.model.dataBlocks.size() && k < info.dataBlocks.size(); ++k) {
    // The caller has only the position entry, so its offset is used to find the typed value that
    // belongs to it.
    if (info.dataBlocks[k].offset != db.offset) continue;
    const Bytes payload = DisplayIdPayload(info.model.dataBlocks[k]);
    // The payload is wrapped as a CTA block so that the ordinary CEA decoder can read it. Offsets
    // then count from that made-up block, whose data starts at 4; taking off 4 and adding
    // `db.offset + 3` leads back to the image. With the block at 5, an inner offset of 4 becomes
    // 8.
    const std::vector<std::uint8_t> cea = CeaBlockOf(payload.data(), static_cast<int>(payload.size()));
    for (const CeaDataBlock& d : DecodeCea(ParseCtaBlock(cea.data())).dataBlocks)
      out.push_back({db.offset + 3 + d.offset - 4, d.tag, d.extTag, d.oui, DataBlockName(d)});
  }
  return out;
}

void CheckDisplayId(const DisplayIdBlock& model, int block, std::vector<CheckFinding>& findings) {
  const DisplayIdInfo info = DecodeDisplayId(model);
  const int sectionEnd = 5 + info.sectionLength;  // the section checksum's place
  // The length byte at offset 2 is what gets marked. Nothing more is judged after this, since both
  // tests below rely on `sectionEnd` lying within the block.
  if (DisplayIdSectionChecksumAt(info) < 0) {
    findings.push_back(
        Fault(block, Severity::NotConformant,
              "DisplayID section length " + std::to_string(info.sectionLength) + " runs past the block",
              "displayid-structure", 2, 1));
    return;
  }
  // A section with no data blocks passes too, reported as 0.
  if (info.readable) {
    findings.push_back(
        Passed(block, std::to_string(info.dataBlocks.size()) + " DisplayID data blocks within the section",
               "displayid-structure", 5, info.sectionLength));
  } else {
    // Decoding stops at the block that does not fit.
    const int at =
        info.dataBlocks.empty() ? 5 : info.dataBlocks.back().offset + 3 + info.dataBlocks.back().length;
    // `sectionTail` starts at the block that did not fit, so its third byte is that block's
    // payload length, to which the three header bytes are added. With a section end of 105, a
    // block at 90 and a payload of 20, the text says 23 against 15 remaining.
    findings.push_back(Fault(block, Severity::NotConformant,
                             "the length of the DisplayID data block at " + std::to_string(at) + " (" +
                                 std::to_string(3 + model.sectionTail[2]) + ") exceeds the " +
                                 std::to_string(sectionEnd - at) + " bytes remaining",
                             "displayid-structure", at, sectionEnd - at));
  }
  // Reached after a data block that does not fit as well: the checksum's place depends on the
  // section length alone, so one section can bring both faults.
  const std::uint8_t right = DisplayIdSectionChecksumDue(info);
  char text[80];
  if (DisplayIdSectionChecksumOk(info)) {
    std::snprintf(text, sizeof text, "DisplayID section checksum 0x%02x right", model.sectionChecksum);
    findings.push_back(Passed(block, text, "displayid-checksum", sectionEnd, 1));
  } else {
    std::snprintf(text, sizeof text, "DisplayID section checksum 0x%02x wrong, should be 0x%02x",
                  model.sectionChecksum, right);
    findings.push_back(Fault(block, Severity::NotConformant, text, "displayid-checksum", sectionEnd, 1));
  }
}

}  // namespace edid
