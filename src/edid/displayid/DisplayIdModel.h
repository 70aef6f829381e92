// The model of a DisplayID extension block (tag 0x70): the section header,
// each data block by its tag, and what the section's layout leaves over.
// Included by model/Model.h, whose structures these build on.
//
// A data block of a kind with fields is typed when its payload holds them
// (bytes past them kept as `rest`); one too short for its kind, or of a kind
// without fields, is carried as its payload.
#pragma once

#include "model/Model.h"

namespace edid {

// One entry of a timing data block, every bit of it. Which members an entry
// uses follows its block's type: I, II and VII give a detailed timing (the
// counts stored less one, as the bytes hold them), III a CVT code, IV and
// VIII a DMT ID, VIC or HDMI VIC, V, IX and X a formula and its size.
struct DisplayIdTimingCode {
  int clock = 0;  // less one; 10 kHz steps (I, II) or 1 kHz (VII)
  int preferred = 0, stereo = 0, interlaced = 0, aspect = 0, reserved = 0, reserved2 = 0;
  int hActive = 0, hBlank = 0, hFront = 0, hSync = 0, hSyncPositive = 0;
  int vActive = 0, vBlank = 0, vFront = 0, vSync = 0, vSyncPositive = 0;
  int formula = 0, rate1001 = 0, refresh = 0, refreshHigh = 0;  // III, V, IX and X
  int code = 0;                                                 // IV and VIII
  Bytes extra;                                                  // an entry's bytes past those its type names
};

struct DisplayIdTimingData {
  std::vector<DisplayIdTimingCode> entries;
  Bytes rest;  // a partial entry at the end
};

// Product identification (0x00 in 1.x, 0x20 in 2.x).
struct DisplayIdProductData {
  int vendor = 0;  // three letters (1.x) or an OUI (2.x), first byte lowest
  int productCode = 0;
  std::uint32_t serialNumber = 0;
  int week = 0, year = 0, nameLength = 0;
  Bytes rest;  // the product name and what follows
};

// Supported timing modes (1.x): a bitmap of DMT IDs (0x07, 10 bytes) or of
// VICs (0x08, 8 bytes), bit 0 of the first byte for code 1; the codes whose
// bits are set, lowest first.
struct DisplayIdCodeMapData {
  std::vector<int> codes;
  Bytes rest;
};

// Product serial number (0x0A) and general-purpose ASCII string (0x0B): the
// payload's bytes as they stand, whatever they are.
struct DisplayIdStringData {
  std::string text;
};

// Display device data (1.x, 0x0C): the technology and operating mode
// codes, the native format (counts less one), aspect as (aspect + 100) /
// 100, orientation, sub-pixel layout, pitch in 0.01 mm, colour depth and
// response time.
struct DisplayIdDeviceData {
  int technology = 0, operatingMode = 0, modeReserved = 0;
  int hPixels = 0, vPixels = 0;
  int aspect = 0, orientation = 0, rotation = 0, zeroPixel = 0, scanDirection = 0;
  int subpixel = 0, hPitch = 0, vPitch = 0;
  int depthReserved = 0, colorDepth = 0;
  int whiteToBlack = 0, responseMs = 0;
  Bytes rest;
};

// Display parameters (1.x, 0x01).
struct DisplayIdParametersData {
  int hSize = 0, vSize = 0;  // 0.1 mm
  int hPixels = 0, vPixels = 0;
  int features = 0, gamma = 0, aspect = 0, bpcNative = 0, bpcOverall = 0;
  Bytes rest;
};

// Display parameters (2.x, 0x21): sizes in 0.1 mm, the native
// chromaticity as 12-bit coordinates over 4096, the luminances as the
// half-precision numbers stored.
struct DisplayIdParameters2Data {
  int hSize = 0, vSize = 0, hPixels = 0, vPixels = 0, features = 0;
  std::array<int, 8> chromaticity{};  // primaries 1 to 3 and the white point, x then y
  int maxLuminanceFull = 0, maxLuminance10 = 0, minLuminance = 0;
  int depthAndTechnology = 0, gamma = 0;
  Bytes rest;
};

// Colour characteristics (1.x, 0x02): how many primaries and white points,
// then each as a 12-bit x and y over 4096, as many as the counts name and
// the payload holds.
struct DisplayIdColorData {
  int primaries = 0, cie1976 = 0, whitePoints = 0, temporal = 0;
  struct Point {
    int x = 0, y = 0;
  };
  std::vector<Point> points;  // the primaries, then the white points
  Bytes rest;
};

// Video timing range (1.x, 0x09).
struct DisplayIdRangeData {
  int minClock = 0, maxClock = 0;  // 10 kHz steps, less one
  int minHKHz = 0, maxHKHz = 0, minHBlank = 0, minVHz = 0, maxVHz = 0, minVBlank = 0;
  int interlaced = 0, cvt = 0, cvtRb = 0, discreteFrequency = 0, supportReserved = 0;
  Bytes rest;
};

// Dynamic video timing range limits (2.x, 0x25).
struct DisplayIdDynamicRangeData {
  int minClock = 0, maxClock = 0;  // kHz, less one
  int minVHz = 0, maxVHz = 0, maxVHzHigh = 0, reserved = 0, seamless = 0;
  Bytes rest;
};

// Tiled display topology (0x12 in 1.x, 0x28 in 2.x).
struct DisplayIdTiledData {
  int singleEnclosure = 0, behaviour = 0;
  int hTiles = 0, vTiles = 0;  // less one
  int hLocation = 0, vLocation = 0;
  int tileWidth = 0, tileHeight = 0;  // less one
  int pixelMultiplier = 0, bezelTop = 0, bezelBottom = 0, bezelRight = 0, bezelLeft = 0;
  int vendor = 0, productCode = 0;
  std::uint32_t serialNumber = 0;
  Bytes rest;
};

// Display interface features (2.x, 0x26): the bit depths, rates and
// colour space and EOTF combinations, then as many additional combinations
// as byte 8 counts.
struct DisplayIdFeaturesData {
  int rgb = 0, ycbcr444 = 0, ycbcr422 = 0, ycbcr420 = 0, ycbcr420MinRate = 0;
  int audio = 0, colorSpaces = 0, reserved7 = 0, additionalCount = 0, reserved8 = 0;
  struct Combination {
    int colorSpace = 0, eotf = 0;
  };
  std::vector<Combination> additional;
  Bytes rest;
};

// Adaptive sync (2.x, 0x2B): its descriptors, 6 bytes each and more as the
// revision byte says.
struct DisplayIdAdaptiveSyncData {
  struct Range {
    int nativeRange = 0, reserved0 = 0, vTotal = 0, seamless = 0, reserved1 = 0;
    int maxIncrease = 0, minRefresh = 0, maxRefresh = 0, reserved4 = 0,
        maxDecrease = 0;  // max refresh less one
    Bytes extra;
  };
  std::vector<Range> ranges;
  Bytes rest;
};

// Vendor-specific (0x7F in 1.x, 0x7E in 2.x): the OUI, then the vendor's
// bytes.
struct DisplayIdVendorData {
  int oui = 0;  // first byte highest
  Bytes rest;
};

// ContainerID (2.x, 0x29): a 16-byte UUID.
struct DisplayIdContainerData {
  Bytes id;
  Bytes rest;
};

// CTA-861 data blocks carried in DisplayID (0x81), laid out as in a CTA-861
// block's collection; bytes that do not make a whole data block are kept.
struct DisplayIdCtaData {
  std::vector<CtaDataBlock> dataBlocks;
  Bytes rest;
};

struct DisplayIdDataBlockValue {
  int tag = 0;
  int revision = 0;
  std::variant<Bytes, DisplayIdTimingData, DisplayIdProductData, DisplayIdParametersData,
               DisplayIdParameters2Data, DisplayIdColorData, DisplayIdRangeData, DisplayIdDynamicRangeData,
               DisplayIdTiledData, DisplayIdFeaturesData, DisplayIdAdaptiveSyncData, DisplayIdVendorData,
               DisplayIdContainerData, DisplayIdCtaData, DisplayIdCodeMapData, DisplayIdStringData,
               DisplayIdDeviceData>
      value;
};

struct DisplayIdBlock {
  int version = 0;        // 0x12 for 1.2, 0x20 for 2.0
  int sectionLength = 0;  // as stored, right or not
  int productType = 0;
  int extensionCount = 0;
  // The data blocks up to the section's end (or the checksum, whichever
  // comes first), as far as each one's length fits.
  std::vector<DisplayIdDataBlockValue> dataBlocks;
  // From where the data blocks stop (zeros after the last one, a block that
  // runs past the end) to the section's end.
  Bytes sectionTail;
  int sectionChecksum = -1;  // -1 when the section reaches the block's checksum
  Bytes padding;             // after the section checksum, to byte 126
  int checksum = 0;
};

// A data block's payload, and its typed value from a payload: the model's
// one codec of data blocks.
Bytes DisplayIdPayload(const DisplayIdDataBlockValue& db);
DisplayIdDataBlockValue DisplayIdDataBlockOf(int tag, int revision, const Bytes& payload);

// The section's bytes from its version byte up to its checksum, summed.
std::uint8_t DisplayIdSectionSum(const DisplayIdBlock& block);

// After an edit: a section whose length byte matched its data blocks, and
// whose checksum was right, stays so (unless the edit set them itself).
void FollowDisplayIdSection(const DisplayIdBlock& before, DisplayIdBlock& after, bool lengthSet,
                            bool checksumSet);

}  // namespace edid
