// Where each fixed field of the model's structures sits and how JSON names
// it: one list per structure, walked by the parser, the encoder and the
// JSON writer and reader alike. A visitor V offers
//   Num(key, member, {bit runs, lowest first}, form)
// and a key with dots names a member of a nested object.
#pragma once

#include "model/Model.h"

namespace edid {

using F = FieldForm;

// The visitors that read and write the bits themselves.
struct BitReader {
  const std::uint8_t* at;
  template <class T>
  void Num(const char*, T& value, std::initializer_list<BitRun> runs, FieldForm = FieldForm::Plain) {
    std::uint64_t v = 0;
    int shift = 0;
    for (const BitRun& r : runs) {
      v |= static_cast<std::uint64_t>((at[r.byte] >> r.shift) & ((1u << r.width) - 1)) << shift;
      shift += r.width;
    }
    value = static_cast<T>(v);
  }
};

struct BitWriter {
  std::uint8_t* at;
  template <class T>
  void Num(const char*, T& value, std::initializer_list<BitRun> runs, FieldForm = FieldForm::Plain) {
    auto v = static_cast<std::uint64_t>(value);
    for (const BitRun& r : runs) {
      const unsigned mask = ((1u << r.width) - 1) << r.shift;
      at[r.byte] = static_cast<std::uint8_t>((at[r.byte] & ~mask) | ((v << r.shift) & mask));
      v >>= r.width;
    }
  }
};

template <class V>
void BaseFields(V& v, BaseBlock& b) {
  v.Num("productCode", b.productCode, {{10, 0, 8}, {11, 0, 8}});
  v.Num("serialNumber", b.serialNumber, {{12, 0, 8}, {13, 0, 8}, {14, 0, 8}, {15, 0, 8}});
  v.Num("week", b.week, {{16, 0, 8}});
  v.Num("year", b.year, {{17, 0, 8}}, F::Year);
  v.Num("version", b.version, {{18, 0, 8}});
  v.Num("revision", b.revision, {{19, 0, 8}});
  // The rest of byte 20 reads by its top bit, so that comes first.
  v.Num("digital", b.digital, {{20, 7, 1}}, F::Flag);
  if (b.digital) {
    v.Num("input.bitDepth", b.input[0], {{20, 4, 3}});
    v.Num("input.interface", b.input[1], {{20, 0, 4}});
  } else {
    v.Num("input.signalLevel", b.input[0], {{20, 5, 2}});
    v.Num("input.blankToBlack", b.input[1], {{20, 4, 1}}, F::Flag);
    v.Num("input.separateSync", b.input[2], {{20, 3, 1}}, F::Flag);
    v.Num("input.compositeSync", b.input[3], {{20, 2, 1}}, F::Flag);
    v.Num("input.syncOnGreen", b.input[4], {{20, 1, 1}}, F::Flag);
    v.Num("input.serrations", b.input[5], {{20, 0, 1}}, F::Flag);
  }
  v.Num("screenSize.horizontal", b.screenWidth, {{21, 0, 8}});
  v.Num("screenSize.vertical", b.screenHeight, {{22, 0, 8}});
  v.Num("gamma", b.gamma, {{23, 0, 8}}, F::Gamma);
  v.Num("features.dpmsStandby", b.features[0], {{24, 7, 1}}, F::Flag);
  v.Num("features.dpmsSuspend", b.features[1], {{24, 6, 1}}, F::Flag);
  v.Num("features.dpmsActiveOff", b.features[2], {{24, 5, 1}}, F::Flag);
  v.Num("features.colorType", b.features[3], {{24, 3, 2}});
  v.Num("features.srgbDefault", b.features[4], {{24, 2, 1}}, F::Flag);
  v.Num("features.preferredNative", b.features[5], {{24, 1, 1}}, F::Flag);
  v.Num("features.continuousFrequency", b.features[6], {{24, 0, 1}}, F::Flag);
  // Ten bits each: the low two packed into bytes 25 and 26.
  static const char* const kPoints[8] = {
      "chromaticity.red.x",  "chromaticity.red.y",  "chromaticity.green.x", "chromaticity.green.y",
      "chromaticity.blue.x", "chromaticity.blue.y", "chromaticity.white.x", "chromaticity.white.y"};
  for (int i = 0; i < 8; ++i)
    v.Num(kPoints[i], b.chromaticity[i], {{25 + i / 4, 6 - 2 * (i % 4), 2}, {27 + i, 0, 8}}, F::Fraction);
  v.Num("establishedMask", b.established, {{37, 0, 8}, {36, 0, 8}, {35, 0, 8}});
  v.Num("extensionCount", b.extensionCount, {{126, 0, 8}});
  v.Num("checksum", b.checksum, {{127, 0, 8}});
}

// A used standard timing's two bytes, from its first.
template <class V>
void StandardFields(V& v, BaseBlock::StandardCode& s) {
  v.Num("hActive", s.hActive, {{0, 0, 8}}, F::Pixels8);
  v.Num("aspect", s.aspect, {{1, 6, 2}});
  v.Num("refreshHz", s.refresh, {{1, 0, 6}}, F::Plus60);
}

// The bits of an 18-byte detailed timing descriptor. The porches behind the
// sync and the frame height are what people read, so JSON names those
// (see DtdJsonExtras); the blanking totals are stored beneath them.
template <class V>
void DtdFields(V& v, DetailedTimingDescriptor& d) {
  v.Num("pixelClockKHz", d.clock, {{0, 0, 8}, {1, 0, 8}}, F::Tens);
  v.Num("hActive", d.hActive, {{2, 0, 8}, {4, 4, 4}});
  v.Num("~hBlank", d.hBlank, {{3, 0, 8}, {4, 0, 4}});
  v.Num("~vActive", d.vActive, {{5, 0, 8}, {7, 4, 4}});
  v.Num("~vBlank", d.vBlank, {{6, 0, 8}, {7, 0, 4}});
  v.Num("hFront", d.hFront, {{8, 0, 8}, {11, 6, 2}});
  v.Num("hSync", d.hSync, {{9, 0, 8}, {11, 4, 2}});
  v.Num("vFront", d.vFront, {{10, 4, 4}, {11, 2, 2}});
  v.Num("vSync", d.vSync, {{10, 0, 4}, {11, 0, 2}});
  v.Num("widthMm", d.widthMm, {{12, 0, 8}, {14, 4, 4}});
  v.Num("heightMm", d.heightMm, {{13, 0, 8}, {14, 0, 4}});
  v.Num("hBorder", d.hBorder, {{15, 0, 8}});
  v.Num("vBorder", d.vBorder, {{16, 0, 8}});
  v.Num("interlaced", d.interlaced, {{17, 7, 1}}, F::Flag);
  v.Num("stereo", d.stereo, {{17, 0, 1}, {17, 5, 2}});
  v.Num("~sync", d.sync, {{17, 3, 2}});
  if (d.sync == 3) {
    v.Num("vSyncPositive", d.bit2, {{17, 2, 1}}, F::Flag);
    v.Num("hSyncPositive", d.bit1, {{17, 1, 1}}, F::Flag);
  } else {
    v.Num("serrations", d.bit2, {{17, 2, 1}}, F::Flag);
    v.Num(d.sync == 2 ? "compositePositive" : "syncOnAllLines", d.bit1, {{17, 1, 1}}, F::Flag);
  }
}

// A range-limits descriptor (tag 0xFD), from its byte 4: the stored bytes
// (the rates before the 1.4 offsets, the clock in 10 MHz) and, by the
// timing support byte, the secondary GTF curve or the CVT fields.
struct RangeLimitsFields {
  int vOffsets = 0, hOffsets = 0, offsetsReserved = 0;
  int minV = 0, maxV = 0, minH = 0, maxH = 0, clock = 0, support = 0;
  std::array<int, 12> extra{};
};

template <class V>
void RangeLimitsLayout(V& v, RangeLimitsFields& r) {
  v.Num("verticalOffsets", r.vOffsets, {{4, 0, 2}});
  v.Num("horizontalOffsets", r.hOffsets, {{4, 2, 2}});
  v.Num("offsetsReserved", r.offsetsReserved, {{4, 4, 4}});
  v.Num("minV", r.minV, {{5, 0, 8}});
  v.Num("maxV", r.maxV, {{6, 0, 8}});
  v.Num("minH", r.minH, {{7, 0, 8}});
  v.Num("maxH", r.maxH, {{8, 0, 8}});
  v.Num("maxClock10MHz", r.clock, {{9, 0, 8}});
  v.Num("support", r.support, {{10, 0, 8}});
  if (r.support == 0x02) {
    v.Num("gtf.reserved", r.extra[0], {{11, 0, 8}});
    v.Num("gtf.startBreak2KHz", r.extra[1], {{12, 0, 8}});
    v.Num("gtf.c2", r.extra[2], {{13, 0, 8}});
    v.Num("gtf.m", r.extra[3], {{14, 0, 8}, {15, 0, 8}});
    v.Num("gtf.k", r.extra[4], {{16, 0, 8}});
    v.Num("gtf.j2", r.extra[5], {{17, 0, 8}});
  } else if (r.support == 0x04) {
    v.Num("cvt.version", r.extra[0], {{11, 0, 8}});
    v.Num("cvt.clockPrecision", r.extra[1], {{12, 2, 6}});
    v.Num("cvt.maxWidth8", r.extra[2], {{13, 0, 8}, {12, 0, 2}});
    v.Num("cvt.aspects", r.extra[3], {{14, 3, 5}});
    v.Num("cvt.aspectsReserved", r.extra[4], {{14, 0, 3}});
    v.Num("cvt.preferredAspect", r.extra[5], {{15, 5, 3}});
    v.Num("cvt.blanking", r.extra[6], {{15, 3, 2}});
    v.Num("cvt.blankingReserved", r.extra[7], {{15, 0, 3}});
    v.Num("cvt.scaling", r.extra[8], {{16, 4, 4}});
    v.Num("cvt.scalingReserved", r.extra[9], {{16, 0, 4}});
    v.Num("cvt.preferredRefreshHz", r.extra[10], {{17, 0, 8}});
  }
}

template <class V>
void CtaHeaderFields(V& v, CtaBlock& c) {
  v.Num("revision", c.revision, {{1, 0, 8}});
  v.Num("dtdOffset", c.dtdOffset, {{2, 0, 8}});
  // Revision 1 gives byte 3 no fields; it is carried as it is.
  if (c.revision >= 2) {
    v.Num("underscan", c.flags[0], {{3, 7, 1}}, F::Flag);
    v.Num("basicAudio", c.flags[1], {{3, 6, 1}}, F::Flag);
    v.Num("ycbcr444", c.flags[2], {{3, 5, 1}}, F::Flag);
    v.Num("ycbcr422", c.flags[3], {{3, 4, 1}}, F::Flag);
    v.Num("nativeDtds", c.flags[4], {{3, 0, 4}});
  } else {
    v.Num("byte3", c.flags[0], {{3, 0, 8}});
  }
  v.Num("checksum", c.checksum, {{127, 0, 8}});
}

}  // namespace edid
