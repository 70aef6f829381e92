// Where each field of a DisplayID data block sits in its payload and how
// JSON names it: one list per kind, walked by the parser, the encoder and
// the JSON writer and reader (model/private/ModelFields.h has the visitors).
#pragma once

#include "model/private/ModelFields.h"

namespace edid {

// Timing entries by their block's type (1 to 10) and size in bytes.
template <class V>
void TimingCodeFields(V& v, DisplayIdTimingCode& e, int type, int size) {
  // In each triple the first number is the byte, the second its lowest bit taken and the third how
  // many bits; the parts run from least to most significant. So {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}}
  // over bytes 0x33 0x22 0x11 is 0x112233.
  switch (type) {
    case 1:
    case 7:
      v.Num(type == 7 ? "pixelClockKHz" : "pixelClock10KHz", e.clock, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}},
            F::Plus1);
      v.Num("preferred", e.preferred, {{3, 7, 1}}, F::Flag);
      v.Num("stereo", e.stereo, {{3, 5, 2}});
      v.Num("interlaced", e.interlaced, {{3, 4, 1}}, F::Flag);
      v.Num("aspect", e.aspect, {{3, 0, 4}});
      // F::Plus1 marks a count stored less one: 1920 pixels are bytes 0x7F 0x07, and the member
      // holds 1919.
      v.Num("hActive", e.hActive, {{4, 0, 8}, {5, 0, 8}}, F::Plus1);
      v.Num("hBlank", e.hBlank, {{6, 0, 8}, {7, 0, 8}}, F::Plus1);
      // Only 15 bits, because the top bit of byte 9 is the sync polarity read next; vFront and
      // byte 17 pair up the same way.
      v.Num("hFront", e.hFront, {{8, 0, 8}, {9, 0, 7}}, F::Plus1);
      v.Num("hSyncPositive", e.hSyncPositive, {{9, 7, 1}}, F::Flag);
      v.Num("hSync", e.hSync, {{10, 0, 8}, {11, 0, 8}}, F::Plus1);
      v.Num("vActive", e.vActive, {{12, 0, 8}, {13, 0, 8}}, F::Plus1);
      v.Num("vBlank", e.vBlank, {{14, 0, 8}, {15, 0, 8}}, F::Plus1);
      v.Num("vFront", e.vFront, {{16, 0, 8}, {17, 0, 7}}, F::Plus1);
      v.Num("vSyncPositive", e.vSyncPositive, {{17, 7, 1}}, F::Flag);
      v.Num("vSync", e.vSync, {{18, 0, 8}, {19, 0, 8}}, F::Plus1);
      break;
    case 2:
      // The horizontal counts in units of 8 pixels.
      v.Num("pixelClock10KHz", e.clock, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}}, F::Plus1);
      v.Num("preferred", e.preferred, {{3, 7, 1}}, F::Flag);
      v.Num("stereo", e.stereo, {{3, 5, 2}});
      v.Num("interlaced", e.interlaced, {{3, 4, 1}}, F::Flag);
      v.Num("hSyncPositive", e.hSyncPositive, {{3, 3, 1}}, F::Flag);
      v.Num("vSyncPositive", e.vSyncPositive, {{3, 2, 1}}, F::Flag);
      v.Num("reserved", e.reserved, {{3, 0, 2}});
      // Nine bits: byte 4 and the lowest bit of byte 5, whose other seven bits are the blanking.
      // 1920 pixels are 240 units, stored as 239, and the most it can hold is 512 units or 4096
      // pixels.
      v.Num("hActive8", e.hActive, {{4, 0, 8}, {5, 0, 1}}, F::Plus1);
      v.Num("hBlank8", e.hBlank, {{5, 1, 7}}, F::Plus1);
      // Front porch and sync width share byte 6, a nibble each, so either runs from 1 to 16 units,
      // 8 to 128 pixels.
      v.Num("hFront8", e.hFront, {{6, 4, 4}}, F::Plus1);
      v.Num("hSync8", e.hSync, {{6, 0, 4}}, F::Plus1);
      v.Num("vActive", e.vActive, {{7, 0, 8}, {8, 0, 4}}, F::Plus1);
      v.Num("reserved2", e.reserved2, {{8, 4, 4}});
      v.Num("vBlank", e.vBlank, {{9, 0, 8}}, F::Plus1);
      // The vertical counts are plain lines, not units of 8, so this nibble covers 1 to 16 lines.
      v.Num("vFront", e.vFront, {{10, 4, 4}}, F::Plus1);
      v.Num("vSync", e.vSync, {{10, 0, 4}}, F::Plus1);
      break;
    case 3:
      v.Num("preferred", e.preferred, {{0, 7, 1}}, F::Flag);
      v.Num("formula", e.formula, {{0, 4, 3}});
      v.Num("aspect", e.aspect, {{0, 0, 4}});
      // One byte of 8-pixel units reaches 256 units, or 2048 pixels. The entry stores no height.
      v.Num("hActive8", e.hActive, {{1, 0, 8}}, F::Plus1);
      v.Num("interlaced", e.interlaced, {{2, 7, 1}}, F::Flag);
      // Seven bits give 1 to 128 Hz, since bit 7 of the byte is the interlace flag.
      v.Num("refreshHz", e.refresh, {{2, 0, 7}}, F::Plus1);
      break;
    case 5:
      v.Num("preferred", e.preferred, {{0, 7, 1}}, F::Flag);
      v.Num("stereo", e.stereo, {{0, 5, 2}});
      v.Num("rate1001", e.rate1001, {{0, 4, 1}}, F::Flag);
      v.Num("reserved", e.reserved, {{0, 2, 2}});
      v.Num("formula", e.formula, {{0, 0, 2}});
      // Reserved bits get members of their own so that an entry written back keeps them.
      v.Num("reserved2", e.reserved2, {{1, 0, 8}});
      v.Num("hActive", e.hActive, {{2, 0, 8}, {3, 0, 8}}, F::Plus1);
      v.Num("vActive", e.vActive, {{4, 0, 8}, {5, 0, 8}}, F::Plus1);
      v.Num("refreshHz", e.refresh, {{6, 0, 8}}, F::Plus1);
      break;
    case 4:
    case 8:
      // The entry's size decides the code's width: two bytes, low byte first, or a single byte.
      // Codes are identifiers, not counts, so no F::Plus1 applies.
      if (size == 2)
        v.Num("code", e.code, {{0, 0, 8}, {1, 0, 8}});
      else
        v.Num("code", e.code, {{0, 0, 8}});
      break;
    case 9:
    case 10:
      v.Num("formula", e.formula, {{0, 0, 3}});
      v.Num("reserved", e.reserved, {{0, 3, 1}});
      v.Num("rate1001", e.rate1001, {{0, 4, 1}}, F::Flag);
      v.Num("stereo", e.stereo, {{0, 5, 2}});
      v.Num("reserved2", e.reserved2, {{0, 7, 1}});
      // The size starts at byte 1 here and at byte 2 in type V, so the two layouts can't share a
      // case.
      v.Num("hActive", e.hActive, {{1, 0, 8}, {2, 0, 8}}, F::Plus1);
      v.Num("vActive", e.vActive, {{3, 0, 8}, {4, 0, 8}}, F::Plus1);
      // Type X's longer entries carry the rate's two high bits.
      if (type == 10 && size >= 7) {
        // Ten bits give rates up to 1024 Hz. 360 Hz is stored as 359, or 0x167: byte 5 is 0x67 and
        // the low two bits of byte 6 are 1.
        v.Num("refreshHz", e.refresh, {{5, 0, 8}, {6, 0, 2}}, F::Plus1);
        // This member takes the six bits above the rate, not a part of the rate itself.
        v.Num("refreshReserved", e.refreshHigh, {{6, 2, 6}});
      } else {
        // Type IX, and type X entries shorter than 7 bytes, have no byte 6 to read, so the rate
        // stops at 256 Hz.
        v.Num("refreshHz", e.refresh, {{5, 0, 8}}, F::Plus1);
      }
      break;
    default:
      break;
  }
}

// Bytes of an entry its type's fields name.
inline int TimingCodeFieldBytes(int type, int size) {
  // Each count is the highest byte index the type's fields use, plus one, and has to change
  // together with the switch in TimingCodeFields. An entry's bytes past it belong in `extra`.
  switch (type) {
    case 1:
    case 7:
      return 20;
    case 2:
      return 11;
    case 3:
      return 3;
    case 5:
      return 7;
    case 9:
      return 6;
    case 10:
      // The same threshold of 7 as in TimingCodeFields; if the two differed, byte 6 would be both
      // a field and an extra byte, or neither.
      return size >= 7 ? 7 : 6;
    default:
      // For types IV and VIII the code fills the whole entry, one byte or two, which leaves
      // nothing extra.
      return size;
  }
}

// Bytes of a supported timing modes bitmap: DMT IDs 1 to 80, VICs 1 to 64.
inline int CodeMapBytes(int tag) { return tag == 0x07 ? 10 : 8; }

// The fixed part of each kind with one, and its size in bytes.
template <class V>
void DataFields(V& v, DisplayIdProductData& d) {
  v.Num("vendor", d.vendor, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}});
  v.Num("productCode", d.productCode, {{3, 0, 8}, {4, 0, 8}});
  v.Num("serialNumber", d.serialNumber, {{5, 0, 8}, {6, 0, 8}, {7, 0, 8}, {8, 0, 8}});
  v.Num("week", d.week, {{9, 0, 8}});
  v.Num("year", d.year, {{10, 0, 8}});
  // Only the length is a fixed field; the name's own bytes start at byte 12 and stay in `rest`.
  v.Num("nameLength", d.nameLength, {{11, 0, 8}});
}
// The pointer only selects the overload by type and is never read, so a null one will do. The size
// must stay the last field's byte index plus one, here 11 + 1.
inline constexpr int FixedSize(const DisplayIdProductData*) { return 12; }

template <class V>
void DataFields(V& v, DisplayIdParametersData& d) {
  v.Num("hSize", d.hSize, {{0, 0, 8}, {1, 0, 8}});
  v.Num("vSize", d.vSize, {{2, 0, 8}, {3, 0, 8}});
  // These pixel counts are taken as stored, while DisplayIdDeviceData stores its own less one.
  v.Num("hPixels", d.hPixels, {{4, 0, 8}, {5, 0, 8}});
  v.Num("vPixels", d.vPixels, {{6, 0, 8}, {7, 0, 8}});
  v.Num("features", d.features, {{8, 0, 8}});
  v.Num("gamma", d.gamma, {{9, 0, 8}}, F::Gamma);
  v.Num("aspect", d.aspect, {{10, 0, 8}});
  // Two nibbles, each a depth less one: 0x77 means 8 bits per colour for both.
  v.Num("bpcNative", d.bpcNative, {{11, 4, 4}}, F::Plus1);
  v.Num("bpcOverall", d.bpcOverall, {{11, 0, 4}}, F::Plus1);
}
inline constexpr int FixedSize(const DisplayIdParametersData*) { return 12; }

template <class V>
void DataFields(V& v, DisplayIdParameters2Data& d) {
  v.Num("hSize", d.hSize, {{0, 0, 8}, {1, 0, 8}});
  v.Num("vSize", d.vSize, {{2, 0, 8}, {3, 0, 8}});
  v.Num("hPixels", d.hPixels, {{4, 0, 8}, {5, 0, 8}});
  v.Num("vPixels", d.vPixels, {{6, 0, 8}, {7, 0, 8}});
  v.Num("features", d.features, {{8, 0, 8}});
  // Three bytes a point: x's low byte, x's high nibble under y's low one,
  // y's high byte.
  static const char* const kPoints[8] = {"primary1.x", "primary1.y", "primary2.x", "primary2.y",
                                         "primary3.x", "primary3.y", "white.x",    "white.y"};
  // `i` steps over x and y pairs, so the points start at bytes 9, 12, 15 and 18. The white point
  // ends at byte 20, just before the luminances at 21.
  for (int i = 0; i < 8; i += 2) {
    const int at = 9 + 3 * (i / 2);
    // Bytes 0x34 0x12 0x56 give x = 0x234 and y = 0x561.
    v.Num(kPoints[i], d.chromaticity[i], {{at, 0, 8}, {at + 1, 0, 4}});
    v.Num(kPoints[i + 1], d.chromaticity[i + 1], {{at + 1, 4, 4}, {at + 2, 0, 8}});
  }
  // The half-precision bits pass through as a plain 16-bit integer, with no conversion: 1.0
  // appears as 0x3C00, or 15360.
  v.Num("maxLuminanceFull", d.maxLuminanceFull, {{21, 0, 8}, {22, 0, 8}});
  v.Num("maxLuminance10", d.maxLuminance10, {{23, 0, 8}, {24, 0, 8}});
  v.Num("minLuminance", d.minLuminance, {{25, 0, 8}, {26, 0, 8}});
  v.Num("depthAndTechnology", d.depthAndTechnology, {{27, 0, 8}});
  v.Num("gamma", d.gamma, {{28, 0, 8}}, F::Gamma);
}
inline constexpr int FixedSize(const DisplayIdParameters2Data*) { return 29; }

template <class V>
void DataFields(V& v, DisplayIdColorData& d) {
  // The two counts in this byte say how many points follow. With 0x13, three primaries and one
  // white point, the points take 4 * 3 = 12 bytes after it.
  v.Num("primaries", d.primaries, {{0, 0, 3}});
  v.Num("cie1976", d.cie1976, {{0, 3, 1}}, F::Flag);
  v.Num("whitePoints", d.whitePoints, {{0, 4, 3}});
  v.Num("temporal", d.temporal, {{0, 7, 1}}, F::Flag);
}
inline constexpr int FixedSize(const DisplayIdColorData*) { return 1; }

// A colour point's three bytes.
template <class V>
void PointFields(V& v, DisplayIdColorData::Point& p) {
  // Byte numbers are relative to the point, not the payload, so the caller passes over the header
  // byte and earlier points.
  v.Num("x", p.x, {{0, 0, 8}, {1, 0, 4}});
  v.Num("y", p.y, {{1, 4, 4}, {2, 0, 8}});
}

template <class V>
void DataFields(V& v, DisplayIdDeviceData& d) {
  v.Num("technology", d.technology, {{0, 0, 8}});
  v.Num("operatingMode", d.operatingMode, {{1, 4, 4}});
  v.Num("operatingModeReserved", d.modeReserved, {{1, 0, 4}});
  v.Num("hPixels", d.hPixels, {{2, 0, 8}, {3, 0, 8}}, F::Plus1);
  v.Num("vPixels", d.vPixels, {{4, 0, 8}, {5, 0, 8}}, F::Plus1);
  v.Num("aspect", d.aspect, {{6, 0, 8}});
  // Byte 7 packs four two-bit codes, from the highest bits down.
  v.Num("orientation", d.orientation, {{7, 6, 2}});
  v.Num("rotation", d.rotation, {{7, 4, 2}});
  v.Num("zeroPixel", d.zeroPixel, {{7, 2, 2}});
  v.Num("scanDirection", d.scanDirection, {{7, 0, 2}});
  v.Num("subpixelLayout", d.subpixel, {{8, 0, 8}});
  v.Num("hPitch", d.hPitch, {{9, 0, 8}});
  v.Num("vPitch", d.vPitch, {{10, 0, 8}});
  v.Num("colorDepthReserved", d.depthReserved, {{11, 4, 4}});
  v.Num("colorDepth", d.colorDepth, {{11, 0, 4}});
  v.Num("whiteToBlack", d.whiteToBlack, {{12, 7, 1}}, F::Flag);
  v.Num("responseMs", d.responseMs, {{12, 0, 7}});
}
inline constexpr int FixedSize(const DisplayIdDeviceData*) { return 13; }

template <class V>
void DataFields(V& v, DisplayIdRangeData& d) {
  v.Num("minPixelClock10KHz", d.minClock, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}}, F::Plus1);
  v.Num("maxPixelClock10KHz", d.maxClock, {{3, 0, 8}, {4, 0, 8}, {5, 0, 8}}, F::Plus1);
  v.Num("minHKHz", d.minHKHz, {{6, 0, 8}});
  v.Num("maxHKHz", d.maxHKHz, {{7, 0, 8}});
  v.Num("minHBlank", d.minHBlank, {{8, 0, 8}, {9, 0, 8}});
  v.Num("minVHz", d.minVHz, {{10, 0, 8}});
  v.Num("maxVHz", d.maxVHz, {{11, 0, 8}});
  v.Num("minVBlank", d.minVBlank, {{12, 0, 8}, {13, 0, 8}});
  v.Num("interlaced", d.interlaced, {{14, 7, 1}}, F::Flag);
  v.Num("cvt", d.cvt, {{14, 6, 1}}, F::Flag);
  v.Num("cvtRb", d.cvtRb, {{14, 5, 1}}, F::Flag);
  v.Num("discreteFrequency", d.discreteFrequency, {{14, 4, 1}}, F::Flag);
  v.Num("supportReserved", d.supportReserved, {{14, 0, 4}});
}
inline constexpr int FixedSize(const DisplayIdRangeData*) { return 15; }

template <class V>
void DataFields(V& v, DisplayIdDynamicRangeData& d) {
  // The layout of the 1.x range block's clocks, but in 1 kHz steps rather than 10.
  v.Num("minPixelClockKHz", d.minClock, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}}, F::Plus1);
  v.Num("maxPixelClockKHz", d.maxClock, {{3, 0, 8}, {4, 0, 8}, {5, 0, 8}}, F::Plus1);
  v.Num("minVHz", d.minVHz, {{6, 0, 8}});
  v.Num("maxVHz", d.maxVHz, {{7, 0, 8}});
  // Kept as a separate number rather than joined to maxVHz, so both must be handled when the
  // maximum changes.
  v.Num("maxVHzHigh", d.maxVHzHigh, {{8, 0, 2}});
  v.Num("reserved", d.reserved, {{8, 2, 5}});
  v.Num("seamless", d.seamless, {{8, 7, 1}}, F::Flag);
}
inline constexpr int FixedSize(const DisplayIdDynamicRangeData*) { return 9; }

template <class V>
void DataFields(V& v, DisplayIdTiledData& d) {
  v.Num("singleEnclosure", d.singleEnclosure, {{0, 7, 1}}, F::Flag);
  v.Num("behaviour", d.behaviour, {{0, 0, 7}});
  // The low four bits come from byte 1 and the high two from byte 3, for 1 to 64 tiles. 18 tiles
  // are stored as 17: 1 in the nibble and 1 in the top two bits of byte 3.
  v.Num("hTiles", d.hTiles, {{1, 4, 4}, {3, 6, 2}}, F::Plus1);
  v.Num("vTiles", d.vTiles, {{1, 0, 4}, {3, 4, 2}}, F::Plus1);
  // Locations count from 0 and are stored as they are, so the last of 18 columns is 17.
  v.Num("hLocation", d.hLocation, {{2, 4, 4}, {3, 2, 2}});
  v.Num("vLocation", d.vLocation, {{2, 0, 4}, {3, 0, 2}});
  v.Num("tileWidth", d.tileWidth, {{4, 0, 8}, {5, 0, 8}}, F::Plus1);
  v.Num("tileHeight", d.tileHeight, {{6, 0, 8}, {7, 0, 8}}, F::Plus1);
  v.Num("pixelMultiplier", d.pixelMultiplier, {{8, 0, 8}});
  v.Num("bezelTop", d.bezelTop, {{9, 0, 8}});
  v.Num("bezelBottom", d.bezelBottom, {{10, 0, 8}});
  v.Num("bezelRight", d.bezelRight, {{11, 0, 8}});
  v.Num("bezelLeft", d.bezelLeft, {{12, 0, 8}});
  v.Num("vendor", d.vendor, {{13, 0, 8}, {14, 0, 8}, {15, 0, 8}});
  v.Num("productCode", d.productCode, {{16, 0, 8}, {17, 0, 8}});
  v.Num("serialNumber", d.serialNumber, {{18, 0, 8}, {19, 0, 8}, {20, 0, 8}, {21, 0, 8}});
}
inline constexpr int FixedSize(const DisplayIdTiledData*) { return 22; }

template <class V>
void DataFields(V& v, DisplayIdFeaturesData& d) {
  v.Num("rgbDepths", d.rgb, {{0, 0, 8}});
  v.Num("ycbcr444Depths", d.ycbcr444, {{1, 0, 8}});
  v.Num("ycbcr422Depths", d.ycbcr422, {{2, 0, 8}});
  v.Num("ycbcr420Depths", d.ycbcr420, {{3, 0, 8}});
  v.Num("ycbcr420MinRate", d.ycbcr420MinRate, {{4, 0, 8}});
  v.Num("audioRates", d.audio, {{5, 0, 8}});
  v.Num("colorSpaces", d.colorSpaces, {{6, 0, 8}});
  v.Num("reserved7", d.reserved7, {{7, 0, 8}});
  // Three bits allow at most 7 additional combinations, one byte each, which follow the 9 fixed
  // bytes.
  v.Num("additionalCount", d.additionalCount, {{8, 0, 3}});
  v.Num("reserved8", d.reserved8, {{8, 3, 5}});
}
inline constexpr int FixedSize(const DisplayIdFeaturesData*) { return 9; }

template <class V>
void CombinationFields(V& v, DisplayIdFeaturesData::Combination& c) {
  // Byte 0 is the combination's own byte, not the payload's first.
  v.Num("colorSpace", c.colorSpace, {{0, 4, 4}});
  v.Num("eotf", c.eotf, {{0, 0, 4}});
}

template <class V>
void RangeFields(V& v, DisplayIdAdaptiveSyncData::Range& r) {
  // Byte numbers are relative to the descriptor. The fields cover its first 6 bytes; a longer
  // descriptor's remainder belongs in `extra`.
  v.Num("nativeRange", r.nativeRange, {{0, 0, 1}}, F::Flag);
  v.Num("reserved0", r.reserved0, {{0, 1, 1}});
  v.Num("vTotal", r.vTotal, {{0, 2, 2}});
  v.Num("seamlessTransition", r.seamless, {{0, 4, 1}}, F::Flag);
  v.Num("reserved1", r.reserved1, {{0, 5, 3}});
  v.Num("maxDurationIncrease", r.maxIncrease, {{1, 0, 8}});
  v.Num("minRefreshHz", r.minRefresh, {{2, 0, 8}});
  // Only the maximum is stored less one, over ten bits: a range of 48 to 144 Hz holds 48 and 143.
  v.Num("maxRefreshHz", r.maxRefresh, {{3, 0, 8}, {4, 0, 2}}, F::Plus1);
  v.Num("reserved4", r.reserved4, {{4, 2, 6}});
  v.Num("maxDurationDecrease", r.maxDecrease, {{5, 0, 8}});
}

template <class V>
void DataFields(V& v, DisplayIdVendorData& d) {
  // The parts are listed in reverse because the first byte is the highest: 0x3A 0x02 0x92 reads as
  // 0x3A0292. The product and tiled blocks' vendor fields go the other way.
  v.Num("oui", d.oui, {{2, 0, 8}, {1, 0, 8}, {0, 0, 8}});
}
inline constexpr int FixedSize(const DisplayIdVendorData*) { return 3; }

}  // namespace edid
