// The parts of a DisplayID section beyond its timings: the names of its
// product types and data blocks (edid-decode's, so reports compare), the
// section checksum, the tiled display topology, the product identification,
// the range limits, the interface features, adaptive sync and the CTA-861
// data blocks a section carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "displayid/private/DisplayId.h"
#include "model/Frame.h"

namespace edid {

// 1.x names a product type, 2.x a primary use case.
std::string DisplayIdProductTypeName(int version, int productType);
// "Tiled Display Topology Data Block", ...; "Unknown DisplayID Data Block"
// for a tag neither version defines.
std::string DisplayIdBlockName(int tag);

// The section's bytes from its version byte through its own checksum sum
// to zero; false too when the section does not fit the block.
bool DisplayIdSectionChecksumOk(const DisplayIdInfo& info);
int DisplayIdSectionChecksumAt(const DisplayIdInfo& info);  // -1 when past the block
// The checksum the section's bytes call for.
std::uint8_t DisplayIdSectionChecksumDue(const DisplayIdInfo& info);

struct TiledDisplay {
  int offset = 0;
  bool singleEnclosure = false;
  int hTiles = 0, vTiles = 0;        // how many
  int hLocation = 0, vLocation = 0;  // of this tile, from 0
  int tileWidth = 0, tileHeight = 0;
  std::string vendor;  // three letters (1.x) or "00-10-FA" (2.x)
  int productCode = 0;
  std::uint32_t serialNumber = 0;
};

// The first tiled display topology block (0x12 in 1.x, 0x28 in 2.x), when
// it holds its 22 bytes.
std::optional<TiledDisplay> DecodeTiledDisplay(const DisplayIdInfo& info);

struct DisplayIdProduct {
  int offset = 0;
  std::string oui;  // "00-10-FA" (2.x) or a three-letter vendor ID (1.x)
  int productCode = 0;
  std::uint32_t serialNumber = 0;
  int week = 0, year = 0;  // year 2000 + byte
  std::string name;
};
std::optional<DisplayIdProduct> DecodeDisplayIdProduct(const DisplayIdInfo& info);

// The video timing range (1.x, tag 0x09) or dynamic video timing range
// limits (2.x, tag 0x25): the first that holds its bytes.
struct DisplayIdRangeLimits {
  int offset = 0;
  bool dynamic = false;  // the 2.x block
  std::uint32_t minPixelClockKHz = 0, maxPixelClockKHz = 0;
  int minVHz = 0, maxVHz = 0;
  // 1.x only; -1 in a 2.x block.
  int minHKHz = -1, maxHKHz = -1, minHBlank = -1, minVBlank = -1;
  bool interlaced = false, cvt = false, cvtRb = false, discreteFrequency = false;
  bool seamless = false;  // 2.x only
};
std::optional<DisplayIdRangeLimits> DecodeDisplayIdRangeLimits(const DisplayIdInfo& info);

// The display interface features block (2.x, tag 0x26), as edid-decode
// words its lists.
struct DisplayIdInterfaceFeatures {
  int offset = 0;
  std::vector<int> rgbBpc, ycbcr444Bpc, ycbcr422Bpc, ycbcr420Bpc;
  double ycbcr420MinPixelRateMHz = 0;  // 0: not given
  std::vector<std::string> audioKHz;   // "32", "44.1", "48"
  // The standard combinations ("sRGB", "BT.2020/SMPTE ST 2084") and then
  // the additional ones, colour space and EOTF ("DCI-P3/sRGB").
  std::vector<std::string> colorSpaceEotfs;
};
std::optional<DisplayIdInterfaceFeatures> DecodeDisplayIdInterfaceFeatures(const DisplayIdInfo& info);

// The descriptors of the adaptive sync blocks (2.x, tag 0x2B).
struct AdaptiveSyncRange {
  int offset = 0;
  bool nativeRange = false;
  std::string vTotal;  // "Fixed Average V-Total", ...
  bool seamlessTransition = false;
  double maxDurationIncreaseMs = 0, maxDurationDecreaseMs = 0;
  int minRefreshHz = 0, maxRefreshHz = 0;
};
std::vector<AdaptiveSyncRange> DecodeAdaptiveSync(const DisplayIdInfo& info);

// The VESA vendor-specific block (tag 0x7E, OUI 3A-02-92) of an eDP or DP
// panel: the first one that holds its 5 to 7 payload bytes.
struct VesaVendorBlock {
  int offset = 0;
  std::string dataStructureType;            // "eDP", "DP", "Reserved (n)"
  std::string colorspaceEotf;               // "sRGB" or "Native as specified in the Display Parameters DB"
  int pixelOverlap = 0;                     // pixels shared with an adjacent panel
  std::string multiSst;                     // "Not Supported", "Two Streams (...)", ...
  std::optional<double> dscPassThroughBpp;  // the 7-byte form only
};
std::optional<VesaVendorBlock> DecodeVesaVendorBlock(const DisplayIdInfo& info);

// The CTA-861 data blocks a CTA-861 DisplayID data block (tag 0x81)
// carries, as a CEA-861 block would list them: offsets within the block.
struct CarriedCeaBlock {
  int offset = 0;
  int tag = 0, extTag = -1, oui = -1;
  std::string name;  // the CEA-861 table's name, "Ext:HDR Static Metadata", ...
};
std::vector<CarriedCeaBlock> CarriedCeaBlocks(const DisplayIdInfo& info, const DisplayIdDataBlock& dataBlock);

// The section's layout (`displayid-structure`: the section and each data
// block within the block and the section) and its own checksum
// (`displayid-checksum`), as edid-decode judges them.
void CheckDisplayId(const DisplayIdBlock& block, int index, std::vector<CheckFinding>& findings);

}  // namespace edid
