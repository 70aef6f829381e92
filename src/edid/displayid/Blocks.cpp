#include "displayid/private/Blocks.h"

#include <algorithm>
#include <cstdio>

#include "cta/Cea.h"

namespace edid {

namespace {

constexpr int kTiled1 = 0x12, kTiled2 = 0x28, kProduct1 = 0x00, kProduct2 = 0x20;
constexpr int kTiledSize = 22, kProductSize = 12;
constexpr int kRange1 = 0x09, kRange2 = 0x25, kFeatures = 0x26, kAdaptiveSync = 0x2B, kCta = 0x81,
              kVesaVendor = 0x7E;
constexpr int kRange1Size = 15, kRange2Size = 9, kFeaturesSize = 9;

const DisplayIdDataBlock* FirstOf(const DisplayIdInfo& info, int tag1, int tag2, int minLength) {
  for (const DisplayIdDataBlock& db : info.dataBlocks)
    if ((db.tag == tag1 || db.tag == tag2) && db.length >= minLength) return &db;
  return nullptr;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// 1.x names a vendor by three letters, 2.x by its IEEE OUI.
std::string VendorId(const std::uint8_t* p, bool bOui) {
  if (bOui) {
    char oui[16];
    std::snprintf(oui, sizeof oui, "%02X-%02X-%02X", p[0], p[1], p[2]);
    return oui;
  }
  std::string letters;
  for (int k = 0; k < 3; ++k) letters += p[k] >= 0x20 && p[k] < 0x7F ? static_cast<char>(p[k]) : '?';
  return letters;
}

}  // namespace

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

int DisplayIdSectionChecksumAt(const std::uint8_t* b) {
  const int at = 5 + b[2];
  return at < 127 ? at : -1;
}

bool DisplayIdSectionChecksumOk(const std::uint8_t* b) {
  const int at = DisplayIdSectionChecksumAt(b);
  if (at < 0) return false;
  std::uint8_t sum = 0;
  for (int i = 1; i <= at; ++i) sum = static_cast<std::uint8_t>(sum + b[i]);
  return sum == 0;
}

std::optional<TiledDisplay> DecodeTiledDisplay(const std::uint8_t* b, const DisplayIdInfo& info) {
  const DisplayIdDataBlock* db = FirstOf(info, kTiled1, kTiled2, kTiledSize);
  if (!db) return std::nullopt;
  const std::uint8_t* p = b + db->offset + 3;
  TiledDisplay t;
  t.offset = db->offset;
  t.singleEnclosure = p[0] & 0x80;
  // Counts and places keep their low four bits in bytes 1 and 2 and their
  // high two in byte 3; counts are stored less one.
  t.hTiles = ((p[1] >> 4) | ((p[3] >> 2) & 0x30)) + 1;
  t.vTiles = ((p[1] & 0x0F) | (p[3] & 0x30)) + 1;
  t.hLocation = (p[2] >> 4) | ((p[3] << 2) & 0x30);
  t.vLocation = (p[2] & 0x0F) | ((p[3] << 4) & 0x30);
  t.tileWidth = (p[4] | (p[5] << 8)) + 1;
  t.tileHeight = (p[6] | (p[7] << 8)) + 1;
  t.vendor = VendorId(p + 13, db->tag == kTiled2);
  t.productCode = p[16] | (p[17] << 8);
  t.serialNumber = Le32(p + 18);
  return t;
}

std::optional<DisplayIdProduct> DecodeDisplayIdProduct(const std::uint8_t* b, const DisplayIdInfo& info) {
  const DisplayIdDataBlock* db = FirstOf(info, kProduct1, kProduct2, kProductSize);
  if (!db) return std::nullopt;
  const std::uint8_t* p = b + db->offset + 3;
  DisplayIdProduct d;
  d.offset = db->offset;
  d.oui = VendorId(p, db->tag == kProduct2);
  d.productCode = p[3] | (p[4] << 8);
  d.serialNumber = Le32(p + 5);
  d.week = p[9];
  d.year = 2000 + p[10];
  const int length = std::min<int>(p[11], db->length - kProductSize);
  for (int k = 0; k < length; ++k) d.name += static_cast<char>(p[12 + k]);
  return d;
}

std::optional<DisplayIdRangeLimits> DecodeDisplayIdRangeLimits(const std::uint8_t* b,
                                                               const DisplayIdInfo& info) {
  const DisplayIdDataBlock* db = nullptr;
  for (const DisplayIdDataBlock& d : info.dataBlocks)
    if ((d.tag == kRange1 && d.length >= kRange1Size) || (d.tag == kRange2 && d.length >= kRange2Size)) {
      db = &d;
      break;
    }
  if (!db) return std::nullopt;
  const std::uint8_t* p = b + db->offset + 3;
  DisplayIdRangeLimits r;
  r.offset = db->offset;
  // Clocks are stored less one: in 10 kHz units in 1.x, in kHz in 2.x.
  const std::uint32_t minClock = (p[0] | (p[1] << 8) | (p[2] << 16)) + 1u;
  const std::uint32_t maxClock = (p[3] | (p[4] << 8) | (p[5] << 16)) + 1u;
  if (db->tag == kRange2) {
    r.dynamic = true;
    r.minPixelClockKHz = minClock;
    r.maxPixelClockKHz = maxClock;
    r.minVHz = p[6];
    // Revision 1 gives the maximum rate two more bits.
    r.maxVHz = p[7] | (db->revision >= 1 ? (p[8] & 3) << 8 : 0);
    r.seamless = p[8] & 0x80;
    return r;
  }
  r.minPixelClockKHz = minClock * 10;
  r.maxPixelClockKHz = maxClock * 10;
  r.minHKHz = p[6];
  r.maxHKHz = p[7];
  r.minHBlank = p[8] | (p[9] << 8);
  r.minVHz = p[10];
  r.maxVHz = p[11];
  r.minVBlank = p[12] | (p[13] << 8);
  r.interlaced = p[14] & 0x80;
  r.cvt = p[14] & 0x40;
  r.cvtRb = p[14] & 0x20;
  r.discreteFrequency = p[14] & 0x10;
  return r;
}

std::optional<DisplayIdInterfaceFeatures> DecodeDisplayIdInterfaceFeatures(const std::uint8_t* b,
                                                                           const DisplayIdInfo& info) {
  const DisplayIdDataBlock* db = FirstOf(info, kFeatures, kFeatures, kFeaturesSize);
  if (!db) return std::nullopt;
  const std::uint8_t* p = b + db->offset + 3;
  DisplayIdInterfaceFeatures f;
  f.offset = db->offset;
  // RGB and 4:4:4 count from 6 bits per component, 4:2:2 and 4:2:0 from 8.
  const auto depths = [](std::uint8_t bits, int first) {
    std::vector<int> out;
    for (int k = 0; k < 6; ++k)
      if (bits & (1 << k) && first + 2 * k <= 16) out.push_back(first + 2 * k);
    return out;
  };
  f.rgbBpc = depths(p[0], 6);
  f.ycbcr444Bpc = depths(p[1], 6);
  f.ycbcr422Bpc = depths(p[2], 8);
  f.ycbcr420Bpc = depths(p[3], 8);
  f.ycbcr420MinPixelRateMHz = p[4] * 74.25;
  static const char* const kRates[] = {"48", "44.1", "32"};  // bits 5 to 7
  for (int bit = 7; bit >= 5; --bit)
    if (p[5] & (1 << bit)) f.audioKHz.push_back(kRates[bit - 5]);
  static const char* const kStandard[] = {"sRGB",   "BT.601",  "BT.709/BT.1886",       "Adobe RGB",
                                          "DCI-P3", "BT.2020", "BT.2020/SMPTE ST 2084"};
  for (int bit = 0; bit < 7; ++bit)
    if (p[6] & (1 << bit)) f.colorSpaceEotfs.push_back(kStandard[bit]);
  static const char* const kSpaces[] = {"Undefined", "sRGB",   "BT.601",  "BT.709",
                                        "Adobe RGB", "DCI-P3", "BT.2020", "Custom"};
  static const char* const kEotfs[] = {"Undefined",     "sRGB",       "BT.601",  "BT.1886",
                                       "Adobe RGB",     "DCI-P3",     "BT.2020", "Gamma function",
                                       "SMPTE ST 2084", "Hybrid Log", "Custom"};
  // At most seven more, each a colour space over an EOTF, within the block.
  const int more = std::min({p[8] & 0x07, db->length - kFeaturesSize});
  for (int k = 0; k < more; ++k) {
    const int space = p[9 + k] >> 4, eotf = p[9 + k] & 0x0F;
    f.colorSpaceEotfs.push_back(std::string(space < 8 ? kSpaces[space] : "Out of range") + "/" +
                                (eotf < 11 ? kEotfs[eotf] : "Out of range"));
  }
  return f;
}

std::vector<AdaptiveSyncRange> DecodeAdaptiveSync(const std::uint8_t* b, const DisplayIdInfo& info) {
  std::vector<AdaptiveSyncRange> out;
  for (const DisplayIdDataBlock& db : info.dataBlocks) {
    if (db.tag != kAdaptiveSync) continue;
    // Revision bits 6 to 4 give each descriptor's bytes past six.
    const int size = 6 + ((db.revision >> 4) & 7);
    for (int at = db.offset + 3; at + size <= db.offset + 3 + db.length; at += size) {
      const std::uint8_t* p = b + at;
      static const char* const kVTotal[] = {
          "Fixed Average V-Total", "Fixed Average V-Total and Adaptive V-Total", "Reserved 2", "Reserved 3"};
      AdaptiveSyncRange r;
      r.offset = at;
      r.nativeRange = p[0] & 0x01;
      r.vTotal = kVTotal[(p[0] >> 2) & 3];
      r.seamlessTransition = p[0] & 0x10;
      r.maxDurationIncreaseMs = p[1] / 4.0;
      r.minRefreshHz = p[2];
      r.maxRefreshHz = (p[3] | ((p[4] & 3) << 8)) + 1;
      r.maxDurationDecreaseMs = p[5] / 4.0;
      out.push_back(r);
    }
  }
  return out;
}

std::optional<VesaVendorBlock> DecodeVesaVendorBlock(const std::uint8_t* b, const DisplayIdInfo& info) {
  for (const DisplayIdDataBlock& db : info.dataBlocks) {
    const std::uint8_t* p = b + db.offset + 3;
    // Other lengths are a later or broken layout: shown as bytes instead.
    if (db.tag != kVesaVendor || db.length < 5 || db.length > 7 || p[0] != 0x3A || p[1] != 0x02 ||
        p[2] != 0x92)
      continue;
    static const char* const kMultiSst[] = {"Not Supported", "Two Streams (number of links shall be 2 or 4)",
                                            "Four Streams (number of links shall be 4)", "Reserved"};
    VesaVendorBlock v;
    v.offset = db.offset;
    const int type = p[3] & 7;
    v.dataStructureType = type == 0 ? "eDP" : type == 1 ? "DP" : "Reserved (" + std::to_string(type) + ")";
    v.colorspaceEotf = p[3] & 0x80 ? "Native as specified in the Display Parameters DB" : "sRGB";
    v.pixelOverlap = p[4] & 0x0F;
    v.multiSst = kMultiSst[(p[4] >> 5) & 3];
    // Whole bits per pixel, then sixteenths.
    if (db.length == 7) v.dscPassThroughBpp = (p[5] & 0x3F) + (p[6] & 0x0F) / 16.0;
    return v;
  }
  return std::nullopt;
}

std::vector<CarriedCeaBlock> CarriedCeaBlocks(const std::uint8_t* b, const DisplayIdDataBlock& db) {
  std::vector<CarriedCeaBlock> out;
  if (db.tag != kCta) return out;
  const std::vector<std::uint8_t> cea = CeaBlockOf(b + db.offset + 3, db.length);
  for (const CeaDataBlock& d : DecodeCea(cea.data()).dataBlocks)
    out.push_back({db.offset + 3 + d.offset - 4, d.tag, d.extTag, d.oui, DataBlockName(d)});
  return out;
}

void CheckDisplayId(const std::uint8_t* b, int block, std::vector<CheckFinding>& findings) {
  const DisplayIdInfo info = DecodeDisplayId(b);
  const int sectionEnd = 5 + info.sectionLength;  // the section checksum's place
  if (DisplayIdSectionChecksumAt(b) < 0) {
    findings.push_back(
        Fault(block, Severity::NotConformant,
              "DisplayID section length " + std::to_string(info.sectionLength) + " runs past the block",
              "displayid-structure", 2, 1));
    return;
  }
  if (info.readable) {
    findings.push_back(
        Passed(block, std::to_string(info.dataBlocks.size()) + " DisplayID data blocks within the section",
               "displayid-structure", 5, info.sectionLength));
  } else {
    // Decoding stops at the block that does not fit.
    const int at =
        info.dataBlocks.empty() ? 5 : info.dataBlocks.back().offset + 3 + info.dataBlocks.back().length;
    findings.push_back(Fault(block, Severity::NotConformant,
                             "the length of the DisplayID data block at " + std::to_string(at) + " (" +
                                 std::to_string(3 + b[at + 2]) + ") exceeds the " +
                                 std::to_string(sectionEnd - at) + " bytes remaining",
                             "displayid-structure", at, sectionEnd - at));
  }
  std::uint8_t sum = 0;
  for (int i = 1; i < sectionEnd; ++i) sum = static_cast<std::uint8_t>(sum + b[i]);
  const std::uint8_t right = static_cast<std::uint8_t>(-sum);
  char text[80];
  if (DisplayIdSectionChecksumOk(b)) {
    std::snprintf(text, sizeof text, "DisplayID section checksum 0x%02x right", b[sectionEnd]);
    findings.push_back(Passed(block, text, "displayid-checksum", sectionEnd, 1));
  } else {
    std::snprintf(text, sizeof text, "DisplayID section checksum 0x%02x wrong, should be 0x%02x",
                  b[sectionEnd], right);
    findings.push_back(Fault(block, Severity::NotConformant, text, "displayid-checksum", sectionEnd, 1));
  }
}

}  // namespace edid
