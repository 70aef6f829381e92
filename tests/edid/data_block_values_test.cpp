// The table of data-block kinds: each payload becomes its kind's typed value
// when the kind's fields give its bytes back, raw otherwise, and the typed
// values' JSON keys write their bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "cta/Cea.h"
#include "cta/DataBlocks.h"
#include "edit/Edit.h"
#include "model/ModelJson.h"
#include "report/Json.h"
#include "test_data.h"

namespace {

using namespace edid;

Bytes FromHexText(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(DataBlockValues, EachPayloadTypedByItsKindOrRaw) {
  const struct {
    int tag, ext;
    const char* payload;
    std::size_t alternative;  // index in DataBlockValue
  } cases[] = {
      {2, -1, "10859004", 1},    // VICs, one native
      {2, -1, "", 1},            // an empty list is still a list
      {1, -1, "0907071507", 2},  // a SAD and two stray bytes
      {4, -1, "010000", 3},      // speakers
      {4, -1, "0100", 0},        // too short for the speaker bits
      {4, -1, "4f0000aa", 3},    // the fourth byte carried
      {3, -1, "5c12ca0107", 4},  // an OUI no kind types
      {3, -1, "5c12", 0},        // too short for an OUI
      {5, -1, "0102", 0},        // a kind with no fields of its own
      {0, -1, "ffff", 0},        // reserved tag
      {7, 0x08, "c003", 0},      // an extended kind with no fields of its own
  };
  std::ifstream in(SamplePath("dell-u2412m.bin"), std::ios::binary);
  Bytes base((std::istreambuf_iterator<char>(in)), {});
  base.resize(128);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + " " + c.payload);
    const Bytes payload = FromHexText(c.payload);
    CtaDataBlock db{c.tag, c.ext, ParseDataBlock(c.tag, c.ext, payload)};
    EXPECT_EQ(db.value.index(), c.alternative);
    EXPECT_EQ(DataBlockPayload(db), payload);
    // And through the document: a CTA block holding just this block.
    Bytes image = base;
    image.resize(256, 0);
    image[126] = 1;
    image[128] = 0x02, image[129] = 3;
    image[130] = static_cast<std::uint8_t>(4 + 1 + (c.ext >= 0) + payload.size());
    image[132] = static_cast<std::uint8_t>(c.tag << 5 | (payload.size() + (c.ext >= 0)));
    if (c.ext >= 0) image[133] = static_cast<std::uint8_t>(c.ext);
    std::copy(payload.begin(), payload.end(), image.begin() + 133 + (c.ext >= 0));
    edid::Image back;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(ReadShowJson(ShowJson("x", "raw binary", edid::Image(image)), back, warnings, error))
        << error;
    EXPECT_EQ(back.bytes(), image);
  }
  const DataBlockValue video = ParseDataBlock(2, -1, FromHexText("1085"));
  EXPECT_EQ(std::get<VideoDataBlock>(video).svds, (std::vector<VicEntry>{{16, false}, {5, true}}));
  const DataBlockValue vendor = ParseDataBlock(3, -1, FromHexText("5c12ca0107"));
  EXPECT_EQ(std::get<VendorDataBlock>(vendor).oui, 0xCA125C);
  EXPECT_EQ(std::get<VendorDataBlock>(vendor).data, FromHexText("0107"));
}

// The HDMI block's groups land in their fields, and a 3D length that runs
// past the block leaves its HDMI VICs typed and its 3D bytes carried.
TEST(DataBlockValues, HdmiGroups) {
  const auto full =
      std::get<HdmiVsdb>(ParseDataBlock(3, -1, FromHexText("030c001000b83ce01020112180430102001810aa")));
  EXPECT_EQ(full.address, (std::array<int, 4>{1, 0, 0, 0}));
  ASSERT_TRUE(full.features && full.maxTmds && full.presence && full.latency && full.interlacedLatency);
  EXPECT_EQ(full.features->supportsAi, 1);
  EXPECT_EQ(full.features->dc48, 0);
  EXPECT_EQ(full.features->dcY444, 1);
  EXPECT_EQ(*full.maxTmds, 60);
  EXPECT_EQ(full.latency->video, 0x10);
  EXPECT_EQ(full.interlacedLatency->audio, 0x21);
  ASSERT_TRUE(full.video && full.threeD);
  EXPECT_EQ(full.video->hdmiVics, (std::vector<int>{1, 2}));
  ASSERT_EQ(full.threeD->orders.size(), 2u);
  EXPECT_EQ(full.threeD->orders[1].place, 1);
  EXPECT_EQ(full.threeD->orders[1].structure, 8);
  EXPECT_EQ(full.threeD->orders[1].detail, 1);
  EXPECT_EQ(full.extra, FromHexText("aa"));

  const auto cut = std::get<HdmiVsdb>(ParseDataBlock(3, -1, FromHexText("030c0010000000200025010000")));
  ASSERT_TRUE(cut.video);
  EXPECT_FALSE(cut.latency);
  EXPECT_EQ(cut.video->hdmiVics, (std::vector<int>{1}));
  EXPECT_FALSE(cut.threeD);
  EXPECT_EQ(cut.length3d, 5);
  EXPECT_EQ(cut.extra, FromHexText("0000"));
}

// Every block of the samples whose kind has fields, at a length the kind
// allows, comes out typed: a kind that rejects real blocks is caught here.
TEST(DataBlockValues, RealBlocksOfTypedKindsAreTyped) {
  int typed = 0;
  for (const auto& path : SampleFiles()) {
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    for (const ModelBlock& block : Parse(edid::Image(bytes)).blocks) {
      const auto* cta = std::get_if<CtaBlock>(&block.value);
      if (!cta) continue;
      for (const CtaDataBlock& db : cta->dataBlocks) {
        const DataBlockKind* kind = KindOf(db);
        if (!kind || !kind->codec || !kind->codec->parse) continue;
        const std::size_t length = DataBlockPayload(db).size() + (db.extendedTag >= 0);
        if (static_cast<int>(length) < kind->minLength || length % kind->step) continue;
        EXPECT_FALSE(std::holds_alternative<RawDataBlock>(db.value))
            << path.filename() << ": " << kind->name << " of length " << length;
        ++typed;
      }
    }
  }
  EXPECT_GT(typed, 100);
}

// A typed key set in the document writes its bits, and only those.
TEST(DataBlockValues, TypedKeysWriteTheirBytes) {
  std::ifstream in(SamplePath("dell-p2415q-hdmi2.0.bin"), std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  const struct {
    const char* path;
    const char* value;
    std::size_t byte;  // the byte of the image that changes
    int becomes;
  } cases[] = {
      {"blocks.1.dataBlocks.2.allocation", "5", 128 + 34, 0x05},  // speakers, first byte
      {"blocks.1.dataBlocks.1.sads.0.channels", "8", 128 + 30, 0x0F},
      {"blocks.1.dataBlocks.0.svds.1.vic", "6", 128 + 6, 0x06},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    JsonValue document = *JsonValue::Parse(ShowJson("x", "raw binary", edid::Image(bytes)), error);
    *const_cast<JsonValue*>(Lookup(document, c.path)) = *JsonValue::Parse(c.value, error);
    edid::Image back;
    std::vector<std::string> warnings;
    ASSERT_TRUE(ReadShowJson(document.Dump(), back, warnings, error)) << error;
    ASSERT_EQ(back.Size(), bytes.size());
    EXPECT_EQ(back.bytes()[c.byte], c.becomes);
    for (std::size_t i = 128; i < 255; ++i)
      if (i != c.byte) {
        EXPECT_EQ(back.bytes()[i], bytes[i]) << "byte " << i;
      }
  }
}

// A list set shorter shortens its block; the blocks and timings after it
// move up with the descriptor offset.
TEST(DataBlockValues, ASetListResizesItsBlock) {
  std::ifstream in(SamplePath("dell-p2415q-hdmi2.0.bin"), std::ios::binary);
  Image image(Bytes((std::istreambuf_iterator<char>(in)), {}));
  const CeaInfo before = DecodeCea(ParseCtaBlock(image.Block(1)));
  ASSERT_EQ(before.hdmiVics.size(), 3u);
  std::string error;
  ASSERT_TRUE(SetFields(image, {"blocks.1.dataBlocks.3.video.hdmiVics=[1]"}, error)) << error;
  const CeaInfo after = DecodeCea(ParseCtaBlock(image.Block(1)));
  ASSERT_EQ(after.hdmiVics.size(), 1u);
  EXPECT_EQ(after.hdmiVics[0].vic, 1);
  EXPECT_EQ(after.dtdOffset, before.dtdOffset - 2);
  EXPECT_EQ(after.detailedTimings.size(), before.detailedTimings.size());
  EXPECT_EQ(after.dataBlocks.size(), before.dataBlocks.size());
  EXPECT_TRUE(ChecksumOk(image.Block(1)));
}

// A document whose fields would not read back from their bytes is refused,
// naming the block or the key: a flag turned off under the fields it
// announces, or a byte's fields taken out from under the bytes after it.
TEST(DataBlockValues, FieldsThatWouldNotReadBackAreRefused) {
  const std::string hdmi = "blocks.1.dataBlocks.5", forum = "blocks.1.dataBlocks.6";
  const struct {
    std::string path;
    std::vector<std::string> remove;  // keys taken out of the object at `path`
    std::string set;                  // or one set to false
    std::string says;
  } cases[] = {
      {hdmi, {}, "presence.hdmiVideo", hdmi + ":"},
      {forum,
       {"maxFrlRate", "uhdVic", "dc48bit420", "dc36bit420", "dc30bit420"},
       "",
       forum + ".fapaEndExtended"},
  };
  std::ifstream in(SamplePath("samsung-q800t-hdmi2.1.bin"), std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    JsonValue document = *JsonValue::Parse(ShowJson("x", "raw binary", edid::Image(bytes)), error);
    auto* entry = const_cast<JsonValue*>(Lookup(document, c.path));
    ASSERT_TRUE(entry && entry->Find("oui"));
    for (const std::string& key : c.remove)
      std::erase_if(entry->members, [&](const auto& m) { return m.first == key; });
    if (!c.set.empty()) *const_cast<JsonValue*>(Lookup(*entry, c.set)) = *JsonValue::Parse("false", error);
    ModelReadResult read;
    EXPECT_FALSE(ReadModelJson(document, read, error));
    EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
  }
}

}  // namespace
