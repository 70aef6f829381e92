// What the decoders read from a CTA-861 block and from standard timings on
// crafted images where an earlier reading lost or invented modes: a timing
// behind a display descriptor, HDMI VICs before 3D fields that run past the
// block, data blocks whose length reaches into the descriptors (and are
// named by the bytes after the offset), the colorimetry block's second
// byte, and GTF modes too small for a descriptor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "edit/Edit.h"
#include "json_lite.h"
#include "report/Check.h"
#include "report/Json.h"
#include "report/Summary.h"
#include "test_data.h"
#include "test_edits.h"
#include "timings/ModeList.h"

using namespace edid;

namespace {

constexpr int kCea = 128;

// HP OMEN 25's base block (all four descriptors in use; range limits 42-144
// Hz, 240 kHz, 330 MHz) and a CEA-861 revision 3 block of `dataBlocks`, then
// `descriptors` from the descriptor offset.
Bytes WithBlocks(const std::vector<std::uint8_t>& dataBlocks,
                 const std::vector<std::uint8_t>& descriptors = {}) {
  std::ifstream in(SamplePath("hp-omen-25.bin"), std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  b.resize(2 * kBlockSize);
  std::fill(b.begin() + kCea, b.end(), 0);
  b[kCea] = 0x02, b[kCea + 1] = 3, b[kCea + 2] = static_cast<std::uint8_t>(4 + dataBlocks.size());
  std::copy(dataBlocks.begin(), dataBlocks.end(), b.begin() + kCea + 4);
  std::copy(descriptors.begin(), descriptors.end(), b.begin() + kCea + 4 + dataBlocks.size());
  FixChecksums(b.data(), 2);
  return b;
}

std::vector<std::uint8_t> Dtd(int width, int height, double hz) {
  std::string error;
  const std::optional<Descriptor> d =
      EncodeDescriptor(*CalculateCvt(width, height, hz, false, TimingStandard::CvtRb), error);
  EXPECT_TRUE(d) << error;
  return d ? std::vector<std::uint8_t>(d->begin(), d->end()) : std::vector<std::uint8_t>(18, 0);
}

std::vector<std::uint8_t> Display(std::uint8_t tag, const std::string& text = "") {
  std::vector<std::uint8_t> d(18, 0);
  d[3] = tag;
  for (std::size_t i = 0; i < text.size(); ++i) d[5 + i] = static_cast<std::uint8_t>(text[i]);
  return d;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool Lists(const Bytes& image, ModeSource source, int width, int height, int hz) {
  const std::vector<ListedMode> modes = ListModes(edid::Image(image));
  return std::any_of(modes.begin(), modes.end(), [&](const ListedMode& m) {
    return m.source == source && m.mode.hActive == width && m.mode.vActive == height &&
           std::lround(m.mode.RefreshHz()) == hz;
  });
}

const std::vector<std::uint8_t> kVideo = {0x42, 0x90, 0x04};  // VIC 16 native, VIC 4

}  // namespace

// A display or dummy descriptor between timings ends nothing: the timing
// after it is the monitor's (a 2560x1080 monitor's 75 Hz mode). Eighteen
// zero bytes do end the list.
TEST(CeaDecode, ATimingBehindADisplayOrDummyDescriptorIsKept) {
  for (const std::uint8_t tag : {std::uint8_t{0xFC}, std::uint8_t{0x10}}) {
    SCOPED_TRACE(tag);
    const Bytes image =
        WithBlocks(kVideo, Join({Dtd(2560, 1080, 60), Display(tag, "WIDE\n"), Dtd(2560, 1080, 75)}));
    const CeaInfo cea = DecodeCea(ParseCtaBlock(image.data() + kCea));
    ASSERT_EQ(cea.detailedTimings.size(), 2u);
    EXPECT_EQ(cea.detailedTimings[1].slot, 3);
    EXPECT_EQ(cea.detailedTimings[1].offset, cea.dtdOffset + 36);
    EXPECT_TRUE(Lists(image, ModeSource::Dtd, 2560, 1080, 75));
    const Json json = Json::Parse(ShowJson("", "", edid::Image(image)));
    EXPECT_EQ(json["blocks"].items[1]["detailedTimings"].items.size(), 2u);
    EXPECT_NE(Summarize(edid::Image(image)).find("DTD 3:  2560x1080 @ 74.991 Hz"), std::string::npos)
        << Summarize(edid::Image(image));
  }
  const Bytes cut =
      WithBlocks(kVideo, Join({Dtd(2560, 1080, 60), std::vector<std::uint8_t>(18, 0), Dtd(2560, 1080, 75)}));
  EXPECT_EQ(DecodeCea(ParseCtaBlock(cut.data() + kCea)).detailedTimings.size(), 1u);
  EXPECT_FALSE(Lists(cut, ModeSource::Dtd, 2560, 1080, 75));
}

// A timing added to the CEA block still goes before the display descriptor,
// where every decoder lists it, and the timing behind the descriptor stays.
TEST(CeaDecode, ATimingAddedGoesBeforeTheDisplayDescriptor) {
  Bytes image = WithBlocks(kVideo, Join({Dtd(2560, 1080, 60), Display(0xFC, "WIDE\n"), Dtd(2560, 1080, 75)}));
  EdidEdits edits;
  edits.addTimings.push_back(*CalculateCvt(1280, 720, 60, false, TimingStandard::CvtRb));
  std::string error;
  ASSERT_TRUE(ApplyEditsTo(image, edits, error)) << error;
  const CeaInfo cea = DecodeCea(ParseCtaBlock(image.data() + kCea));
  ASSERT_EQ(cea.detailedTimings.size(), 3u);
  EXPECT_EQ(cea.detailedTimings[1].slot, 2);
  EXPECT_EQ(cea.detailedTimings[1].timing.hActive, 1280);
  EXPECT_EQ(image[kCea + cea.dtdOffset + 36 + 3], 0xFC);
  EXPECT_EQ(cea.detailedTimings[2].slot, 4);
}

// HDMI VICs that fit in the HDMI block are read even when the 3D fields
// after them claim more bytes than the block has; VICs beyond its end are
// not.
TEST(CeaDecode, HdmiVicsBeforeThreeDFieldsThatRunPastTheBlockAreRead) {
  const std::vector<std::uint8_t> video = {0x44, 0x10, 0x5F, 0x5D, 0x61};  // VICs 16, 95, 93, 97
  // Physical address 1.0.0.0, 300 MHz, HDMI_Video_present, 3D present, two
  // HDMI VICs (1 and 3) and a 3D length of 10 with nothing behind them.
  const std::vector<std::uint8_t> hdmi = {0x6C, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00,
                                          0x3C, 0x20, 0x80, 0x4A, 0x01, 0x03};
  const Bytes image = WithBlocks(Join({video, hdmi}));
  const CeaInfo cea = DecodeCea(ParseCtaBlock(image.data() + kCea));
  ASSERT_EQ(cea.hdmiVics.size(), 2u);
  EXPECT_EQ(cea.hdmiVics[0].vic, 1);
  EXPECT_EQ(cea.hdmiVics[1].vic, 3);
  EXPECT_EQ(cea.hdmiVics[1].offset, 4 + static_cast<int>(video.size()) + 12);
  EXPECT_TRUE(Lists(image, ModeSource::HdmiVic, 3840, 2160, 24));
  EXPECT_NE(Summarize(edid::Image(image)).find("HDMI VIC 3:"), std::string::npos);

  // No edit can lay such a block out again: one that would take an HDMI VIC
  // out, and no VIC, is refused, and the image stays as it was.
  const Bytes only1080 = WithBlocks(Join({{0x41, 0x10}, hdmi}));
  EdidEdits max, remove;
  max.maxMode = ModeName{1920, 1080, 60, false, {}};
  remove.removeModes.push_back(ModeName{3840, 2160, 24, false, {}});
  for (const EdidEdits& edits : {max, remove}) {
    Bytes edited = only1080;
    std::string error;
    EXPECT_FALSE(ApplyEditsTo(edited, edits, error));
    EXPECT_NE(error.find("do not add up"), std::string::npos) << error;
    EXPECT_EQ(edited, only1080);
  }

  std::vector<std::uint8_t> longer = hdmi;
  longer[10] = 0x6A;  // three HDMI VICs, two present
  const Bytes cut = WithBlocks(Join({video, longer}));
  EXPECT_TRUE(DecodeCea(ParseCtaBlock(cut.data() + kCea)).hdmiVics.empty());
}

// A data block whose length runs past the descriptor offset holds what lies
// before the offset, never descriptor bytes: no audio descriptors, speakers
// or VICs are made of a timing. `check` still names the block.
TEST(CeaDecode, ADataBlockRunningIntoTheDescriptorsHoldsNoDescriptorBytes) {
  const std::vector<std::uint8_t> dtds = Join({Dtd(1920, 1080, 60), Dtd(1280, 720, 60)});
  const struct {
    const char* what;
    std::vector<std::uint8_t> blocks;  // the last one overruns
    std::size_t vics, audio, speakers;
  } kCases[] = {
      {"audio of three descriptors, one before the offset",
       {0x42, 0x10, 0x04, 0x29, 0x09, 0x07, 0x07},
       2,
       1,
       0},
      {"speaker allocation cut after one byte", {0x42, 0x10, 0x04, 0x83, 0x01}, 2, 0, 0},
      {"a video block of 31 VICs, two before the offset", {0x42, 0x10, 0x04, 0x5F, 0x10, 0x04}, 4, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes image = WithBlocks(c.blocks, dtds);
    const CeaInfo cea = DecodeCea(ParseCtaBlock(image.data() + kCea));
    ASSERT_TRUE(cea.dataBlocks.back().overruns);
    EXPECT_EQ(cea.vics.size(), c.vics);
    EXPECT_EQ(cea.audio.size(), c.audio);
    EXPECT_EQ(cea.speakers.size(), c.speakers);
    EXPECT_EQ(cea.detailedTimings.size(), 2u);
    const std::vector<CheckFinding> findings = CheckEdid(edid::Image(image));
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                            [](const CheckFinding& f) { return f.code == "data-block-overrun" && !f.ok; }));
  }
}

// A header in the collection's last bytes is named by what follows it, the
// descriptors' first bytes included, as the block's bytes lay them out.
TEST(CeaDecode, AHeaderRunningPastTheOffsetIsNamedFromTheBytesAfterIt) {
  const std::vector<std::uint8_t> dtds = Join({Dtd(1920, 1080, 60), Dtd(1280, 720, 60)});
  const struct {
    const char* what;
    std::vector<std::uint8_t> blocks;  // a video block, then one that overruns
    int extTag, oui;
  } kCases[] = {
      {"an extended tag that is the descriptor's first byte", {0x42, 0x10, 0x04, 0xE5}, dtds[0], -1},
      {"an OUI whose last byte is the descriptor's first",
       {0x42, 0x10, 0x04, 0x6A, 0x03, 0x0C},
       -1,
       0x03 | 0x0C << 8 | dtds[0] << 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes image = WithBlocks(c.blocks, dtds);
    const CeaInfo cea = DecodeCea(ParseCtaBlock(image.data() + kCea));
    ASSERT_EQ(cea.dataBlocks.size(), 2u);
    EXPECT_EQ(cea.dataBlocks[0].offset, 4);
    EXPECT_FALSE(cea.dataBlocks[0].overruns);
    const CeaDataBlock& last = cea.dataBlocks[1];
    EXPECT_EQ(last.offset, 7);
    EXPECT_EQ(last.length, c.blocks[3] & 0x1F);
    EXPECT_TRUE(last.overruns);
    EXPECT_EQ(last.model, -1);
    EXPECT_EQ(last.extTag, c.extTag);
    EXPECT_EQ(last.oui, c.oui);
    EXPECT_EQ(cea.vics.size(), 2u);
    EXPECT_EQ(cea.detailedTimings.size(), 2u);
  }
}

// Every HDMI vendor-specific block prints its fields, the second as the first.
TEST(CeaDecode, EveryHdmiBlockPrintsItsFields) {
  const Bytes image =
      WithBlocks({0x65, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x67, 0x03, 0x0C, 0x00, 0x20, 0x00, 0x00, 0x3C});
  const std::string text = FormatFields(DecodeFields(edid::Image(image)));
  EXPECT_NE(text.find("Physical address:  1.0.0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("Physical address:  2.0.0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("Max TMDS clock:    300 MHz"), std::string::npos) << text;
}

// The colorimetry block's second byte: bits 0 to 3 are the metadata
// profiles, bit 4 the default colorimetry and bit 5 sRGB, as edid-decode
// names them.
TEST(CeaDecode, ColorimetryNamesDefaultAndSrgb) {
  const Bytes image = WithBlocks({0xE3, 0x05, 0x80, 0x3F});
  const std::string text = Summarize(edid::Image(image));
  for (const char* name : {"BT2020RGB", "Reserved MD0", "Reserved MD3", "Default", "sRGB"})
    EXPECT_NE(text.find(std::string("Colorimetry:  ") + name + "\n"), std::string::npos) << name;
  EXPECT_EQ(text.find("Reserved MD4"), std::string::npos);
  EXPECT_EQ(text.find("Reserved MD5"), std::string::npos);
  std::vector<std::string> listed;
  const Json json = Json::Parse(ShowJson("", "", edid::Image(image)));
  for (const Json& c : json["blocks"].items[1]["colorimetry"].items) listed.push_back(c.text);
  EXPECT_EQ(listed, (std::vector<std::string>{"BT2020RGB", "Default", "sRGB"}));
}

// A standard timing below about 512 pixels wide has a negative GTF front
// porch: no descriptor holds it, but the mode has its clock and rates (as
// edid-decode gives them), and `check` weighs it against the range limits.
TEST(StandardTimings, SmallGtfModesHaveTheirClockAndAreRangeChecked) {
  Bytes image = WithBlocks(kVideo);
  image[19] = 3;                                          // EDID 1.3: GTF for codes the DMT list lacks
  const std::uint8_t codes[] = {0x02, 0x00, 0x09, 0x40};  // 264x165 and 320x240 at 60 Hz
  std::copy(std::begin(codes), std::end(codes), image.begin() + 38);
  FixChecksums(image.data(), 2);
  const std::vector<ListedMode> modes = ListModes(edid::Image(image));
  const auto standard = [&](int width) {
    return *std::find_if(modes.begin(), modes.end(), [&](const ListedMode& m) {
      return m.source == ModeSource::Standard && m.mode.hActive == width;
    });
  };
  EXPECT_EQ(standard(264).mode.pixelClockKHz, 2724u);
  EXPECT_NEAR(standard(264).mode.HorizontalKHz(), 10.318, 0.001);
  EXPECT_EQ(standard(320).mode.pixelClockKHz, 5259u);
  EXPECT_NEAR(standard(320).mode.RefreshHz(), 60.001, 0.001);
  const std::vector<CheckFinding> findings = CheckEdid(edid::Image(image));
  for (const char* where : {"standard timing 264x165", "standard timing 320x240"})
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [&](const CheckFinding& f) {
      return f.code == "out-of-range" && f.text.rfind(where, 0) == 0;
    })) << where;
  // Asked for as a mode to write, the same formula is refused.
  EXPECT_FALSE(CalculateGtf(264, 165, 60, false));
  EXPECT_TRUE(GtfFormula(264, 165, 60, false));
}
