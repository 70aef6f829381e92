#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <random>
#include <string>

#include "base/Base.h"
#include "cta/Cea.h"
#include "edit/Edit.h"
#include "io/Import.h"
#include "model/Blocks.h"
#include "model/Kinds.h"
#include "model/ModelJson.h"
#include "report/Check.h"
#include "report/Json.h"
#include "report/Summary.h"
#include "test_data.h"
#include "test_edits.h"

namespace {

using edid::Bytes;

Bytes ReadSample(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// bytes -> model -> bytes and bytes -> JSON -> bytes, with no warning on the
// way back (a document nobody changed has no changed derived key).
void ExpectRoundTrip(const Bytes& bytes) {
  EXPECT_EQ(edid::Encode(edid::Parse(edid::Image(bytes))).bytes(), bytes);
  const std::string json = edid::ShowJson("x", "raw binary", edid::Image(bytes));
  edid::Image back;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(edid::ReadShowJson(json, back, warnings, error)) << error << "\n" << json;
  EXPECT_EQ(back.bytes(), bytes) << json;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST(EdidModel, EverySampleRoundTrips) {
  int count = 0;
  for (const auto& path : SampleFiles()) {
    SCOPED_TRACE(path.filename().string());
    ExpectRoundTrip(ReadSample(path));
    ++count;
  }
  EXPECT_GT(count, 50);
}

// Garbage, flipped bytes of real images, odd lengths and more than four
// blocks: whatever the bytes, they come back.
TEST(EdidModel, MutatedAndRandomImagesRoundTrip) {
  std::mt19937 random(41);
  const auto samples = SampleFiles();
  for (int round = 0; round < 400; ++round) {
    Bytes bytes;
    if (round % 4 == 0) {
      bytes.resize(128 * (1 + random() % 6) + (round % 8 == 0 ? random() % 128 : 0));
      for (auto& c : bytes) c = static_cast<std::uint8_t>(random());
      if (bytes.size() > 128) bytes[128] = 0x02;  // a CTA block's tag, its fields garbage
    } else {
      bytes = ReadSample(samples[random() % samples.size()]);
      for (int flips = 1 + random() % 12; flips > 0; --flips)
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectRoundTrip(bytes);
    if (HasFatalFailure()) return;
  }
}

// The base block's readers read the model while the CTA and VTB ones still
// decode descriptor bytes: both must see the same timing, flags and codes,
// whatever the bytes.
void ExpectBaseReadsAsItsBytes(const Bytes& bytes) {
  if (bytes.size() < 128) return;
  const edid::EdidModel model = edid::Parse(edid::Image(bytes));
  const auto& base = std::get<edid::BaseBlock>(model.blocks.front().value);
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t* d = bytes.data() + 54 + 18 * k;
    const std::optional<edid::Timing> expected = edid::DecodeDescriptor(d);
    const auto* dtd = std::get_if<edid::DetailedTimingDescriptor>(&base.descriptors[k].value);
    ASSERT_EQ(dtd != nullptr, expected.has_value()) << "descriptor " << k + 1;
    if (!dtd) continue;
    EXPECT_EQ(edid::TimingOf(*dtd), *expected) << "descriptor " << k + 1;
    EXPECT_EQ(edid::FlagsOf(*dtd), d[17]) << "descriptor " << k + 1;
  }
  for (int k = 0; k < 8; ++k) {
    const auto fromBytes = edid::DecodeStandardTiming(bytes.data() + 38 + 2 * k, bytes[18], bytes[19]);
    const auto fromModel = edid::DecodeStandardTiming(base.standardTimings[k], base.version, base.revision);
    ASSERT_EQ(fromModel.has_value(), fromBytes.has_value()) << "standard timing " << k + 1;
    if (!fromModel) continue;
    EXPECT_EQ(fromModel->origin, fromBytes->origin);
    EXPECT_EQ(edid::ModeText(fromModel->mode), edid::ModeText(fromBytes->mode));
    EXPECT_EQ(fromModel->mode.pixelClockKHz, fromBytes->mode.pixelClockKHz);
  }
  const edid::BaseInfo info = edid::DecodeBase(model);
  int established = 0;
  for (int i = 35; i < 38; ++i) established += std::popcount(bytes[i]);
  EXPECT_EQ(info.established.size() + std::popcount(static_cast<unsigned>(info.manufacturerTimings)),
            static_cast<std::size_t>(established));
  const edid::BlockChecksum sum = edid::ChecksumOf(base);
  EXPECT_EQ(sum.stored, bytes[127]);
  EXPECT_EQ(sum.correct, edid::CorrectChecksum(bytes.data()));
}

TEST(EdidModel, BaseBlockReadsAsItsBytes) {
  std::mt19937 random(6);
  const auto samples = SampleFiles();
  for (const auto& path : samples) {
    SCOPED_TRACE(path.filename().string());
    ExpectBaseReadsAsItsBytes(ReadSample(path));
  }
  for (int round = 0; round < 300; ++round) {
    Bytes bytes = ReadSample(samples[random() % samples.size()]);
    for (int flips = 1 + random() % 16; flips > 0; --flips)
      bytes[random() % 128] = static_cast<std::uint8_t>(random());
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectBaseReadsAsItsBytes(bytes);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

namespace {

using edid::JsonValue;

Bytes Sample() { return ReadSample(SamplePath("lg-oled-c9-hdmi.bin")); }

JsonValue Document(const Bytes& bytes) {
  std::string error;
  return *JsonValue::Parse(edid::ShowJson("x", "raw binary", edid::Image(bytes)), error);
}

JsonValue& At(JsonValue& document, const std::string& path) {
  return *const_cast<JsonValue*>(edid::Lookup(document, path));
}

// A document changed by hand: stored keys take effect, a derived key that
// no longer matches is ignored with a warning naming what sets it, and a
// block the document calls right gets its checksum made right.
TEST(EdidModelJson, StoredKeysTakeEffectDerivedOnesWarn) {
  const Bytes bytes = Sample();
  JsonValue document = Document(bytes);
  At(document, "blocks.0.gamma").text = "2.4";
  At(document, "blocks.0.preferred.hActive").text = "1";
  edid::Image back;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(edid::ReadShowJson(document.Dump(), back, warnings, error)) << error;
  ASSERT_EQ(back.Size(), bytes.size());
  EXPECT_EQ(back.bytes()[23], 140);
  EXPECT_TRUE(edid::ChecksumOk(back.bytes().data()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 23 || i == 127) continue;
    EXPECT_EQ(back.bytes()[i], bytes[i]) << "byte " << i;
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("blocks.0.preferred.hActive"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("blocks.0.detailedTimings.0.hActive"), std::string::npos) << warnings[0];
}

TEST(EdidModelJson, BadDocumentsAreRefusedNamingTheKey) {
  const struct {
    const char* path;
    const char* value;
    const char* says;
  } cases[] = {
      {"blocks.0.gamma", "9", "blocks.0.gamma"},
      {"blocks.0.manufacturer", "\"abc\"", "blocks.0.manufacturer"},
      {"blocks.0.detailedTimings.0.hFront", "5000", "blocks.0.detailedTimings.0.hFront"},
      {"blocks.0.detailedTimings.0.sync", "\"none\"", "blocks.0.detailedTimings.0.sync"},
      {"blocks.1.dataBlocks.4.ptScan", "4", "blocks.1.dataBlocks.4.ptScan"},
      {"blocks.1.dataBlocks.4", "{\"tag\": 7, \"extendedTag\": 0, \"payload\": \"zz\"}",
       "blocks.1.dataBlocks.4.payload"},
      {"blocks.1.dataBlocks.2.address.a", "16", "blocks.1.dataBlocks.2.address.a"},
      {"blocks.1.dataBlocks.3.maxTmdsRateMHz", "601", "blocks.1.dataBlocks.3.maxTmdsRateMHz"},
      {"blocks.1.dataBlocks.1.sads.0.channels", "9", "blocks.1.dataBlocks.1.sads.0.channels"},
      {"blocks.1.dataBlocks.0.svds.0.vic", "130", "blocks.1.dataBlocks.0.svds.0.vic"},
      {"blocks.1.dataBlocks.0.svds.0", "{\"vic\": 100, \"native\": true}",
       "blocks.1.dataBlocks.0.svds.0.vic"},
      {"blocks.0.standardTimingCodes", "[]", "blocks.0.standardTimingCodes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    JsonValue document = Document(Sample());
    std::string error;
    At(document, c.path) = *JsonValue::Parse(c.value, error);
    edid::ModelReadResult read;
    EXPECT_FALSE(edid::ReadModelJson(document, read, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// A CTA-861 block too full for its 123 bytes is refused, not cut short.
TEST(EdidModelJson, OverfullCtaBlockIsRefused) {
  JsonValue document = Document(Sample());
  std::string error;
  At(document, "blocks.1.dataBlocks.4") =
      *JsonValue::Parse(R"({"tag": 7, "extendedTag": 0, "payload": ")" + std::string(60, 'a') + "\"}", error);
  edid::ModelReadResult read;
  EXPECT_FALSE(edid::ReadModelJson(document, read, error));
  EXPECT_NE(error.find("123"), std::string::npos) << error;
}

// The document is an input form of its own, told by its content.
TEST(EdidModelJson, ImportReadsTheDocument) {
  const Bytes bytes = Sample();
  edid::ImportResult image;
  std::string error;
  ASSERT_TRUE(
      edid::ParseEdidContent("  \n" + edid::ShowJson("x", "raw binary", edid::Image(bytes)), image, error))
      << error;
  EXPECT_EQ(image.format, edid::EdidFormat::Json);
  EXPECT_EQ(image.image.bytes(), bytes);
  EXPECT_FALSE(edid::ParseEdidContent("{\"blocks\": [{}]}", image, error));
  EXPECT_NE(error.find("blocks.0."), std::string::npos) << error;
}

TEST(EdidSetFields, StoredPathsChangeTheirBitsAndTheChecksum) {
  const Bytes bytes = Sample();
  const struct {
    const char* set;
    std::size_t byte;
    int value;
  } cases[] = {
      {"blocks.0.gamma=2.4", 23, 140},
      {"blocks.1.underscan=false", 128 + 3, 0x71},
      {"blocks.0.detailedTimings.0.hFront=180", 54 + 8, 180},
      {"blocks.0.features.dpmsStandby=true", 24, 0x8A},
      {"blocks.0.manufacturer=ABC", 9, 0x43},
      {"blocks.0.chromaticity.white.x=0.5", 33, 0x80},
      {"blocks.1.dataBlocks.0.svds.8.native=true", 128 + 13, 0x80 | 16},  // the ninth SVD, VIC 16
      {"blocks.1.dataBlocks.1.sads.0.channels=8", 128 + 36, 0x0F},        // LPCM, 8 channels
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    Bytes image = bytes;
    std::string error;
    ASSERT_TRUE(SetFieldsOf(image, {c.set}, error)) << error;
    EXPECT_EQ(image[c.byte], c.value);
    EXPECT_TRUE(edid::ChecksumOk(image.data() + c.byte / 128 * 128));
    // Only the block set changes.
    const std::size_t other = c.byte < 128 ? 128 : 0;
    EXPECT_TRUE(std::equal(image.begin() + other, image.begin() + other + 128, bytes.begin() + other));
  }
}

// A field set to its own value changes no byte, not even a wrong checksum.
TEST(EdidSetFields, OwnValueChangesNothing) {
  Bytes image = Sample();
  image[127] ^= 0x55;
  const Bytes before = image;
  std::string error;
  ASSERT_TRUE(SetFieldsOf(image, {"blocks.0.gamma=2.2", "blocks.1.revision=3", "blocks.0.week=1"}, error))
      << error;
  EXPECT_EQ(image, before);
}

TEST(EdidSetFields, RefusalsNameWhatToSetAndChangeNothing) {
  const struct {
    std::vector<std::string> sets;
    const char* says;
  } cases[] = {
      {{"blocks.0.gamma=2.4", "blocks.0.preferred.hActive=800"}, "blocks.0.detailedTimings.0.hActive"},
      {{"blocks.0.checksumOk=true"}, "blocks.0.checksum"},
      {{"blocks.0.established=[]"}, "blocks.0.establishedMask"},
      {{"blocks.1.vics.0.vic=16"}, "blocks.1.dataBlocks"},
      {{"blocks.0.nothing=1"}, "no such key"},
      {{"blocks.0.gamma"}, "PATH=VALUE"},
      {{"blocks.0.week=256"}, "blocks.0.week"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets.back());
    Bytes image = Sample();
    std::string error;
    EXPECT_FALSE(SetFieldsOf(image, c.sets, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(image, Sample());
  }
}

}  // namespace

namespace {

// A detailed timing after a dummy descriptor in a CTA-861 block is still
// the monitor's: the decoders and the model both keep it.
TEST(EdidModel, TimingAfterDummyDescriptorInCtaBlock) {
  Bytes image = Sample();
  std::uint8_t* cta = image.data() + 128;
  std::fill(cta + 1, cta + 128, 0);
  cta[1] = 3;
  cta[2] = 4;                                                   // no data blocks
  cta[4 + 3] = 0x10;                                            // a dummy descriptor
  std::copy(image.begin() + 54, image.begin() + 72, cta + 22);  // then the base block's first timing
  cta[127] = edid::CorrectChecksum(cta);
  const edid::CeaInfo info = edid::DecodeCea(edid::ParseCtaBlock(cta));
  ASSERT_EQ(info.detailedTimings.size(), 1u);
  EXPECT_EQ(info.detailedTimings[0].offset, 22);
  EXPECT_EQ(info.detailedTimings[0].timing.hActive, 3840);
  const edid::EdidModel model = edid::Parse(edid::Image(image));
  EXPECT_EQ(std::get<edid::CtaBlock>(model.blocks[1].value).descriptors.size(), 2u);
  ExpectRoundTrip(image);
}

}  // namespace

namespace {

// Colorimetry byte 3: bits 0 to 3 are the metadata profiles MD0 to MD3
// (shown, and in JSON by number), bit 4 is Default and bit 5 sRGB.
TEST(EdidModelJson, ColorimetryMetadataProfiles) {
  Bytes image = Sample();
  std::uint8_t* cta = image.data() + 128;
  std::fill(cta + 1, cta + 127, 0);
  const std::uint8_t header[] = {3, 8, 0, 0xE3, 0x05, 0x81, 0x3F};
  std::copy(std::begin(header), std::end(header), cta + 1);
  cta[127] = edid::CorrectChecksum(cta);
  const std::string text = edid::Summarize(edid::Image(image));
  for (const char* name : {"Reserved MD0", "Reserved MD3", "Colorimetry:  Default", "Colorimetry:  sRGB"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_EQ(text.find("MD4"), std::string::npos);
  JsonValue document = Document(image);
  EXPECT_EQ(At(document, "blocks.1.colorimetryMetadata").Dump(), "[0, 1, 2, 3]");
  EXPECT_EQ(At(document, "blocks.1.colorimetry").Dump(),
            "[\"xvYCC601\", \"BT2020RGB\", \"Default\", \"sRGB\"]");
  ExpectRoundTrip(image);
}

// A digital panel's sync code 00 is data enable alone, both syncs negative:
// the JSON says so as the text does.
TEST(EdidModelJson, DigitalPanelDataEnableOnly) {
  Bytes image = Sample();
  ASSERT_TRUE(image[20] & 0x80);
  image[54 + 17] &= 0xE1;
  image[127] = edid::CorrectChecksum(image.data());
  EXPECT_NE(edid::Summarize(edid::Image(image)).find("DE timing only"), std::string::npos);
  JsonValue document = Document(image);
  EXPECT_EQ(At(document, "blocks.0.detailedTimings.0.sync").text, "DE only");
  EXPECT_EQ(At(document, "blocks.0.detailedTimings.0.hSyncPositive").Dump(), "false");
  EXPECT_EQ(At(document, "blocks.0.detailedTimings.0.vSyncPositive").Dump(), "false");
  ExpectRoundTrip(image);
}

}  // namespace

namespace {

// The range limits descriptor's fields by its timing support byte: bare,
// secondary GTF and CVT each round-trip, and a set field lands in its byte.
TEST(EdidModelJson, RangeLimitsByTheirSupportByte) {
  for (const std::uint8_t support : {0x01, 0x02, 0x04}) {
    SCOPED_TRACE(static_cast<int>(support));
    Bytes image = Sample();
    std::uint8_t* d = image.data() + 54 + 36;  // descriptor 3 holds the range limits
    ASSERT_EQ(d[3], 0xFD);
    d[4] = 0x0A;  // 1.4 offsets: +255 to the max rates
    d[10] = support;
    const std::uint8_t extra[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    std::copy(std::begin(extra), std::end(extra), d + 11);
    image[127] = edid::CorrectChecksum(image.data());
    ExpectRoundTrip(image);
    JsonValue document = Document(image);
    EXPECT_EQ(At(document, "blocks.0.descriptors.2.limits.verticalOffsets").text, "2");
    // Bytes 11 to 17 as the support byte lays them out.
    const std::pair<const char*, const char*> field =
        support == 0x02   ? std::pair{"blocks.0.descriptors.2.limits.gtf.m", "21828"}
        : support == 0x04 ? std::pair{"blocks.0.descriptors.2.limits.cvt.maxWidth8", "563"}
                          : std::pair{"blocks.0.descriptors.2.limitsPadding", "11223344556677"};
    EXPECT_EQ(At(document, field.first).text, field.second);
    std::string error;
    ASSERT_TRUE(SetFieldsOf(image, {"blocks.0.descriptors.2.limits.maxV=144"}, error)) << error;
    EXPECT_EQ(image[54 + 36 + 6], 144);
    EXPECT_TRUE(edid::ChecksumOk(image.data()));
  }
}

}  // namespace

namespace {

// A set that makes a data block shorter moves the detailed timings behind
// it, and the descriptor offset follows them.
TEST(EdidSetFields, DescriptorOffsetFollowsTheDataBlocks) {
  Bytes image = Sample();
  const int offset = image[128 + 2];
  const edid::Timing timing =
      edid::DecodeCea(edid::ParseCtaBlock(image.data() + 128)).detailedTimings.at(0).timing;
  std::string error;
  ASSERT_TRUE(SetFieldsOf(image,
                          {R"(blocks.1.dataBlocks.1.sads=[{"reserved0": 0, "format": 1, "channels": 2, )"
                           R"("reserved1": 0, "rates": 7, "detail": 7}])"},
                          error))
      << error;
  EXPECT_EQ(image[128 + 2], offset - 15);
  const edid::CeaInfo info = edid::DecodeCea(edid::ParseCtaBlock(image.data() + 128));
  ASSERT_EQ(info.detailedTimings.size(), 1u);
  EXPECT_EQ(info.detailedTimings[0].timing, timing);
  EXPECT_EQ(info.audio.size(), 1u);
  EXPECT_TRUE(edid::ChecksumOk(image.data() + 128));
}

}  // namespace
