// The DisplayID model: every data block typed by its tag, and whatever the
// bytes, Encode(Parse(b)) == b and the JSON gives them back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "displayid/private/Blocks.h"
#include "displayid/private/DisplayId.h"
#include "edit/Edit.h"
#include "model/Model.h"
#include "model/ModelJson.h"
#include "report/Check.h"
#include "report/Json.h"
#include "test_data.h"
#include "test_edits.h"

using namespace edid;

namespace {

Bytes WithDisplayId(const Bytes& extension) {
  std::ifstream in(SamplePath("hp-omen-25.bin"), std::ios::binary);
  Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  image.resize(128);
  image[126] = 1;
  image.insert(image.end(), extension.begin(), extension.end());
  image.resize(256, 0);
  FixChecksums(image.data(), 2);
  return image;
}

// A section holding `blocks` (tag, revision, payload), its length and
// checksum right.
Bytes Section(int version, const std::vector<std::pair<std::array<int, 2>, Bytes>>& blocks) {
  Bytes b(128, 0);
  b[0] = 0x70;
  b[1] = static_cast<std::uint8_t>(version);
  std::size_t at = 5;
  for (const auto& [head, payload] : blocks) {
    b[at] = static_cast<std::uint8_t>(head[0]);
    b[at + 1] = static_cast<std::uint8_t>(head[1]);
    b[at + 2] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 3));
    at += 3 + payload.size();
  }
  b[2] = static_cast<std::uint8_t>(at - 5);
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i < at; ++i) sum = static_cast<std::uint8_t>(sum + b[i]);
  b[at] = static_cast<std::uint8_t>(-sum);
  return b;
}

void ExpectRoundTrip(const Bytes& image) {
  EXPECT_EQ(Encode(Parse(edid::Image(image))).bytes(), image);
  edid::Image back;
  std::vector<std::string> warnings;
  std::string error;
  const std::string json = ShowJson("x", "raw binary", edid::Image(image));
  ASSERT_TRUE(ReadShowJson(json, back, warnings, error)) << error << "\n" << json;
  EXPECT_EQ(back.bytes(), image) << json;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

const DisplayIdBlock& DisplayIdOf(const EdidModel& model) {
  return std::get<DisplayIdBlock>(model.blocks[1].value);
}

}  // namespace

// Each kind with fields at its natural size, shorter and longer, under
// random revisions and bytes; lengths that overrun the section or the block,
// and sections whose length byte is wrong.
TEST(DisplayIdModel, RandomSectionsRoundTrip) {
  // Tag and the payload size its fields take (or an entry's size).
  const std::pair<int, int> kKinds[] = {
      {0x00, 12}, {0x20, 14}, {0x01, 12}, {0x03, 20}, {0x04, 11}, {0x05, 3},  {0x06, 1},  {0x22, 20},
      {0x23, 2},  {0x24, 6},  {0x2A, 7},  {0x09, 15}, {0x25, 9},  {0x12, 22}, {0x28, 22}, {0x26, 11},
      {0x2B, 6},  {0x7E, 7},  {0x7F, 5},  {0x29, 16}, {0x81, 12}, {0x21, 29}, {0x10, 4},  {0x02, 9},
      {0x55, 3},  {0x07, 10}, {0x08, 8},  {0x0A, 6},  {0x0B, 6},  {0x11, 7},  {0x0C, 13}};
  std::mt19937 random(70);
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::pair<std::array<int, 2>, Bytes>> blocks;
    std::size_t used = 0;
    while (true) {
      const auto& [tag, size] = kKinds[random() % std::size(kKinds)];
      int length = size * static_cast<int>(1 + random() % 2);
      if (random() % 4 == 0) length = static_cast<int>(random() % 30);
      if (used + 3 + static_cast<std::size_t>(length) > 121) break;
      Bytes payload(static_cast<std::size_t>(length));
      for (auto& c : payload) c = static_cast<std::uint8_t>(random());
      const int revision = random() % 3 == 0 ? static_cast<int>(random() % 256) : 0;
      blocks.push_back({{tag, revision}, payload});
      used += 3 + payload.size();
      if (random() % 5 == 0) break;
    }
    Bytes b = Section(random() % 2 ? 0x12 : 0x20, blocks);
    switch (random() % 5) {
      case 0:  // a length byte of any value
        b[2] = static_cast<std::uint8_t>(random());
        break;
      case 1:  // a data block's length runs past the section
        if (!blocks.empty()) b[7] = static_cast<std::uint8_t>(b[7] + 1 + random() % 100);
        break;
      case 2:  // padding after the section checksum
        for (int i = 5 + b[2] + 1; i < 127; ++i)
          b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
        break;
      default:
        break;
    }
    ExpectRoundTrip(WithDisplayId(b));
    if (HasFatalFailure()) return;
  }
}

// What the parser makes of a kind: its fields when the payload holds them,
// its bytes when it is too short or of a kind without fields.
TEST(DisplayIdModel, DataBlocksAreTypedByTag) {
  Bytes tiled(22, 0);
  tiled[1] = 0x10;                   // two tiles across
  tiled[4] = 0xFF, tiled[5] = 0x0B;  // 3072 wide
  Bytes timing(20, 0);
  timing[4] = 0xFF, timing[5] = 0x0E;  // 3840 wide
  const Bytes image = WithDisplayId(Section(
      0x12, {{{0x12, 0}, tiled}, {{0x12, 0}, Bytes(21, 0)}, {{0x03, 0}, timing}, {{0x0C, 0}, Bytes(4, 1)}}));
  const EdidModel model = Parse(edid::Image(image));
  const DisplayIdBlock& d = DisplayIdOf(model);
  ASSERT_EQ(d.dataBlocks.size(), 4u);
  const auto* t = std::get_if<DisplayIdTiledData>(&d.dataBlocks[0].value);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->hTiles + 1, 2);
  EXPECT_EQ(t->tileWidth + 1, 3072);
  EXPECT_TRUE(std::holds_alternative<Bytes>(d.dataBlocks[1].value));
  const auto* timings = std::get_if<DisplayIdTimingData>(&d.dataBlocks[2].value);
  ASSERT_NE(timings, nullptr);
  ASSERT_EQ(timings->entries.size(), 1u);
  EXPECT_EQ(timings->entries[0].hActive + 1, 3840);
  EXPECT_TRUE(std::holds_alternative<Bytes>(d.dataBlocks[3].value));

  // DisplayID 2.0's display parameters, as edid-decode reads these bytes:
  // 1000.0 mm x 720.0 mm, 3840x2160, primary 1 at (0.082031, 0.330566),
  // gamma 2.20.
  const Bytes parameters = {0x10, 0x27, 0x20, 0x1c, 0x00, 0x0f, 0x70, 0x08, 0x00, 0x50,
                            0xa1, 0x54, 0x60, 0x39, 0x99, 0x22, 0x61, 0x0f, 0x40, 0x41,
                            0x54, 0x00, 0x5c, 0x00, 0x58, 0x01, 0x00, 0x35, 0x78};
  const EdidModel two = Parse(edid::Image(WithDisplayId(Section(0x20, {{{0x21, 0}, parameters}}))));
  const auto* p = std::get_if<DisplayIdParameters2Data>(&DisplayIdOf(two).dataBlocks[0].value);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->hSize, 10000);
  EXPECT_EQ(p->vPixels, 2160);
  EXPECT_EQ(p->chromaticity[0], 336);   // 0.082031 * 4096
  EXPECT_EQ(p->chromaticity[1], 1354);  // 0.330566 * 4096
  EXPECT_EQ(p->gamma + 100, 220);

  // Colour characteristics with one primary at (0.0820, 0.3306) and one
  // white point at (0.5859, 0.5984), temporal, as edid-decode reads them.
  const EdidModel color = Parse(
      edid::Image(WithDisplayId(Section(0x12, {{{0x02, 0}, {0x91, 0x50, 0xa1, 0x54, 0x60, 0x39, 0x99}}}))));
  const auto* c = std::get_if<DisplayIdColorData>(&DisplayIdOf(color).dataBlocks[0].value);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->temporal);
  ASSERT_EQ(c->points.size(), 2u);
  EXPECT_EQ(c->points[0].x, 336);
  EXPECT_EQ(c->points[1].x, 2400);
  EXPECT_EQ(c->points[1].y, 2451);
}

// A typed field changed in the document changes the bytes the decoders
// read, and the mode list follows.
TEST(DisplayIdModel, DocumentFieldsTakeEffect) {
  Bytes timing(20, 0);
  timing[0] = 0x4F, timing[1] = 0x48;  // 185.76 MHz
  timing[3] = 0x80;
  timing[4] = 0xFF, timing[5] = 0x0E;    // 3840
  timing[6] = 0x9F, timing[7] = 0x00;    // blank 160
  timing[8] = 0x2F, timing[10] = 0x1F;   // front 48, sync 32
  timing[12] = 0x6F, timing[13] = 0x08;  // 2160
  timing[14] = 0x3D, timing[16] = 0x02, timing[18] = 0x04;
  const Bytes image = WithDisplayId(Section(0x12, {{{0x03, 0}, timing}}));
  std::string error;
  std::optional<JsonValue> document =
      JsonValue::Parse(ShowJson("x", "raw binary", edid::Image(image)), error);
  ASSERT_TRUE(document);
  JsonValue* width = const_cast<JsonValue*>(Lookup(*document, "blocks.1.dataBlocks.0.timings.0.hActive"));
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->Dump(), "3840");
  width->text = "1920";
  ModelReadResult result;
  ASSERT_TRUE(ReadModelJson(*document, result, error)) << error;
  const Bytes changed = Encode(result.model).bytes();
  EXPECT_EQ(changed[128 + 5 + 3 + 4], 0x7F);
  EXPECT_EQ(changed[128 + 5 + 3 + 5], 0x07);
  const DisplayIdInfo info = DecodeDisplayId(changed.data() + 128);
  ASSERT_EQ(info.timings.size(), 1u);
  EXPECT_EQ(info.timings[0].timing.hActive, 1920);
  EXPECT_EQ(info.timings[0].timing.vActive, 2160);
}

// A derived key of a DisplayID block is refused, naming the data block (or
// the entry) that sets it; a stored one takes effect.
TEST(DisplayIdModel, DerivedKeysNameTheirDataBlock) {
  std::ifstream in(SamplePath("apple-xdr-6k-tile0.bin"), std::ios::binary);
  const Bytes sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const struct {
    const char* set;
    const char* says;
  } refused[] = {
      {"blocks.2.detailedTimings.1.hActive=1920", "blocks.2.dataBlocks.5.timings.1.hActive"},
      {"blocks.2.tiledDisplay.hTiles=3", "blocks.2.dataBlocks.3.hTiles"},
      {"blocks.2.sectionChecksumOk=true", "blocks.2.sectionChecksum"},
      {"blocks.2.version=\"2.0\"", "blocks.2.sectionVersion"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.set);
    Bytes image = sample;
    std::string error;
    EXPECT_FALSE(SetFieldsOf(image, {c.set}, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(image, sample);
  }
  Bytes image = sample;
  std::string error;
  ASSERT_TRUE(SetFieldsOf(image, {"blocks.2.dataBlocks.3.hTiles=3"}, error)) << error;
  EXPECT_EQ(DecodeTiledDisplay(DecodeDisplayId(image.data() + 2 * 128))->hTiles, 3);
}

// The supported timing bitmaps are edited as the list of codes set; a code
// the bitmap has no bit for is refused, and a bitmap shorter than its kind
// stays bytes.
TEST(DisplayIdModel, SupportedTimingBitmapsAreTheirCodes) {
  const Bytes sample = WithDisplayId(Section(0x12, {{{0x07, 0}, Bytes(10, 0)},
                                                    {{0x08, 0}, {0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x5A}},
                                                    {{0x07, 0}, Bytes(9, 0xFF)}}));
  const EdidModel model = Parse(edid::Image(sample));
  const DisplayIdBlock& d = DisplayIdOf(model);
  const auto* vics = std::get_if<DisplayIdCodeMapData>(&d.dataBlocks[1].value);
  ASSERT_NE(vics, nullptr);
  EXPECT_EQ(vics->codes, (std::vector<int>{1, 64}));
  EXPECT_EQ(vics->rest, Bytes{0x5A});
  EXPECT_TRUE(std::holds_alternative<Bytes>(d.dataBlocks[2].value));

  Bytes image = sample;
  std::string error;
  ASSERT_TRUE(SetFieldsOf(image, {"blocks.1.dataBlocks.0.dmtIds=[1,10,80]"}, error)) << error;
  EXPECT_EQ(Bytes(image.begin() + 128 + 8, image.begin() + 128 + 18),
            (Bytes{0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x80}));
  for (const char* set : {"blocks.1.dataBlocks.0.dmtIds=[81]", "blocks.1.dataBlocks.1.vics=[65]",
                          "blocks.1.dataBlocks.1.vics=[0]", "blocks.1.dataBlocks.1.vics=[\"1\"]"}) {
    SCOPED_TRACE(set);
    Bytes refused = sample;
    EXPECT_FALSE(SetFieldsOf(refused, {set}, error));
    EXPECT_NE(error.find("a code from 1 to"), std::string::npos) << error;
    EXPECT_EQ(refused, sample);
  }
}

// An edit inside a DisplayID section keeps the section whole: its length
// follows its data blocks and a right section checksum stays right, so
// check finds nothing new; a section checksum set by hand stays as set.
TEST(DisplayIdModel, EditsKeepTheSectionWhole) {
  std::ifstream in(SamplePath("lg-ultrafine-displayid.bin"), std::ios::binary);
  const Bytes sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto sectionFindings = [](const Bytes& image) {
    std::string out;
    for (const CheckFinding& f : CheckEdid(edid::Image(image)))
      if (f.block == 1 && f.code.rfind("displayid", 0) == 0) out += (f.ok ? "ok " : "FAULT ") + f.text + "\n";
    return out;
  };
  const std::string clean = sectionFindings(sample);
  ASSERT_EQ(clean.find("FAULT"), std::string::npos) << clean;
  for (const char* set :
       {"blocks.1.dataBlocks.2.timings.0.hActive=1920", "blocks.1.dataBlocks.0.rest=\"00ff\""}) {
    SCOPED_TRACE(set);
    Bytes image = sample;
    std::string error;
    ASSERT_TRUE(SetFieldsOf(image, {set}, error)) << error;
    EXPECT_NE(image, sample);
    EXPECT_EQ(sectionFindings(image).find("FAULT"), std::string::npos) << sectionFindings(image);
  }
  // Zeros inside the section give way before its length grows.
  Bytes tight = WithDisplayId(Section(0x12, {{{0x03, 0}, Bytes(20, 0x11)}}));
  std::string error;
  ASSERT_TRUE(SetFieldsOf(tight, {"blocks.1.dataBlocks.0.rest=\"0000\""}, error)) << error;
  EXPECT_EQ(tight[128 + 2], 3 + 20 + 2);
  EXPECT_EQ(sectionFindings(tight).find("FAULT"), std::string::npos) << sectionFindings(tight);
  Bytes image = sample;
  ASSERT_TRUE(SetFieldsOf(image, {"blocks.1.dataBlocks.0.rest=\"00\"", "blocks.1.sectionChecksum=0"}, error))
      << error;
  EXPECT_EQ(image[128 + 2], sample[128 + 2]);
  EXPECT_EQ(image[128 + 5 + image[128 + 2]], 0);
}
