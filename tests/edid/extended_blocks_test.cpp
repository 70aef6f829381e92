// The extended-tag data blocks as typed values: every payload comes back
// byte for byte through the value and through its JSON, and the typed
// fields read what the bytes say.
#include <gtest/gtest.h>

#include <random>

#include "cta/DataBlocks.h"
#include "cta/private/ExtendedCodecs.h"
#include "model/JsonValue.h"

namespace edid {
namespace {

const DataBlockCodec* CodecOf(int ext, const Bytes& payload) {
  const DataBlockKind* kind = FindDataBlockKind(kDbExtended, ext, OuiOfPayload(kDbExtended, ext, payload));
  return kind ? kind->codec : nullptr;
}

bool Read(const std::string& json, int ext, DataBlockValue& value, std::string& error) {
  std::string parseError;
  const std::optional<JsonValue> entry = JsonValue::Parse(json, parseError);
  if (!entry) {
    error = parseError;
    return false;
  }
  const DataBlockCodec* codec = CodecOf(ext, {0x8B, 0x84, 0x90});
  return codec && codec->read && codec->read(*entry, "db.", value, error, nullptr);
}

// Through the JSON document's text, as `show --json | convert` takes it.
std::optional<Bytes> ThroughJson(int ext, const Bytes& payload, std::string& error) {
  const DataBlockValue parsed = ParseExtended(ext, payload);
  if (std::holds_alternative<RawDataBlock>(parsed)) return payload;
  JsonValue entry;
  CodecOf(ext, payload)->write(parsed, entry);
  DataBlockValue value;
  if (!Read(entry.Dump(), ext, value, error)) return std::nullopt;
  return EncodeExtended(value);
}

TEST(ExtendedBlocks, EveryPayloadOfEveryTagComesBack) {
  std::mt19937 random(41);
  std::vector<Bytes> payloads;
  for (std::size_t size = 0; size <= 30; ++size) {
    payloads.push_back(Bytes(size, 0x00));
    payloads.push_back(Bytes(size, 0xFF));
    for (int k = 0; k < 6; ++k) {
      Bytes p(size);
      for (auto& b : p) b = static_cast<std::uint8_t>(random());
      payloads.push_back(p);
    }
  }
  // Entries that fit, as real blocks hold them.
  payloads.push_back({0x03, 0x01, 0x00, 0x11, 0x03, 0x04, 0x00, 0x01});              // HDR dynamic
  payloads.push_back({0x20, 0x02, 0xAA, 0x01, 0x21, 0x03, 0x0C, 0x00, 0x55, 0x02});  // InfoFrame
  payloads.push_back({0x61, 0x05, 0x20, 0x30, 0x40, 0x22, 0x01, 0x40, 0x07, 0x41});  // speakers
  payloads.push_back({0x8B, 0x84, 0x90, 0x01});                                      // HDR10+
  // Dolby Vision in each version's layout, every bit random.
  for (const auto& [version, size] : {std::pair{0, 21}, {1, 7}, {1, 10}, {2, 7}, {3, 7}})
    for (int k = 0; k < 20; ++k) {
      Bytes p{0x46, 0xD0, 0x00};
      for (int i = 0; i < size; ++i) p.push_back(static_cast<std::uint8_t>(random()));
      p[3] = static_cast<std::uint8_t>((p[3] & 0x1F) | version << 5);
      payloads.push_back(p);
    }
  int typed = 0;
  for (int ext = 0; ext < 256; ++ext)
    for (const Bytes& p : payloads) {
      const DataBlockValue value = ParseExtended(ext, p);
      const bool isTyped = !std::holds_alternative<RawDataBlock>(value);
      typed += isTyped;
      ASSERT_EQ(EncodeExtended(value), p) << "extended tag " << ext;
      // The table takes the typed value, never its raw fallback.
      if (isTyped) {
        ASSERT_EQ(ParseDataBlock(kDbExtended, ext, p).index(), value.index()) << "extended tag " << ext;
      }
      std::string error;
      const std::optional<Bytes> back = ThroughJson(ext, p, error);
      ASSERT_TRUE(back) << "extended tag " << ext << ": " << error;
      ASSERT_EQ(*back, p) << "extended tag " << ext;
    }
  // Every kind but the raw ones took most payloads.
  EXPECT_GT(typed, 13 * 200);
}

TEST(ExtendedBlocks, FieldsReadTheirBits) {
  // Colorimetry BT2020YCC and BT2020RGB, MD0 and MD3, sRGB.
  const auto c = std::get<ColorimetryBlock>(ParseExtended(kExtColorimetry, {0xC0, 0x29}));
  EXPECT_EQ(c.colorimetry, (std::array<int, 8>{0, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(c.metadata, (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(c.more, (std::array<int, 4>{0, 1, 0, 0}));

  const auto h = std::get<HdrStaticBlock>(ParseExtended(kExtHdrStatic, {0x0D, 0x01, 0x60}));
  EXPECT_EQ(h.eotfs, (std::array<int, 4>{1, 0, 1, 1}));
  EXPECT_EQ(h.bytes, 3);
  EXPECT_EQ(h.maxLuminance, 0x60);

  // VRRmax is ten bits, its high two in the byte of VRRmin.
  const auto s = std::get<SinkCapabilityBlock>(
      ParseExtended(kExtSinkCapability, {0, 0, 1, 0x78, 0x80, 0x63, 0x22, 0x68, 0x78, 0x80, 0x35, 0x0F}));
  EXPECT_EQ(s.fields.version, 1);
  EXPECT_EQ(s.fields.vrrMin, 40);
  EXPECT_EQ(s.fields.vrrMax, 0x178);
  EXPECT_EQ(s.fields.maxFrlRate, 6);
  EXPECT_EQ(s.fields.dsc12a, 1);
  EXPECT_EQ(s.fields.dscMaxFrlRate, 3);
  EXPECT_EQ(s.fields.dscMaxSlices, 5);
  EXPECT_EQ(s.fields.dscTotalChunk, 15);

  // A vendor-specific entry's OUI comes before the bytes its length counts.
  const auto f = std::get<InfoFrameDataBlock>(
      ParseExtended(kExtInfoFrame, {0x00, 0x02, 0x21, 0x03, 0x0C, 0x00, 0x55, 0x07}));
  ASSERT_EQ(f.entries.size(), 2u);
  EXPECT_EQ(f.entries[0].oui, 0x000C03);
  EXPECT_EQ(f.entries[0].data, Bytes{0x55});
  EXPECT_EQ(f.entries[1].type, 7);

  // COORD set but the block ends: the speaker stays, without a position.
  const auto l = std::get<SpeakerLocationBlock>(
      ParseExtended(kExtSpeakerLocation, {0x61, 0x05, 0x20, 0x30, 0x41, 0x42, 0x02}));
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].bytes, 5);
  EXPECT_EQ(l.entries[0].position, (std::array<int, 3>{0x20, 0x30, 0x41}));
  EXPECT_EQ(l.entries[1].bytes, 2);

  // The display device block as edid-decode reads it: LVDS on 1 lane,
  // version 1.0, clocks 1 and 257 MHz (the maximum's high bits beside the
  // minimum), primary 4's x with its low bits two bytes before.
  Bytes dddb(30, 0);
  dddb[0] = 0x11, dddb[1] = 0x10, dddb[3] = 0x05, dddb[4] = 0x01, dddb[20] = 0x40, dddb[22] = 0x01;
  const auto d = std::get<DisplayDeviceBlock>(ParseExtended(kExtVesaDisplayDevice, dddb));
  EXPECT_EQ(d.interfaceType, 1);
  EXPECT_EQ(d.interfaceLanes, 1);
  EXPECT_EQ(d.interfaceVersion, 1);
  EXPECT_EQ(d.minClock, 1);
  EXPECT_EQ(d.maxClock, 257);
  EXPECT_EQ(d.primaries[0], 1 | 1 << 2);
  // A block that ends inside a field (the maximum clock) stays bytes.
  EXPECT_TRUE(
      std::holds_alternative<RawDataBlock>(ParseExtended(kExtVesaDisplayDevice, {0x11, 0x10, 0, 0x05})));

  // Too short for its kind: carried as bytes.
  EXPECT_TRUE(std::holds_alternative<RawDataBlock>(ParseExtended(kExtRoomConfiguration, {0x40, 0x01})));
  EXPECT_TRUE(std::holds_alternative<RawDataBlock>(ParseExtended(0x42, {0x40, 0x01})));
  // HDR10+ by its OUI; another vendor's video block is the vendor kind's.
  EXPECT_EQ(std::get<Hdr10PlusBlock>(ParseDataBlock(kDbExtended, kExtVendorVideo, {0x8B, 0x84, 0x90, 0x01}))
                .applicationVersion,
            1);
  EXPECT_EQ(
      std::get<VendorDataBlock>(ParseDataBlock(kDbExtended, kExtVendorVideo, {0x5C, 0x12, 0xCA, 0x2A})).oui,
      0xCA125C);
  // Dolby Vision version 1 in 7 bytes, as edid-decode reads it: DM 4.x,
  // 2160p60, P3, low latency, Bx and By two and four steps up.
  const auto dv = std::get<DolbyVisionBlock>(ParseDataBlock(
      kDbExtended, kExtVendorVideo, {0x46, 0xD0, 0x00, 0x2A, 0x18, 0x03, 0x51, 0x59, 0x99, 0xAA}));
  EXPECT_EQ(dv.version, 1);
  EXPECT_FALSE(dv.longForm);
  EXPECT_EQ(dv.dmVersion, 2);
  EXPECT_EQ(dv.supports2160p60, 1);
  EXPECT_EQ(dv.targetMaxLuminance, 12);
  EXPECT_EQ(dv.colorimetry, 1);
  EXPECT_EQ(dv.lowLatency, 1);
  EXPECT_EQ(dv.bx, 2);
  EXPECT_EQ(dv.by, 4);
  // Ry's five bits: the low bit of bytes 4 and 5, then three of byte 6.
  EXPECT_EQ(dv.ry, 1 | 1 << 1 | 2 << 2);
  // A size no version has stays bytes.
  EXPECT_TRUE(std::holds_alternative<RawDataBlock>(
      ParseDataBlock(kDbExtended, kExtVendorVideo, {0x46, 0xD0, 0x00, 0x2A, 0x18})));
}

// A block that ends inside a field (between its bytes) stays bytes, even
// with that field's bits 0: JSON would have no key for the byte.
TEST(ExtendedBlocks, BlockEndingInsideAFieldStaysBytes) {
  // The display device block's native width, bytes 5 and 6.
  EXPECT_TRUE(
      std::holds_alternative<RawDataBlock>(ParseDataBlock(kDbExtended, kExtVesaDisplayDevice, Bytes(6, 0))));
  EXPECT_FALSE(
      std::holds_alternative<RawDataBlock>(ParseDataBlock(kDbExtended, kExtVesaDisplayDevice, Bytes(7, 0))));
  // The HDMI Forum block's VRRmax, whose high bits share VRRmin's byte.
  const Bytes forum{0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x00, 0x00, 0x00, 0x28};
  EXPECT_TRUE(std::holds_alternative<RawDataBlock>(ParseDataBlock(kDbVendor, -1, forum)));
  Bytes whole = forum;
  whole.push_back(0x78);
  EXPECT_TRUE(std::holds_alternative<HdmiForumVsdb>(ParseDataBlock(kDbVendor, -1, whole)));
}

TEST(ExtendedBlocks, JsonNamesTheFieldsAndRefusesGaps) {
  JsonValue entry;
  kColorimetryCodec.write(ParseExtended(kExtColorimetry, {0xC0, 0x09}), entry);
  ASSERT_TRUE(entry.Find("MD0") && entry.Find("MD3"));
  EXPECT_TRUE(entry.Find("MD0")->boolean);
  EXPECT_TRUE(entry.Find("MD3")->boolean);
  EXPECT_FALSE(entry.Find("MD1")->boolean);
  EXPECT_FALSE(entry.Find("payload"));

  // HDR static metadata with two luminances: the third is absent, not 0.
  JsonValue hdr;
  kHdrStaticCodec.write(ParseExtended(kExtHdrStatic, {0x05, 0x01, 0x60, 0x50}), hdr);
  EXPECT_FALSE(hdr.Find("minLuminanceCode"));

  struct Case {
    const char* json;
    int ext;
    const char* error;
  };
  const Case cases[] = {
      // A luminance after a missing one has no byte to sit in.
      {R"({"eotfSdr": true, "eotfHdr": false, "eotfSmpteSt2084": false, "eotfHlg": false, "eotfReserved": 0,
          "metadataTypes": 1, "maxFrameAvgLuminanceCode": 3})",
       kExtHdrStatic, "db.maxFrameAvgLuminanceCode: follows a byte whose fields are missing"},
      // A byte begun is a byte whole.
      {R"({"eotfSdr": true})", kExtHdrStatic, "db.eotfHdr: missing"},
      {R"({"ycbcrQuantizationSelectable": true, "rgbQuantizationSelectable": false, "ptScan": 4,
          "itScan": 0, "ceScan": 0})",
       kExtVideoCapability, "db.ptScan: 4 does not fit this field"},
      {R"({"bitmapBytes": 1, "places": [8]})", kExtY420Map, "db.places.0: 8 is not within bitmapBytes"},
      {R"({"svds": [{"vic": 200, "native": true}]})", kExtY420Video, "db.svds.0.vic: 200 cannot be native"},
      {R"({"extensionCount": 1, "extra": "zz"})", kExtTagEeodb, "db.extra: hexadecimal bytes, at most 30"},
  };
  for (const Case& k : cases) {
    std::string error;
    DataBlockValue value;
    EXPECT_FALSE(Read(k.json, k.ext, value, error)) << k.json;
    EXPECT_EQ(error, k.error);
  }
}

}  // namespace
}  // namespace edid
