// The one list of modes: every kind of mode an image names shows in `show`,
// in the JSON mode list and, outside the range limits, in `check`, under the
// same name.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "edit/Edit.h"
#include "report/Check.h"
#include "report/Json.h"
#include "report/Summary.h"
#include "test_data.h"
#include "test_edits.h"
#include "timings/ModeList.h"

using namespace edid;

namespace {

constexpr int kCea = 128, kDisplayId = 256;

// DELL U2312HM (range limits 56-76 Hz, 30-83 kHz, 170 MHz) with an empty
// CEA-861 revision 3 block and an empty DisplayID 1.2 block behind it.
Bytes SampleImage() {
  std::ifstream in(SamplePath("dell-u2312hm.bin"), std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  b.resize(3 * kBlockSize, 0);
  b[126] = 2;
  b[kCea] = 0x02;
  b[kCea + 1] = 3;
  b[kCea + 2] = 4;
  b[kDisplayId] = 0x70;
  b[kDisplayId + 1] = 0x12;
  return b;
}

void PutDescriptor(Bytes& b, int at, std::uint8_t tag, std::vector<std::uint8_t> payload) {
  std::fill(b.begin() + at, b.begin() + at + 18, 0);
  b[at + 3] = tag;
  std::copy(payload.begin(), payload.end(), b.begin() + at + 5);
}

void DataBlocks(Bytes& b, std::vector<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + kCea + 4);
  b[kCea + 2] = static_cast<std::uint8_t>(4 + bytes.size());
}

std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

}  // namespace

TEST(ModeList, ShowJsonAndCheckNameTheSameModes) {
  struct Row {
    const char* kind;
    std::function<void(Bytes&)> put;
    const char* shown;  // a line of `show`
    const char* where;  // the JSON mode's and the check finding's name
  };
  const Row rows[] = {
      {"0xFA identifier",
       [](Bytes& b) {
         PutDescriptor(b, 72, 0xFA, {0x61, 0x59, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
       },
       "Standard timing 1:  1024x768 @ 85 Hz (DMT 0x13)", "standard timing identifier 1024x768 @ 85 Hz"},
      {"0xF7 established III",
       [](Bytes& b) {
         PutDescriptor(b, 72, 0xF7, {0x0A, 0x80});
       },
       "DMT 0x01:  640x350 @ 85 Hz", "established timing III 640x350 @ 85 Hz"},
      {"0xF7 established III in a second descriptor",
       [](Bytes& b) {
         PutDescriptor(b, 72, 0xF7, {0x0A, 0x40});
         PutDescriptor(b, 90, 0xF7, {0x0A, 0x80});
       },
       "DMT 0x01:  640x350 @ 85 Hz", "established timing III 640x350 @ 85 Hz"},
      {"0xF8 CVT code",
       [](Bytes& b) {
         PutDescriptor(b, 72, 0xF8, {0x01, 0x1B, 0x24, 0x22});
       },
       "CVT code 1:  1920x1080, 85 Hz, preferred 60 Hz", "CVT code 1920x1080 @ 85 Hz"},
      {"VIC",
       [](Bytes& b) {
         DataBlocks(b, {0x41, 97});
       },
       "VIC 97:  3840x2160 @ 60.000 Hz", "VIC 97 3840x2160 @ 60 Hz"},
      {"4:2:0 VIC",
       [](Bytes& b) {
         DataBlocks(b, {0xE2, 0x0E, 96});
       },
       "VIC 96:  3840x2160 @ 50.000 Hz", "4:2:0 VIC 96 3840x2160 @ 50 Hz"},
      {"HDMI VIC",
       [](Bytes& b) {
         DataBlocks(b, {0x6B, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x20, 0x01});
       },
       "HDMI VIC 1:  3840x2160 @ 30.000 Hz", "HDMI VIC 1 3840x2160 @ 30 Hz"},
      {"DTD of the CEA block",
       [](Bytes& b) {
         const std::uint8_t dtd[18] = {0x08, 0xE8, 0x00, 0x30, 0xF2, 0x70, 0x5A, 0x80, 0xB0,
                                       0x58, 0x8A, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};
         std::copy(dtd, dtd + 18, b.begin() + kCea + 4);
       },
       "DTD 1:  3840x2160 @ 60.000 Hz", "DTD at byte 4 3840x2160 @ 60 Hz"},
      {"DisplayID type I",
       [](Bytes& b) {
         const std::uint8_t block[] = {0x03, 0x00, 0x14, 0xF5, 0xE7, 0x00, 0x84, 0xFF, 0x0F, 0x4F, 0x00, 0x07,
                                       0x80, 0x1F, 0x00, 0xFF, 0x08, 0x41, 0x00, 0x00, 0x00, 0x07, 0x00};
         std::copy(std::begin(block), std::end(block), b.begin() + kDisplayId + 5);
         b[kDisplayId + 2] = sizeof block;
         std::uint8_t sum = 0;
         for (int i = 1; i < 5 + static_cast<int>(sizeof block); ++i)
           sum = static_cast<std::uint8_t>(sum + b[kDisplayId + i]);
         b[kDisplayId + 5 + sizeof block] = static_cast<std::uint8_t>(-sum);
       },
       "DisplayID timing 1:  4096x2304 @ 59.999 Hz, 593.820 MHz", "DisplayID timing 1 4096x2304 @ 60 Hz"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    Bytes image = SampleImage();
    row.put(image);
    FixChecksums(image.data(), image.size() / kBlockSize);

    // `show` aligns its values; the spaces before one do not matter here.
    const std::string shown = Squeezed(Summarize(edid::Image(image)));
    EXPECT_NE(shown.find(Squeezed(row.shown)), std::string::npos) << shown;

    const std::vector<ListedMode> modes = ListModes(edid::Image(image));
    const auto listed =
        std::find_if(modes.begin(), modes.end(), [&](const ListedMode& m) { return m.where == row.where; });
    ASSERT_NE(listed, modes.end());
    const std::string json = ShowJson("image", "raw", edid::Image(image));
    EXPECT_NE(json.find(std::string("\"where\": \"") + row.where + "\""), std::string::npos);

    const std::vector<CheckFinding> findings = CheckEdid(edid::Image(image));
    const auto flagged = std::find_if(findings.begin(), findings.end(), [&](const CheckFinding& f) {
      return f.code == "out-of-range" && !f.ok && f.text.rfind(row.where, 0) == 0;
    });
    ASSERT_NE(flagged, findings.end());
    EXPECT_EQ(flagged->block, listed->block);
    EXPECT_EQ(flagged->offset, listed->offset);
  }
}

// --max-mode takes out every listed mode above the maximum, whatever names
// it, and keeps every other: a CVT code loses only the rates above it, a
// video timing block only its entries above it.
TEST(ModeList, MaxModeTakesOutExactlyTheModesAboveIt) {
  // EDID 1.4, where 0xF8 descriptors belong: 2560x1440 at 60 Hz; 1920x1080
  // at 60, 75 (preferred) and 85 Hz; 1728x1080 (16:10 of 1080 lines) at 60 Hz.
  Bytes cvt = SampleImage();
  cvt.resize(kBlockSize);
  cvt[126] = 0;
  cvt[19] = 4;
  PutDescriptor(cvt, 72, 0xF8, {0x01, 0xCF, 0x24, 0x28, 0x1B, 0x24, 0x4E, 0x1B, 0x28, 0x28});
  FixChecksums(cvt.data(), 1);
  std::ifstream in(SamplePath("nec-pa242w.bin"), std::ios::binary);
  const Bytes vtb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  struct Row {
    const char* what;
    Bytes image;
    ModeName max;
  };
  const Row rows[] = {
      {"0xF8 CVT codes", cvt, {1920, 1080, 60, false, {}}},
      {"VTB-EXT block", vtb, {1920, 1200, 60, false, {}}},
  };
  // Each mode by its kind and size, as a count: numbers in the names move.
  const auto tally = [](const Bytes& image, const ModeName* max) {
    std::map<std::string, int> modes;
    for (const ListedMode& m : ListModes(edid::Image(image))) {
      const double hz = m.timing ? m.timing->RefreshHz() : m.mode.RefreshHz();
      if (max && (m.mode.hActive > max->width || m.mode.vActive > max->height || hz > max->refreshHz + 0.5))
        continue;
      ++modes[std::string(ModeSourceName(m.source)) + " block " + std::to_string(m.block) + " " +
              ModeText(m.mode)];
    }
    return modes;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes out = row.image;
    EdidEdits edits;
    edits.maxMode = row.max;
    std::string error;
    ASSERT_TRUE(ApplyEditsTo(out, edits, error)) << error;
    EXPECT_EQ(tally(out, nullptr), tally(row.image, &row.max));
    EXPECT_LT(tally(out, nullptr).size(), tally(row.image, nullptr).size());
  }
  // The CVT code that kept 60 Hz of its three rates names it preferred.
  Bytes out = cvt;
  EdidEdits edits;
  edits.maxMode = ModeName{1920, 1080, 60, false, {}};
  std::string error;
  ASSERT_TRUE(ApplyEditsTo(out, edits, error));
  EXPECT_EQ(Bytes(out.begin() + 72 + 6, out.begin() + 72 + 18),
            Bytes({0x1B, 0x24, 0x28, 0x1B, 0x28, 0x28, 0, 0, 0, 0, 0, 0}));
}

// Removing DTD 1 moves the largest detailed timing left into its place,
// wherever the mode list numbers it (a revision 2 CEA block carries timings
// too); the place keeps DTD 1's image size, the screen's.
TEST(ModeList, RemovingDtd1PromotesTheLargestListedTiming) {
  const std::uint8_t uhd[18] = {0x08, 0xE8, 0x00, 0x30, 0xF2, 0x70, 0x5A, 0x80, 0xB0,
                                0x58, 0x8A, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};
  struct Row {
    const char* where;
    int at, revision;
  };
  const Row rows[] = {
      {"descriptor 2", 72, 3}, {"CEA-861 revision 3", kCea + 4, 3}, {"CEA-861 revision 2", kCea + 4, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    Bytes image = SampleImage();
    image[kCea + 1] = static_cast<std::uint8_t>(row.revision);
    std::copy(uhd, uhd + 18, image.begin() + row.at);
    FixChecksums(image.data(), image.size() / kBlockSize);
    const Bytes before = image;
    EdidEdits edits;
    edits.removeDtds = {1};
    std::string error;
    ASSERT_TRUE(ApplyEditsTo(image, edits, error)) << error;
    const std::vector<Timing> dtds = DetailedTimings(edid::Image(image));
    ASSERT_EQ(dtds.size(), 1u);
    EXPECT_EQ(dtds[0].hActive, 3840);
    EXPECT_EQ(Bytes(image.begin() + 66, image.begin() + 69), Bytes(before.begin() + 66, before.begin() + 69));
  }
}

// A new preferred timing is the one native timing: a native count that named
// DTD 1 and a 720p timing of the CEA block names DTD 1 alone, in a revision 2
// block as in a revision 3 one.
TEST(ModeList, NewPreferredTimingIsTheOneNativeTiming) {
  const std::uint8_t hd[18] = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                               0x28, 0x55, 0x00, 0xFE, 0x1F, 0x11, 0x00, 0x00, 0x1E};
  for (int revision : {2, 3}) {
    SCOPED_TRACE(revision);
    Bytes image = SampleImage();
    image[kCea + 1] = static_cast<std::uint8_t>(revision);
    image[kCea + 3] = 2;
    std::copy(hd, hd + 18, image.begin() + kCea + 4);
    FixChecksums(image.data(), image.size() / kBlockSize);
    EdidEdits edits;
    std::string error;
    edits.preferred = CalculateTiming(ModeRequest{2560, 1440, 60, false, TimingStandard::CvtRb}, error);
    ASSERT_TRUE(ApplyEditsTo(image, edits, error)) << error;
    std::vector<std::string> native;
    for (const ListedMode& m : ListModes(edid::Image(image)))
      if (m.native) native.push_back(m.where);
    EXPECT_EQ(native, std::vector<std::string>{"DTD 1 2560x1440 @ 60 Hz"});
  }
}
