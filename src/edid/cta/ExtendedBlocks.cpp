/*
 * Converts the payload of each extended-tag CTA data block between raw bytes, a typed value and
 * JSON. A fixed layout is written once as a Fields template, and the visitor passed in decides
 * whether the fields are read or written, as bits or as JSON. Kinds that hold lists have parsers
 * of their own, with matching overloads in Encoder and JsonWriterVisit and a case in ReadTyped,
 * and these must change together. ParseExtended picks the type by tag and size and falls back to
 * RawDataBlock, so a payload that fits no layout keeps its bytes. The codec constants at the end
 * bind these functions into one table entry per kind.
 */
#include "cta/ExtendedBlocks.h"

#include <cmath>

#include "cta/DataBlocks.h"
#include "cta/private/Codecs.h"
#include "cta/private/ExtendedCodecs.h"
#include "cta/private/HdmiForum.h"

namespace edid {

using F = FieldForm;

// Each Num names a JSON key, a member and the pieces of its value as byte, first bit and width.
// Here ptScan is {0, 4, 2}, bits 4 and 5 of byte 0, so a byte of 0x30 gives 3. The key is part of
// the JSON format, so renaming one changes which documents can be read.
template <class V>
void VideoCapabilityBlock::Fields(V& v) {
  v.Num("ycbcrQuantizationSelectable", ycbcrQuantization, {{0, 7, 1}}, F::Flag);
  v.Num("rgbQuantizationSelectable", rgbQuantization, {{0, 6, 1}}, F::Flag);
  v.Num("ptScan", ptScan, {{0, 4, 2}});
  v.Num("itScan", itScan, {{0, 2, 2}});
  v.Num("ceScan", ceScan, {{0, 0, 2}});
}

template <class V>
void DisplayDeviceBlock::Fields(V& v) {
  v.Num("interfaceLanes", interfaceLanes, {{0, 0, 4}});
  v.Num("interfaceType", interfaceType, {{0, 4, 4}});
  v.Num("interfaceRelease", interfaceRelease, {{1, 0, 4}});
  v.Num("interfaceVersion", interfaceVersion, {{1, 4, 4}});
  v.Num("contentProtection", contentProtection, {{2, 0, 8}});
  v.Num("minClockMHz", minClock, {{3, 2, 6}});
  // Pieces run from the least significant up. With byte 4 at 0x2C and the low two bits of byte 3
  // at 1, the value is 0x12C, or 300. The other six bits of byte 3 belong to minClock.
  v.Num("maxClockMHz", maxClock, {{4, 0, 8}, {3, 0, 2}});
  v.Num("nativeWidth", nativeWidth, {{5, 0, 8}, {6, 0, 8}});
  v.Num("nativeHeight", nativeHeight, {{7, 0, 8}, {8, 0, 8}});
  v.Num("aspectRatio", aspectRatio, {{9, 0, 8}});
  v.Num("scanDirection", scanDirection, {{10, 0, 2}});
  v.Num("zeroPixel", zeroPixel, {{10, 2, 2}});
  v.Num("rotation", rotation, {{10, 4, 2}});
  v.Num("orientation", orientation, {{10, 6, 2}});
  v.Num("subpixel", subpixel, {{11, 0, 8}});
  v.Num("hPitch", hPitch, {{12, 0, 8}});
  v.Num("vPitch", vPitch, {{13, 0, 8}});
  // Reserved bits are kept as fields because Fixed compares the encoded block with its source: a
  // set bit that no field carried would turn the whole block raw.
  v.Num("reserved14", reserved14, {{14, 0, 3}});
  v.Num("deinterlacing", deinterlacing, {{14, 3, 1}}, F::Flag);
  v.Num("overdriveNotRecommended", overdrive, {{14, 4, 1}}, F::Flag);
  v.Num("directDrive", directDrive, {{14, 5, 1}}, F::Flag);
  v.Num("dithering", dithering, {{14, 6, 2}});
  v.Num("reserved15", reserved15, {{15, 0, 5}});
  v.Num("audioInputOverride", audioInputOverride, {{15, 5, 1}}, F::Flag);
  v.Num("separateAudioInputs", separateAudioInputs, {{15, 6, 1}}, F::Flag);
  v.Num("audioSupport", audioSupport, {{15, 7, 1}}, F::Flag);
  v.Num("audioDelay", audioDelay, {{16, 0, 8}});
  v.Num("frameRateRange", frameRateRange, {{17, 0, 6}});
  v.Num("frameRateConversion", frameRateConversion, {{17, 6, 2}});
  v.Num("nominalFrameRate", nominalFrameRate, {{18, 0, 8}});
  v.Num("displayBitDepth", displayBitDepth, {{19, 0, 4}}, F::Plus1);
  v.Num("interfaceBitDepth", interfaceBitDepth, {{19, 4, 4}}, F::Plus1);
  // Ten bits each: the low two of primaries 4 and 5 in byte 20, of 6 in 21.
  static const char* const kPrimaries[6] = {"primary4x", "primary4y", "primary5x",
                                            "primary5y", "primary6x", "primary6y"};
  // For k = 4, primary6x, the low two bits are bits 6 and 7 of byte 21 and the high eight are byte
  // 26. For k = 5 they are bits 4 and 5 of byte 21 and byte 27, which leaves the low half of byte
  // 21 to the two fields below.
  for (int k = 0; k < 6; ++k)
    v.Num(kPrimaries[k], primaries[k], {{20 + k / 4, 6 - 2 * (k % 4), 2}, {22 + k, 0, 8}});
  v.Num("additionalPrimaries", additionalPrimaries, {{21, 0, 2}});
  v.Num("reserved21", reserved21, {{21, 2, 2}});
  v.Num("responseTimeMs", responseTime, {{28, 0, 7}});
  v.Num("responseWhiteToBlack", responseWhiteToBlack, {{28, 7, 1}}, F::Flag);
  v.Num("vOverscan", vOverscan, {{29, 0, 4}});
  v.Num("hOverscan", hOverscan, {{29, 4, 4}});
}

template <class V>
void ColorimetryBlock::Fields(V& v) {
  static const char* const kNames[8] = {"xvYCC601", "xvYCC709",   "sYCC601",   "opYCC601",
                                        "opRGB",    "BT2020cYCC", "BT2020YCC", "BT2020RGB"};
  for (int k = 0; k < 8; ++k) v.Num(kNames[k], colorimetry[k], {{0, k, 1}}, F::Flag);
  static const char* const kMd[4] = {"MD0", "MD1", "MD2", "MD3"};
  for (int k = 0; k < 4; ++k) v.Num(kMd[k], metadata[k], {{1, k, 1}}, F::Flag);
  static const char* const kMore[4] = {"Default", "sRGB", "ICtCp", "ST2113RGB"};
  // The four flags of more sit above the metadata flags in the same byte, so ICtCp, k = 2, is bit
  // 6 of byte 1.
  for (int k = 0; k < 4; ++k) v.Num(kMore[k], more[k], {{1, 4 + k, 1}}, F::Flag);
}

template <class V>
void HdrStaticBlock::Fields(V& v) {
  static const char* const kNames[4] = {"eotfSdr", "eotfHdr", "eotfSmpteSt2084", "eotfHlg"};
  for (int k = 0; k < 4; ++k) v.Num(kNames[k], eotfs[k], {{0, k, 1}}, F::Flag);
  // Carries the upper half of byte 0, so that a block with one of these bits set still encodes to
  // the same byte and stays typed.
  v.Num("eotfReserved", eotfReserved, {{0, 4, 4}});
  v.Num("metadataTypes", metadataTypes, {{1, 0, 8}});
  v.Num("maxLuminanceCode", maxLuminance, {{2, 0, 8}});
  v.Num("maxFrameAvgLuminanceCode", maxFrameAvgLuminance, {{3, 0, 8}});
  v.Num("minLuminanceCode", minLuminance, {{4, 0, 8}});
}

template <class V>
void Hdr10PlusBlock::Fields(V& v) {
  // Least significant byte first, the same order as ReadOui, which ParseExtended uses to recognise
  // this block before the layout runs.
  v.Num("oui", oui, {{0, 0, 8}, {1, 0, 8}, {2, 0, 8}});
  v.Num("applicationVersion", applicationVersion, {{3, 0, 8}});
}

// Gives the bytes after the OUI, and 0 for a version without a layout. ParseDolbyVision and
// ReadTyped both turn a 0 away before Fields runs, and Encoder sizes its buffer by this, so the
// numbers must match the highest byte each layout touches: byte 20 for version 0, byte 9 for the
// long form, byte 6 for the other two.
int DolbyVisionBlock::SizeOf(int version, bool longForm) {
  return version == 0 ? 21 : version == 1 ? (longForm ? 10 : 7) : version == 2 ? 7 : 0;
}

// Laid out from the byte after the OUI; the version's bits come first in
// every layout.
template <class V>
void DolbyVisionBlock::Fields(V& v) {
  // Must stay the first field: when V reads, this line fills version, and the branches below
  // choose the rest of the layout by it.
  v.Num("version", version, {{0, 5, 3}});
  if (version == 0) {
    v.Num("reserved0", reserved0, {{0, 3, 2}});
    v.Num("globalDimming", globalDimming, {{0, 2, 1}}, F::Flag);
    v.Num("supports2160p60", supports2160p60, {{0, 1, 1}}, F::Flag);
    v.Num("yuv422_12bit", yuv422_12bit, {{0, 0, 1}}, F::Flag);
    // Twelve bits each: the low four share a byte with the pair's other.
    v.Num("rx", rx, {{1, 4, 4}, {2, 0, 8}});
    // With byte 1 at 0xA4 and byte 3 at 0x5C, ry is 0x5C4, while rx takes the 0xA of the same byte
    // as its own low four bits.
    v.Num("ry", ry, {{1, 0, 4}, {3, 0, 8}});
    v.Num("gx", gx, {{4, 4, 4}, {5, 0, 8}});
    v.Num("gy", gy, {{4, 0, 4}, {6, 0, 8}});
    v.Num("bx", bx, {{7, 4, 4}, {8, 0, 8}});
    v.Num("by", by, {{7, 0, 4}, {9, 0, 8}});
    v.Num("wx", wx, {{10, 4, 4}, {11, 0, 8}});
    v.Num("wy", wy, {{10, 0, 4}, {12, 0, 8}});
    v.Num("targetMinPq", targetMinPq, {{13, 4, 4}, {14, 0, 8}});
    v.Num("targetMaxPq", targetMaxPq, {{13, 0, 4}, {15, 0, 8}});
    v.Num("dmVersion", dmVersion, {{16, 0, 8}});
    v.Num("reserved1", reserved1, {{17, 0, 8}, {18, 0, 8}});
    v.Num("reserved2", reserved2, {{19, 0, 8}, {20, 0, 8}});
    return;
  }
  // Versions 1 and 2 share these two fields. Version 0 has to have returned by now, since its bit
  // 2 is globalDimming and its bits 3 and 4 are reserved.
  v.Num("dmVersion", dmVersion, {{0, 2, 3}});
  v.Num("yuv422_12bit", yuv422_12bit, {{0, 0, 1}}, F::Flag);
  if (version == 1) {
    v.Num("supports2160p60", supports2160p60, {{0, 1, 1}}, F::Flag);
    v.Num("targetMaxLuminance", targetMaxLuminance, {{1, 1, 7}});
    v.Num("globalDimming", globalDimming, {{1, 0, 1}}, F::Flag);
    v.Num("targetMinLuminance", targetMinLuminance, {{2, 1, 7}});
    v.Num("colorimetryP3", colorimetry, {{2, 0, 1}}, F::Flag);
    v.Num("lowLatency", lowLatency, {{3, 0, 1}}, F::Flag);
    // No bit in the block tells the two forms apart, so longForm has to be set before this runs:
    // ParseDolbyVision takes it from the payload's size, ReadTyped from the presence of the key
    // rx.
    if (longForm) {
      v.Num("reserved0", reserved0, {{3, 1, 7}});
      v.Num("rx", rx, {{4, 0, 8}});
      v.Num("ry", ry, {{5, 0, 8}});
      v.Num("gx", gx, {{6, 0, 8}});
      v.Num("gy", gy, {{7, 0, 8}});
      v.Num("bx", bx, {{8, 0, 8}});
      v.Num("by", by, {{9, 0, 8}});
    } else {
      // The short form's chromaticities are offsets in few bits, Ry's
      // scattered over three bytes.
      v.Num("reserved0", reserved0, {{3, 1, 1}});
      // The members are those of the long form, but the values here are short offsets. Code that
      // uses bx or ry must look at version and longForm first. The differing keys let the JSON
      // reader tell the forms apart.
      v.Num("uniqueBy", by, {{3, 2, 3}});
      v.Num("uniqueBx", bx, {{3, 5, 3}});
      v.Num("uniqueGx", gx, {{4, 1, 7}});
      v.Num("uniqueGy", gy, {{5, 1, 7}});
      v.Num("uniqueRx", rx, {{6, 3, 5}});
      v.Num("uniqueRy", ry, {{4, 0, 1}, {5, 0, 1}, {6, 0, 3}});
    }
    return;
  }
  v.Num("backlightControl", backlightControl, {{0, 1, 1}}, F::Flag);
  v.Num("backlightMinLuma", backlightMinLuma, {{1, 0, 2}});
  v.Num("globalDimming", globalDimming, {{1, 2, 1}}, F::Flag);
  v.Num("targetMinPq", targetMinPq, {{1, 3, 5}});
  v.Num("interface", interface, {{2, 0, 2}});
  v.Num("reserved0", reserved0, {{2, 2, 1}});
  v.Num("targetMaxPq", targetMaxPq, {{2, 3, 5}});
  // The high bit is in byte 3 and the low one in byte 4: a 1 in the first and a 0 in the second
  // give 2. Both are the bit left over beside a seven-bit offset.
  v.Num("bits444", bits444, {{4, 0, 1}, {3, 0, 1}});
  v.Num("uniqueGx", gx, {{3, 1, 7}});
  v.Num("uniqueGy", gy, {{4, 1, 7}});
  v.Num("uniqueBx", bx, {{5, 0, 3}});
  v.Num("uniqueRx", rx, {{5, 3, 5}});
  v.Num("uniqueBy", by, {{6, 0, 3}});
  v.Num("uniqueRy", ry, {{6, 3, 5}});
}

template <class V>
void HdmiAudioFields::Fields(V& v) {
  v.Num("maxStreams", maxStreams, {{0, 0, 2}}, F::Plus1);
  v.Num("msNonMixed", nonMixed, {{0, 2, 1}}, F::Flag);
  v.Num("reserved0", reserved0, {{0, 3, 5}});
  // The count as the block declares it. ParseHdmiAudio may find room for fewer descriptors, and
  // the encoder writes this number, not the length of the list.
  v.Num("descriptorCount3d", descriptorCount, {{1, 0, 3}});
  v.Num("reserved1", reserved1, {{1, 3, 5}});
}

template <class V>
void RoomConfigurationBlock::Fields(V& v) {
  v.Num("speakerCount", speakerCount, {{0, 0, 5}}, F::Plus1);
  v.Num("speakerLocation", speakerLocation, {{0, 5, 1}}, F::Flag);
  v.Num("speakerCountValid", speakerCountValid, {{0, 6, 1}}, F::Flag);
  v.Num("displayValid", displayValid, {{0, 7, 1}}, F::Flag);
  // The last of the four bytes that ParseExtended asks for. The sizes and display positions after
  // it may be missing from a shorter block.
  v.Num("speakerMask", speakers, {{1, 0, 8}, {2, 0, 8}, {3, 0, 8}});
  v.Num("xMaxDm", maxDm[0], {{4, 0, 8}});
  v.Num("yMaxDm", maxDm[1], {{5, 0, 8}});
  v.Num("zMaxDm", maxDm[2], {{6, 0, 8}});
  v.Num("displayX", display[0], {{7, 0, 8}});
  v.Num("displayY", display[1], {{8, 0, 8}});
  v.Num("displayZ", display[2], {{9, 0, 8}});
}

template <class V>
void SpeakerLocationEntry::Fields(V& v) {
  v.Num("channel", channel, {{0, 0, 5}});
  v.Num("active", active, {{0, 5, 1}}, F::Flag);
  // The same bit that ParseSpeakerLocation tests as 0x40 to decide between a two-byte and a
  // five-byte entry, so the two must agree.
  v.Num("coordinates", coordinates, {{0, 6, 1}}, F::Flag);
  v.Num("reserved", reserved, {{0, 7, 1}});
  v.Num("speakerId", speaker, {{1, 0, 5}});
  v.Num("speakerIdReserved", speakerReserved, {{1, 5, 3}});
  v.Num("x", position[0], {{2, 0, 8}});
  v.Num("y", position[1], {{3, 0, 8}});
  v.Num("z", position[2], {{4, 0, 8}});
}

template <class V>
void EeodbBlock::Fields(V& v) {
  v.Num("extensionCount", extensionCount, {{0, 0, 8}});
}

namespace {

// The JSON reader's state for the kinds with lists: where it reads, the
// first fault, and the stored key paths it names when asked.
struct ReadContext {
  std::string prefix;  // "blocks.1.dataBlocks.4."
  // Refers to the caller's string, and nested contexts share it, so a fault deep in a list reaches
  // the top. It has to be empty on entry: several branches of ReadTyped take any text in it as a
  // failure.
  std::string& error;
  std::vector<std::string>* stored;
  // Keeps the first fault and ignores later ones. It returns false in every case, so that a reader
  // can report and leave in one statement.
  bool Fail(const std::string& key, const std::string& why) {
    if (error.empty()) error = prefix + key + ": " + why;
    return false;
  }
  void Stored(const std::string& key) {
    if (stored) stored->push_back(prefix + key);
  }
};

// A missing key or a null reads as no bytes and succeeds, which matches the writer, where optional
// parts such as extra are left out when empty. Any other kind of value, bad hexadecimal or too
// many bytes is a fault.
bool ReadHex(const JsonValue& object, ReadContext& c, const char* key, std::size_t maxBytes, Bytes& out) {
  c.Stored(key);
  out.clear();
  const JsonValue* v = object.Find(key);
  if (!v || v->kind == JsonValue::Null) return true;
  std::optional<Bytes> bytes;
  if (v->kind == JsonValue::String) bytes = FromHex(v->text);
  if (!bytes || bytes->size() > maxBytes)
    return c.Fail(key, "hexadecimal bytes, at most " + std::to_string(maxBytes));
  out = *bytes;
  return true;
}

bool ReadInt(const JsonValue& object, ReadContext& c, const char* key, std::int64_t max, int& out) {
  // The path is recorded before the lookup, so a key that is missing or has a bad value is still
  // named.
  c.Stored(key);
  const JsonValue* v = object.Find(key);
  // Unlike ReadHex, a missing key is a fault here. For optional numbers such as declaredLength the
  // caller therefore looks for the key first.
  if (!v) return c.Fail(key, "missing");
  const std::optional<std::int64_t> n = v->AsInteger();
  if (!n || *n < 0 || *n > max) return c.Fail(key, v->Dump() + " does not fit this field");
  out = static_cast<int>(*n);
  return true;
}

bool ReadFlag(const JsonValue& object, ReadContext& c, const char* key, bool& out) {
  c.Stored(key);
  const JsonValue* v = object.Find(key);
  if (!v || v->kind != JsonValue::Bool) return c.Fail(key, "true or false");
  out = v->boolean;
  return true;
}

// A data block's payload holds at most 30 bytes after its extended tag.
constexpr std::size_t kRoom = 30;

constexpr int kHeaderOuiLength = 3;

// Needs three bytes, which callers check first. The first byte is the lowest: 01 02 03 reads as
// 0x030201, and PutOui writes it back in that order.
int ReadOui(const Bytes& p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
void PutOui(int oui, Bytes& out) {
  out.push_back(static_cast<std::uint8_t>(oui));
  out.push_back(static_cast<std::uint8_t>(oui >> 8));
  out.push_back(static_cast<std::uint8_t>(oui >> 16));
}

// A kind whose value is one layout by position, at least `Min` bytes of it.
template <class T, std::size_t Min>
struct FixedKind {
  using Value = T;
  static constexpr std::size_t kMin = Min, kMax = T::kSize;
  template <class V>
  static void Layout(V& v, Value& t) {
    t.Fields(v);
  }
  using Codec = Positional<FixedKind>;
};

using VideoCapabilityKind = FixedKind<VideoCapabilityBlock, 1>;
using ColorimetryKind = FixedKind<ColorimetryBlock, 1>;
using DisplayDeviceKind = FixedKind<DisplayDeviceBlock, 1>;
using HdrStaticKind = FixedKind<HdrStaticBlock, 2>;
using Hdr10PlusKind = FixedKind<Hdr10PlusBlock, 4>;
using RoomConfigurationKind = FixedKind<RoomConfigurationBlock, 4>;
using EeodbKind = FixedKind<EeodbBlock, 1>;

// A block that ends inside a field stays raw: the field's bytes before the
// end would be lost.
template <class K>
DataBlockValue Fixed(const Bytes& p) {
  DataBlockValue value;
  // Parsing alone is not enough: the value must also encode to the very same bytes. A display
  // device payload of 6 bytes, for example, holds the low byte of nativeWidth but not the high
  // one, and stays raw unless all six bytes come back.
  if (K::Codec::Parse(p, value) && K::Codec::Encode(value) == p) return value;
  return RawDataBlock{p};
}

HdrDynamicBlock ParseHdrDynamic(const Bytes& p) {
  // Each entry: a length, a 16-bit type, then that type's bytes.
  HdrDynamicBlock h;
  std::size_t at = 0;
  // Goes on only while a length and both type bytes are there.
  while (at + 3 <= p.size()) {
    const std::size_t length = p[at];
    // The length counts the type and the data but not itself, so less than 2 cannot hold a type.
    // In 05 01 00 AA BB CC the length 5 covers type 1 and three data bytes, and the next entry
    // starts at 6.
    if (length < 2 || at + 1 + length > p.size()) break;
    h.entries.push_back(
        {p[at + 1] | (p[at + 2] << 8),
         Bytes(p.begin() + static_cast<long>(at) + 3, p.begin() + static_cast<long>(at + 1 + length))});
    at += 1 + length;
  }
  // Whatever the loop could not take as a whole entry is kept as it stands, so that encoding the
  // entries and then extra gives back the payload.
  h.extra.assign(p.begin() + static_cast<long>(at), p.end());
  return h;
}

HdmiAudioBlock ParseHdmiAudio(const Bytes& p) {
  HdmiAudioBlock h;
  BitReader r{p.data()};
  h.head.Fields(r);
  std::size_t at = HdmiAudioFields::kSize;
  // Stops at the declared count or when fewer than four bytes remain, so a count larger than the
  // payload can hold does no more than shorten the list.
  for (int k = 0; k < h.head.descriptorCount && at + 4 <= p.size(); ++k, at += 4)
    h.descriptors.emplace_back(p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(at) + 4);
  // Four bytes can remain here only if the loop reached the declared count, so the allocation
  // never takes the place of a descriptor. With two descriptors in a 14-byte payload they start at
  // 2 and 6, and the allocation fills 10 to 13.
  if (!h.descriptors.empty() && at + 4 <= p.size()) {
    h.speakerAllocation.assign(p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(at) + 4);
    at += 4;
  }
  if (at < p.size()) h.extra.assign(p.begin() + static_cast<long>(at), p.end());
  return h;
}

SpeakerLocationBlock ParseSpeakerLocation(const Bytes& p) {
  // A position cut short by the block's end is left out; the speaker stays.
  SpeakerLocationBlock s;
  std::size_t at = 0;
  while (at + 2 <= p.size()) {
    // Bit 6 announces a position, but the entry takes five bytes only if they are all there. The
    // flag itself stays set in a two-byte entry, so it encodes unchanged.
    const std::size_t size = (p[at] & 0x40) && at + 5 <= p.size() ? 5 : 2;
    SpeakerLocationEntry e;
    e.bytes = static_cast<int>(size);
    // A zeroed copy of full size gives the layout five bytes to look at even at the very end of
    // the payload, while Within holds it to the entry's real length.
    std::uint8_t five[SpeakerLocationEntry::kSize] = {};
    std::copy(p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(at + size), five);
    BitReader r{five};
    Within<BitReader> w{r, e.bytes};
    e.Fields(w);
    s.entries.push_back(e);
    at += size;
  }
  // The loop ends with fewer than two bytes left, so this is one byte at most, the same limit
  // ReadTyped sets for extra.
  s.extra.assign(p.begin() + static_cast<long>(at), p.end());
  return s;
}

InfoFrameDataBlock ParseInfoFrame(const Bytes& p) {
  InfoFrameDataBlock f;
  // Reads the first two bytes unchecked; ParseExtended calls this only for payloads of at least
  // two.
  f.headerLength = p[0] >> 5;
  f.headerReserved = p[0] & 0x1F;
  f.vsifs = p[1];
  // The declared header length may run past the payload. The bytes are cut there but headerLength
  // keeps the declared number, so the first byte encodes as it was.
  const std::size_t entries = std::min(p.size(), std::size_t{2} + f.headerLength);
  f.header.assign(p.begin() + 2, p.begin() + static_cast<long>(entries));
  // A vendor-specific entry's OUI comes before the bytes its length counts.
  std::size_t at = entries;
  while (at < p.size()) {
    InfoFrameDataBlock::Entry e;
    e.length = p[at] >> 5;
    e.type = p[at] & 0x1F;
    std::size_t data = at + 1;
    if (e.type == 1) {
      // An entry whose OUI does not fit is dropped whole. Since at still points to its first byte,
      // that byte and the rest go to extra.
      if (at + 4 > p.size()) break;
      e.oui = p[at + 1] | (p[at + 2] << 8) | (p[at + 3] << 16);
      data += 3;
    }
    // A first byte of 0x61 declares length 3 and type 1, so the entry takes seven bytes: itself,
    // three of OUI and three of data. If the payload ends sooner, data is shorter than length, and
    // both are kept.
    const std::size_t end = std::min(p.size(), data + e.length);
    e.data.assign(p.begin() + static_cast<long>(data), p.begin() + static_cast<long>(end));
    f.entries.push_back(std::move(e));
    at = end;
  }
  f.extra.assign(p.begin() + static_cast<long>(at), p.end());
  return f;
}

// The HF-SCDB: two reserved bytes, then the HDMI Forum's sink fields as
// the HF-VSDB has them after its OUI.
struct SinkCapabilityKind {
  using Value = SinkCapabilityBlock;
  static constexpr std::size_t kMin = 3, kMax = 12;
  template <class V>
  static void Layout(V& v, Value& s) {
    v.Num("reserved", s.reserved, {{0, 0, 8}, {1, 0, 8}});
    HdmiForumLayout(v, s.fields, 2);
  }
  using Codec = Positional<SinkCapabilityKind>;
};

// Gives nothing unless the size fits the version exactly, and the caller then keeps the payload
// raw. It leaves oui at the value the struct starts with, which Encoder writes back.
std::optional<DolbyVisionBlock> ParseDolbyVision(const Bytes& p) {
  if (p.size() <= kHeaderOuiLength) return std::nullopt;
  DolbyVisionBlock d;
  d.version = p[kHeaderOuiLength] >> 5;
  const int size = static_cast<int>(p.size()) - kHeaderOuiLength;
  // Has to come before SizeOf and Fields, which both depend on it. A version 1 payload of 13 bytes
  // has 10 after the OUI and is the long form; one of 10 bytes has 7 and is the short form.
  d.longForm = d.version == 1 && size == 10;
  if (!size || DolbyVisionBlock::SizeOf(d.version, d.longForm) != size) return std::nullopt;
  BitReader r{p.data() + kHeaderOuiLength};
  d.Fields(r);
  return d;
}

// The payload from a value; each kind's own, nothing for another's.
struct Encoder {
  Bytes out;
  // Catches alternatives of the variant that have no overload of their own, so std::visit compiles
  // for all of them. The version constrained on kSize is preferred over this one, and a plain
  // overload over both templates.
  template <class T>
  void operator()(const T&) {}
  void operator()(const RawDataBlock& r) { out = r.bytes; }
  template <class T>
  requires requires { T::kSize; }
  void operator()(const T& t) { out = FixedKind<T, 0>::Codec::Encode(t); }
  void operator()(const SinkCapabilityBlock& s) { out = SinkCapabilityKind::Codec::Encode(s); }
  void operator()(const DolbyVisionBlock& d) {
    PutOui(d.oui, out);
    const std::size_t from = out.size();
    out.resize(from + static_cast<std::size_t>(DolbyVisionBlock::SizeOf(d.version, d.longForm)), 0);
    // The pointer must be taken after the resize, which may move the buffer. The new bytes start
    // at zero for the writer to fill.
    BitWriter w{out.data() + from};
    // Fields is not const because the same template fills the struct when V is a reader. The cast
    // holds only as long as V leaves the fields alone.
    const_cast<DolbyVisionBlock&>(d).Fields(w);
  }
  void operator()(const HdrDynamicBlock& h) {
    for (const auto& e : h.entries) {
      // The length is worked out from the data plus the two type bytes. ParseHdrDynamic accepts an
      // entry only if its length matches in just this way, so nothing else has to be stored.
      out.push_back(static_cast<std::uint8_t>(2 + e.data.size()));
      out.push_back(static_cast<std::uint8_t>(e.type));
      out.push_back(static_cast<std::uint8_t>(e.type >> 8));
      out.insert(out.end(), e.data.begin(), e.data.end());
    }
    out.insert(out.end(), h.extra.begin(), h.extra.end());
  }
  void operator()(const VideoFormatPreferenceBlock& v) { out = v.svrs; }
  void operator()(const Y420VideoBlock& v) { out = v.codes; }
  void operator()(const Y420MapBlock& m) { out = m.bitmap; }
  void operator()(const HdmiAudioBlock& h) {
    const std::size_t from = out.size();
    out.resize(from + HdmiAudioFields::kSize, 0);
    BitWriter w{out.data() + from};
    const_cast<HdmiAudioFields&>(h.head).Fields(w);
    for (const Bytes& d : h.descriptors) out.insert(out.end(), d.begin(), d.end());
    out.insert(out.end(), h.speakerAllocation.begin(), h.speakerAllocation.end());
    out.insert(out.end(), h.extra.begin(), h.extra.end());
  }
  void operator()(const SpeakerLocationBlock& s) {
    for (const SpeakerLocationEntry& e : s.entries) {
      std::uint8_t five[SpeakerLocationEntry::kSize] = {};
      BitWriter b{five};
      Within<BitWriter> w{b, e.bytes};
      const_cast<SpeakerLocationEntry&>(e).Fields(w);
      // Appends only the bytes the entry really has: a speaker without a position adds two, not
      // five.
      out.insert(out.end(), five, five + e.bytes);
    }
    out.insert(out.end(), s.extra.begin(), s.extra.end());
  }
  void operator()(const InfoFrameDataBlock& f) {
    out.push_back(static_cast<std::uint8_t>(f.headerLength << 5 | (f.headerReserved & 0x1F)));
    out.push_back(static_cast<std::uint8_t>(f.vsifs));
    out.insert(out.end(), f.header.begin(), f.header.end());
    for (const auto& e : f.entries) {
      // Writes the declared length, which for a cut-off entry is more than the data that follows.
      // Working it out from the data would change the byte.
      out.push_back(static_cast<std::uint8_t>(e.length << 5 | (e.type & 0x1F)));
      if (e.type == 1) PutOui(e.oui, out);
      out.insert(out.end(), e.data.begin(), e.data.end());
    }
    out.insert(out.end(), f.extra.begin(), f.extra.end());
  }
};

JsonValue Array() {
  JsonValue j;
  j.kind = JsonValue::Array;
  return j;
}

JsonValue HexValue(const Bytes& b) { return Str(Hex(b)); }

// Gives each code as a VIC and a native flag, the pair that ReadSvdList turns back into one code.
JsonValue SvdList(const Bytes& codes) {
  JsonValue list = Array();
  for (std::uint8_t code : codes) {
    const VicEntry e = VicFromCode(code);
    JsonValue svd;
    Put(svd, "vic", NumberValue(e.vic));
    Put(svd, "native", FlagValue(e.native));
    list.items.push_back(std::move(svd));
  }
  return list;
}

// Appends to codes without clearing it, and may have added some before it fails. The caller passes
// a fresh block and drops it on failure.
bool ReadSvdList(const JsonValue& entry, ReadContext& c, const char* key, Bytes& codes) {
  c.Stored(key);
  const JsonValue* list = entry.Find(key);
  if (!list || list->kind != JsonValue::Array || list->items.size() > kRoom)
    return c.Fail(key, "a list of at most 30 short video descriptors");
  for (std::size_t k = 0; k < list->items.size(); ++k) {
    ReadContext here{c.prefix + key + "." + std::to_string(k) + ".", c.error, c.stored};
    int vic = 0;
    bool native = false;
    if (!ReadInt(list->items[k], here, "vic", 0xFF, vic) || !ReadFlag(list->items[k], here, "native", native))
      return false;
    // Codes 129 to 192 are the native VICs 1 to 64; only those can be native.
    if ((native && (vic < 1 || vic > 64)) || (vic >= 129 && vic <= 192))
      return here.Fail("vic",
                       std::to_string(vic) + (native ? " cannot be native" : " is no code of its own"));
    codes.push_back(CodeFromVic({vic, native}));
  }
  return true;
}

struct JsonWriterVisit {
  JsonValue& entry;
  template <class T>
  void operator()(const T&) {}
  template <class T>
  requires requires { T::kSize; }
  void operator()(const T& t) { FixedKind<T, 0>::Codec::Write(t, entry); }
  void operator()(const DolbyVisionBlock& d) {
    Put(entry, "oui", NumberValue(d.oui));
    JsonWriter w{entry};
    const_cast<DolbyVisionBlock&>(d).Fields(w);
  }
  void operator()(const HdrDynamicBlock& h) {
    JsonValue list = Array();
    for (const auto& e : h.entries) {
      JsonValue item;
      Put(item, "type", NumberValue(e.type));
      Put(item, "data", HexValue(e.data));
      list.items.push_back(std::move(item));
    }
    Put(entry, "entries", std::move(list));
    if (!h.extra.empty()) Put(entry, "extra", HexValue(h.extra));
  }
  void operator()(const VideoFormatPreferenceBlock& v) {
    JsonValue list = Array();
    for (std::uint8_t code : v.svrs) list.items.push_back(NumberValue(code));
    Put(entry, "svrs", std::move(list));
  }
  void operator()(const Y420VideoBlock& v) { Put(entry, "svds", SvdList(v.codes)); }
  void operator()(const Y420MapBlock& m) {
    JsonValue places = Array();
    // Bit k % 8 of byte k / 8 stands for place k, counted from 0: a second byte of 0x04 gives
    // place 10.
    for (std::size_t k = 0; k < 8 * m.bitmap.size(); ++k)
      if (m.bitmap[k / 8] >> (k % 8) & 1) places.items.push_back(NumberValue(static_cast<std::int64_t>(k)));
    Put(entry, "places", std::move(places));
    // Places alone would lose zero bytes at the end: the bitmap 01 00 has only place 0, and the
    // size tells it from a bitmap of one byte.
    Put(entry, "bitmapBytes", NumberValue(static_cast<std::int64_t>(m.bitmap.size())));
  }
  void operator()(const HdmiAudioBlock& h) {
    JsonWriter w{entry};
    const_cast<HdmiAudioFields&>(h.head).Fields(w);
    JsonValue list = Array();
    for (const Bytes& d : h.descriptors) list.items.push_back(HexValue(d));
    Put(entry, "descriptors3d", std::move(list));
    if (!h.speakerAllocation.empty()) Put(entry, "speakerAllocation3d", HexValue(h.speakerAllocation));
    if (!h.extra.empty()) Put(entry, "extra", HexValue(h.extra));
  }
  void operator()(const SpeakerLocationBlock& s) {
    JsonValue list = Array();
    for (const SpeakerLocationEntry& e : s.entries) {
      JsonValue item = Object();
      JsonWriter j{item};
      Within<JsonWriter> w{j, e.bytes};
      const_cast<SpeakerLocationEntry&>(e).Fields(w);
      list.items.push_back(std::move(item));
    }
    Put(entry, "speakers", std::move(list));
    if (!s.extra.empty()) Put(entry, "extra", HexValue(s.extra));
  }
  void operator()(const InfoFrameDataBlock& f) {
    Put(entry, "vsifs", NumberValue(f.vsifs));
    Put(entry, "headerReserved", NumberValue(f.headerReserved));
    if (!f.header.empty()) Put(entry, "header", HexValue(f.header));
    // Written only when the header was cut short, so that the usual document does not state a
    // length that follows from the bytes.
    if (f.headerLength != static_cast<int>(f.header.size()))
      Put(entry, "declaredHeaderLength", NumberValue(f.headerLength));
    JsonValue list = Array();
    for (const auto& e : f.entries) {
      JsonValue item;
      Put(item, "type", NumberValue(e.type));
      if (e.type == 1) Put(item, "oui", NumberValue(e.oui));
      Put(item, "data", HexValue(e.data));
      if (e.length != static_cast<int>(e.data.size())) Put(item, "declaredLength", NumberValue(e.length));
      list.items.push_back(std::move(item));
    }
    Put(entry, "infoFrames", std::move(list));
    if (!f.extra.empty()) Put(entry, "extra", HexValue(f.extra));
  }
};

// Gives null with the fault already recorded, so callers just return false. The pointer refers
// into entry and lasts no longer than it does.
const JsonValue* ListAt(const JsonValue& entry, ReadContext& c, const char* key) {
  c.Stored(key);
  const JsonValue* list = entry.Find(key);
  if (!list || list->kind != JsonValue::Array) {
    c.Fail(key, "a list");
    return nullptr;
  }
  return list;
}

// The context for one list element: it only extends the path, as in
// "blocks.1.dataBlocks.4.entries.0.", and shares the error and the stored paths with its parent.
ReadContext Item(ReadContext& c, const char* key, std::size_t k) {
  return {c.prefix + key + "." + std::to_string(k) + ".", c.error, c.stored};
}

// Fills a value from JSON for one extended tag. The kinds with lists build a local block and
// assign it to value only at the end, so when one of these fails value is unchanged.
bool ReadTyped(const JsonValue& entry, int ext, ReadContext& c, DataBlockValue& value) {
  switch (ext) {
    case kExtVideoCapability:
      return VideoCapabilityKind::Codec::Read(entry, c.prefix, value, c.error, c.stored);
    case kExtColorimetry:
      return ColorimetryKind::Codec::Read(entry, c.prefix, value, c.error, c.stored);
    case kExtVesaDisplayDevice:
      return DisplayDeviceKind::Codec::Read(entry, c.prefix, value, c.error, c.stored);
    case kExtHdrStatic:
      return HdrStaticKind::Codec::Read(entry, c.prefix, value, c.error, c.stored);
    case kExtRoomConfiguration:
      return RoomConfigurationKind::Codec::Read(entry, c.prefix, value, c.error, c.stored);
    case kExtTagEeodb:
      return EeodbKind::Codec::Read(entry, c.prefix, value, c.error, c.stored);
    case kExtHdrDynamic: {
      HdrDynamicBlock h;
      const JsonValue* list = ListAt(entry, c, "entries");
      if (!list) return false;
      for (std::size_t k = 0; k < list->items.size(); ++k) {
        ReadContext here = Item(c, "entries", k);
        HdrDynamicBlock::Entry e;
        if (!ReadInt(list->items[k], here, "type", 0xFFFF, e.type) ||
            !ReadHex(list->items[k], here, "data", kRoom, e.data))
          return false;
        h.entries.push_back(std::move(e));
      }
      if (!ReadHex(entry, c, "extra", kRoom, h.extra)) return false;
      value = std::move(h);
      return true;
    }
    case kExtVideoFormatPreference: {
      VideoFormatPreferenceBlock v;
      const JsonValue* list = ListAt(entry, c, "svrs");
      if (!list) return false;
      for (std::size_t k = 0; k < list->items.size(); ++k) {
        const std::optional<std::int64_t> n = list->items[k].AsInteger();
        if (!n || *n < 0 || *n > 0xFF)
          return c.Fail("svrs." + std::to_string(k), list->items[k].Dump() + " does not fit this field");
        v.svrs.push_back(static_cast<std::uint8_t>(*n));
      }
      value = std::move(v);
      return true;
    }
    case kExtY420Video: {
      Y420VideoBlock v;
      if (!ReadSvdList(entry, c, "svds", v.codes)) return false;
      value = std::move(v);
      return true;
    }
    case kExtY420Map: {
      Y420MapBlock m;
      int bytes = 0;
      // The size comes first because it bounds the places below: with 2 bytes, places 0 to 15 are
      // accepted, and with 0 bytes none is.
      if (!ReadInt(entry, c, "bitmapBytes", kRoom, bytes)) return false;
      m.bitmap.assign(static_cast<std::size_t>(bytes), 0);
      const JsonValue* list = ListAt(entry, c, "places");
      if (!list) return false;
      for (std::size_t k = 0; k < list->items.size(); ++k) {
        const std::optional<std::int64_t> n = list->items[k].AsInteger();
        if (!n || *n < 0 || *n >= 8 * bytes)
          return c.Fail("places." + std::to_string(k), list->items[k].Dump() + " is not within bitmapBytes");
        // Sets the bit with an or, so the order of the places does not matter and a repeated one
        // changes nothing.
        m.bitmap[static_cast<std::size_t>(*n / 8)] |= static_cast<std::uint8_t>(1 << (*n % 8));
      }
      value = std::move(m);
      return true;
    }
    case kExtVendorVideo: {
      int oui = 0;
      // Two layouts share this tag, so the OUI is read ahead of the rest to choose between them.
      if (!ReadInt(entry, c, "oui", 0xFFFFFF, oui)) return false;
      if (oui == kOuiDolbyVision) {
        // The version picks the layout; version 1's long form has whole-byte
        // chromaticities.
        DolbyVisionBlock d;
        if (!ReadInt(entry, c, "version", 7, d.version)) return false;
        d.longForm = d.version == 1 && entry.Find("rx");
        // The version field could hold up to 7, but a size of 0 means there is no layout, and
        // Encoder would have no bytes to write into.
        if (!DolbyVisionBlock::SizeOf(d.version, d.longForm))
          return c.Fail("version", "0, 1 or 2: another version is carried by its payload");
        JsonReader r{entry, c.prefix, c.error, c.stored};
        d.Fields(r);
        // Fields returns nothing, so a fault shows only in the shared error string and must be
        // tested before the value is used.
        if (!c.error.empty()) return false;
        value = std::move(d);
        return true;
      }
      return Hdr10PlusKind::Codec::Read(entry, c.prefix, value, c.error, c.stored);
    }
    case kExtHdmiAudio: {
      HdmiAudioBlock h;
      JsonReader r{entry, c.prefix, c.error, c.stored};
      h.head.Fields(r);
      if (!c.error.empty()) return false;
      const JsonValue* list = ListAt(entry, c, "descriptors3d");
      if (!list) return false;
      for (std::size_t k = 0; k < list->items.size(); ++k) {
        std::optional<Bytes> bytes;
        if (list->items[k].kind == JsonValue::String) bytes = FromHex(list->items[k].text);
        if (!bytes || bytes->size() != 4) return c.Fail("descriptors3d." + std::to_string(k), "4 bytes");
        h.descriptors.push_back(*bytes);
      }
      if (!ReadHex(entry, c, "speakerAllocation3d", 4, h.speakerAllocation) ||
          !ReadHex(entry, c, "extra", kRoom, h.extra))
        return false;
      // ReadHex limits the size to four but would let fewer through. The parser takes an
      // allocation only after a descriptor, so one without any would not come back as an
      // allocation.
      if (!h.speakerAllocation.empty() && (h.speakerAllocation.size() != 4 || h.descriptors.empty()))
        return c.Fail("speakerAllocation3d", "4 bytes, after at least one descriptor");
      value = std::move(h);
      return true;
    }
    case kExtSpeakerLocation: {
      SpeakerLocationBlock s;
      const JsonValue* list = ListAt(entry, c, "speakers");
      if (!list) return false;
      for (std::size_t k = 0; k < list->items.size(); ++k) {
        ReadContext here = Item(c, "speakers", k);
        // A position (all three axes) is there with COORD alone.
        SpeakerLocationEntry e;
        // The presence of x decides the entry's size. Leaving it out while coordinates is true is
        // allowed, since the parser gives just that for a position cut short.
        e.bytes = list->items[k].Find("x") ? 5 : 2;
        JsonReader j{list->items[k], here.prefix, c.error, c.stored};
        Within<JsonReader> w{j, e.bytes};
        e.Fields(w);
        if (!c.error.empty()) return false;
        if (e.bytes == 5 && !e.coordinates) return here.Fail("x", "a position goes with coordinates set");
        s.entries.push_back(e);
      }
      if (!ReadHex(entry, c, "extra", 1, s.extra)) return false;
      value = std::move(s);
      return true;
    }
    case kExtInfoFrame: {
      InfoFrameDataBlock f;
      if (!ReadInt(entry, c, "vsifs", 0xFF, f.vsifs) ||
          !ReadInt(entry, c, "headerReserved", 0x1F, f.headerReserved) ||
          !ReadHex(entry, c, "header", 7, f.header))
        return false;
      // The length follows the bytes unless the document declares another, which is how a cut-off
      // header keeps its first byte. Seven is the limit for both because the length has three
      // bits.
      f.headerLength = static_cast<int>(f.header.size());
      if (entry.Find("declaredHeaderLength") && !ReadInt(entry, c, "declaredHeaderLength", 7, f.headerLength))
        return false;
      const JsonValue* list = ListAt(entry, c, "infoFrames");
      if (!list) return false;
      for (std::size_t k = 0; k < list->items.size(); ++k) {
        ReadContext here = Item(c, "infoFrames", k);
        const JsonValue& item = list->items[k];
        InfoFrameDataBlock::Entry e;
        if (!ReadInt(item, here, "type", 0x1F, e.type) ||
            (e.type == 1 && !ReadInt(item, here, "oui", 0xFFFFFF, e.oui)) ||
            !ReadHex(item, here, "data", 7, e.data))
          return false;
        e.length = static_cast<int>(e.data.size());
        if (item.Find("declaredLength") && !ReadInt(item, here, "declaredLength", 7, e.length)) return false;
        f.entries.push_back(std::move(e));
      }
      if (!ReadHex(entry, c, "extra", kRoom, f.extra)) return false;
      value = std::move(f);
      return true;
    }
    default:
      return c.Fail("payload", "missing");
  }
}

// The codec every extended kind shares: its typed value is chosen by the
// extended tag.
template <int Ext>
bool ParseCodec(const Bytes& payload, DataBlockValue& value) {
  // Stores the value even when it is raw; the result tells the caller whether a typed layout was
  // found.
  value = ParseExtended(Ext, payload);
  return !std::holds_alternative<RawDataBlock>(value);
}

Bytes EncodeCodec(const DataBlockValue& value) { return EncodeExtended(value); }

void WriteCodec(const DataBlockValue& value, JsonValue& entry) { std::visit(JsonWriterVisit{entry}, value); }

// The tag is a template parameter, not an argument, so that each kind gets a plain function with
// the signature the codec table shares.
template <int Ext>
bool ReadCodec(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
               std::vector<std::string>* stored) {
  ReadContext c{at, error, stored};
  return ReadTyped(entry, Ext, c, value);
}

template <int Ext>
constexpr DataBlockCodec Codec() {
  return {ParseCodec<Ext>, EncodeCodec, WriteCodec, ReadCodec<Ext>, PrintExtended};
}

}  // namespace

// Takes the payload after the extended tag. Each break leads to the raw result at the end. The
// size tests come before the parsers because several of these index their first bytes without
// checking.
DataBlockValue ParseExtended(int ext, const Bytes& p) {
  switch (ext) {
    case kExtVideoCapability:
      if (!p.empty()) return Fixed<VideoCapabilityKind>(p);
      break;
    case kExtColorimetry:
      if (!p.empty()) return Fixed<ColorimetryKind>(p);
      break;
    case kExtVesaDisplayDevice:
      if (!p.empty()) return Fixed<DisplayDeviceKind>(p);
      break;
    case kExtHdrStatic:
      if (p.size() >= 2) return Fixed<HdrStaticKind>(p);
      break;
    case kExtHdrDynamic:
      return ParseHdrDynamic(p);
    case kExtVideoFormatPreference:
      return VideoFormatPreferenceBlock{p};
    case kExtY420Video:
      return Y420VideoBlock{p};
    case kExtY420Map:
      return Y420MapBlock{p};
    case kExtVendorVideo:
      // The size is tested first because ReadOui needs three bytes; asking for more than three
      // also leaves at least one byte after the OUI.
      if (p.size() > kHeaderOuiLength && ReadOui(p) == kOuiHdr10Plus) return Fixed<Hdr10PlusKind>(p);
      if (p.size() > kHeaderOuiLength && ReadOui(p) == kOuiDolbyVision)
        if (std::optional<DolbyVisionBlock> d = ParseDolbyVision(p)) return *d;
      break;
    case kExtHdmiAudio:
      if (p.size() >= HdmiAudioFields::kSize) return ParseHdmiAudio(p);
      break;
    case kExtRoomConfiguration:
      if (p.size() >= 4) return Fixed<RoomConfigurationKind>(p);
      break;
    case kExtSpeakerLocation:
      return ParseSpeakerLocation(p);
    case kExtInfoFrame:
      if (p.size() >= 2) return ParseInfoFrame(p);
      break;
    case kExtTagEeodb:
      if (!p.empty()) return Fixed<EeodbKind>(p);
      break;
    case kExtSinkCapability: {
      // A block that ends between VRRmin and VRRmax's low byte cuts a field
      // in two: such a block stays raw.
      DataBlockValue value;
      if (SinkCapabilityKind::Codec::Parse(p, value) && SinkCapabilityKind::Codec::Encode(value) == p)
        return value;
      break;
    }
    default:
      break;
  }
  return RawDataBlock{p};
}

Bytes EncodeExtended(const DataBlockValue& value) {
  // Passed to std::visit by name so that out is still there afterwards. A raw block gives back its
  // own bytes, and a kind Encoder does not handle gives an empty payload.
  Encoder e;
  std::visit(e, value);
  return e.out;
}

// The vendor video tag has one codec for both of its layouts, so kHdr10PlusCodec also carries
// Dolby Vision blocks, chosen by OUI. The sink capability codec takes its functions straight from
// its layout, as ReadTyped has no case for that tag. The order of the members is parse, encode,
// write, read, print.
const DataBlockCodec kVideoCapabilityCodec = Codec<kExtVideoCapability>(),
                     kColorimetryCodec = Codec<kExtColorimetry>(),
                     kDisplayDeviceCodec = Codec<kExtVesaDisplayDevice>(),
                     kHdrStaticCodec = Codec<kExtHdrStatic>(), kHdrDynamicCodec = Codec<kExtHdrDynamic>(),
                     kVideoFormatPreferenceCodec = Codec<kExtVideoFormatPreference>(),
                     kY420VideoCodec = Codec<kExtY420Video>(), kY420MapCodec = Codec<kExtY420Map>(),
                     kHdr10PlusCodec = Codec<kExtVendorVideo>(), kHdmiAudioCodec = Codec<kExtHdmiAudio>(),
                     kRoomConfigurationCodec = Codec<kExtRoomConfiguration>(),
                     kSpeakerLocationCodec = Codec<kExtSpeakerLocation>(),
                     kInfoFrameCodec = Codec<kExtInfoFrame>(), kEeodbCodec = Codec<kExtTagEeodb>(),
                     kSinkCapabilityCodec{SinkCapabilityKind::Codec::Parse, SinkCapabilityKind::Codec::Encode,
                                          SinkCapabilityKind::Codec::Write, SinkCapabilityKind::Codec::Read,
                                          PrintExtended};

}  // namespace edid
