// The checks a source applies, one small crafted image per case: each case
// changes a sound two-block image in one place and names the finding it must
// raise (code, tier and the bytes it points at), or that none may.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "report/Check.h"
#include "report/Fields.h"

using namespace edid;

namespace {

// Findings count from the start of their block while the image is one array, so an edit at kCea +
// 5 shows up as block 1, offset 5.
constexpr int kCea = 128;  // where block 1 starts

// Fills an 18-byte descriptor: zeros, the tag in byte 3, then 13 text bytes from byte 5. Shorter
// text gets one 0x0A and is padded with spaces. "LAB MONITOR" (11 characters) at 90 fills bytes 95
// to 105, with the line feed at 106 and a single space at 107. Cases below edit these exact
// positions, so a text of another length would move what they hit.
void PutDescriptorText(Bytes& image, int at, int tag, const std::string& text) {
  std::fill(image.begin() + at, image.begin() + at + 18, 0);
  image[at + 3] = static_cast<std::uint8_t>(tag);
  std::size_t i = 0;
  // Anything after the 13th character is dropped, which keeps the write inside the descriptor.
  for (; i < text.size() && i < 13; ++i) image[at + 5 + i] = static_cast<std::uint8_t>(text[i]);
  if (i < 13) image[at + 5 + i++] = 0x0A;
  for (; i < 13; ++i) image[at + 5 + i] = 0x20;
}

// EDID 1.3, digital, 52x29 cm: 1920x1080@60 (148.5 MHz) as the preferred
// and native timing, range limits 56-76 Hz, 30-83 kHz, 170 MHz; a CEA-861
// block with VIC 16, one LPCM descriptor, speakers FL/FR, a video capability
// block, and a 1280x720 timing after the data. IT formats are underscanned.
Bytes SoundImage() {
  // Every byte not set below stays 0. That includes the chromaticities at 25 to 34 and the
  // established timings at 35 to 37, which single cases then fill in.
  Bytes b(256, 0);
  const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0xAC};
  std::copy(std::begin(header), std::end(header), b.begin());
  // Byte 24 holds the flags the cases toggle: 0x02 is the preferred-timing flag and is set here,
  // while 0x04 (sRGB) and 0x01 (continuous frequencies in EDID 1.4) are clear. Bytes 21 and 22
  // give the size in centimetres, so timings are held against 520x290 mm.
  b[18] = 1, b[19] = 3, b[20] = 0x80, b[21] = 52, b[22] = 29, b[23] = 120, b[24] = 0x0A;
  // The pair 01 01 marks a standard timing as unused; a zero pair is not that marker.
  for (int at = 38; at < 54; ++at) b[at] = 0x01;
  // The first two bytes are the pixel clock, low byte first, in units of 10 kHz: 0x3A02 is 14850,
  // so 148.5 MHz. Bytes 12 to 14 are the image size: 0x09 and 0x25 with the upper bits in 0x21
  // give 0x209 by 0x125, or 521x293 mm, close enough to the display's 520x290.
  const std::uint8_t dtd1080[] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                  0x2C, 0x45, 0x00, 0x09, 0x25, 0x21, 0x00, 0x00, 0x1E};
  std::copy(std::begin(dtd1080), std::end(dtd1080), b.begin() + 54);
  // The 17 counts tens of MHz. The 0 after it lands on byte 82, the range class that the "gtf"
  // cases turn on: 0 stands for default GTF and 1 for bare limits.
  const std::uint8_t range[] = {0,  0, 0,    0xFD, 0,    56,   76,   30,   83,
                                17, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
  std::copy(std::begin(range), std::end(range), b.begin() + 72);
  PutDescriptorText(b, 90, 0xFC, "LAB MONITOR");
  PutDescriptorText(b, 108, 0xFF, "SN1234");
  b[126] = 1;
  // A data block's first byte holds its tag in the top three bits and its payload length in the
  // low five: 0x23 is tag 1 (audio) with 3 bytes. The blocks start at offsets 4, 6, 10 and 14 and
  // end exactly at 17, the descriptor offset in byte 2. Changing one length therefore shifts where
  // each later block is read.
  const std::uint8_t cea[] = {0x02, 0x03, 0x11, 0xF1,  // timings from byte 17; underscan; 1 native DTD
                              0x41, 0x10,              // video: VIC 16
                              0x23, 0x09, 0x07, 0x07,  // audio: LPCM, 2 channels
                              0x83, 0x01, 0x00, 0x00,  // speakers: FL/FR
                              0xE2, 0x00, 0x4F};  // video capability: RGB selectable, IT and CE both scans
  std::copy(std::begin(cea), std::end(cea), b.begin() + kCea);
  // Placed at offset 17, right where byte 2 points, so its image size sits at offsets 29 to 31 of
  // block 1.
  const std::uint8_t dtd720[] = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                 0x28, 0x55, 0x00, 0x09, 0x25, 0x21, 0x00, 0x00, 0x1E};
  std::copy(std::begin(dtd720), std::end(dtd720), b.begin() + kCea + 17);
  // Has to come last, as any later write makes a checksum wrong again; tests that change the image
  // call it once more for that reason.
  FixChecksums(b.data(), 2);
  return b;
}

// Bytes 25 to 34 as an sRGB display holds them.
void PutSrgbChromaticity(Bytes& image) {
  // The sound image has neither these bytes nor the sRGB flag. Setting just one of the two raises
  // "srgb-chromaticity"; setting both does not.
  const std::uint8_t srgb[] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
  std::copy(std::begin(srgb), std::end(srgb), image.begin() + 25);
}

// Empties one descriptor under the dummy tag 0x10, so a name or range limits can be taken away
// without moving the other descriptors.
void PutDummyDescriptor(Bytes& image, int at) {
  std::fill(image.begin() + at, image.begin() + at + 18, 0);
  image[at + 3] = 0x10;
}

// Not ok and not a warning: the findings that fail the image.
std::vector<CheckFinding> Faults(const std::vector<CheckFinding>& all) {
  // The filter looks at ok alone and not at severity. The case table expects Severity::Warning
  // entries in this result, so a warning counts here although AllOk lets it pass.
  std::vector<CheckFinding> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const CheckFinding& f) { return !f.ok; });
  return out;
}

// Goes into failure messages, so that a case whose finding is missing shows what was raised
// instead, with block and offset.
std::string Describe(const std::vector<CheckFinding>& findings) {
  std::string s;
  for (const CheckFinding& f : findings)
    s += "\n  [" + f.code + "] block " + std::to_string(f.block) + " @" + std::to_string(f.offset) + ": " +
         f.text;
  return s;
}

}  // namespace

TEST(SourceChecks, TheSoundImageRaisesNothing) {
  // The other tests rest on this baseline: a fault in the unchanged image would make it unclear
  // whether a case's own change raised anything.
  const std::vector<CheckFinding> findings = CheckEdid(edid::Image(SoundImage()));
  EXPECT_TRUE(Faults(findings).empty()) << Describe(Faults(findings));
  // Each check that applies said so, under its code.
  for (const char* code : {"header",
                           "extension-count",
                           "checksum",
                           "preferred-flag",
                           "descriptor-text",
                           "out-of-range",
                           "unknown-vic",
                           "native-count",
                           "data-block-overrun",
                           "missing-vcdb",
                           "duplicate-vic",
                           "srgb-chromaticity",
                           "native-timings",
                           "gtf",
                           "image-size",
                           "it-overscan",
                           "no-product-name",
                           "no-range-limits",
                           "duplicate-block",
                           "unknown-extension"})
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [&](const CheckFinding& f) {
      // A rule that ran and found nothing wrong still leaves a finding under its code, so a rule
      // that is silently skipped is noticed here.
      return f.code == code;
    })) << code;
}

TEST(SourceChecks, EachFaultByItsCode) {
  // The offset is relative to the block, and -1 stands for a finding about something absent, which
  // has no byte to point at. A change may raise further findings; the case only asks that the
  // named one is among them.
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* code;
    Severity severity;
    int block, offset;
  } kCases[] = {
      {"a 2560x1440 reduced-blanking timing (241.5 MHz) past the 170 MHz limit",
       [](Bytes& b) {
         // The clock 0x5E56 is 24150, or 241.5 MHz. It replaces the first descriptor, so the
         // finding points at byte 54.
         const std::uint8_t rb[] = {0x56, 0x5E, 0x00, 0xA0, 0xA0, 0xA0, 0x29, 0x50, 0x30,
                                    0x20, 0x35, 0x00, 0x09, 0x25, 0x21, 0x00, 0x00, 0x1A};
         std::copy(std::begin(rb), std::end(rb), b.begin() + 54);
       },
       "out-of-range", Severity::Warning, 0, 54},
      {"VIC 97 (2160p60, 135 kHz) past 83 kHz", [](Bytes& b) { b[kCea + 5] = 97; }, "out-of-range",
       Severity::Warning, 1, 5},
      {"the established 1024x768i (87 fields a second) past 76 Hz", [](Bytes& b) { b[36] = 0x10; },
       "out-of-range", Severity::Warning, 0, 36},
      {"EDID 1.3 without the preferred-timing flag", [](Bytes& b) { b[24] &= ~0x02; }, "preferred-flag",
       Severity::NotConformant, 0, 24},
      {"the flag set, but descriptor 1 is a name", [](Bytes& b) { PutDescriptorText(b, 54, 0xFC, "NAME"); },
       "preferred-flag", Severity::NotConformant, 0, 24},
      {"VIC 0 is no code", [](Bytes& b) { b[kCea + 5] = 0; }, "unknown-vic", Severity::NotConformant, 1, 5},
      {"VIC 250 is no code", [](Bytes& b) { b[kCea + 5] = 250; }, "unknown-vic", Severity::NotConformant, 1,
       5},
      {"5 native DTDs claimed, 2 present", [](Bytes& b) { b[kCea + 3] = 0x75; }, "native-count",
       Severity::NotConformant, 1, 3},
      {"a name padded with zeros", [](Bytes& b) { std::fill(b.begin() + 90 + 17, b.begin() + 90 + 18, 0); },
       "descriptor-text", Severity::NotConformant, 0, 95},
      {"a serial text padded with spaces but never ended",
       [](Bytes& b) { std::fill(b.begin() + 108 + 11, b.begin() + 108 + 12, 0x20); }, "descriptor-text",
       Severity::NotConformant, 0, 113},
      {"speaker allocation of 2 bytes",
       [](Bytes& b) {
         // 0x82 is tag 4 with length 2, so the block ends at offset 12 and offset 13 is read as
         // the next block's first byte. A 0 there is a block without payload, and reading resumes
         // at 14 with the video capability block intact.
         b[kCea + 10] = 0x82;  // the third byte now reads as an empty reserved block
         b[kCea + 13] = 0x00;
       },
       "data-block-length", Severity::NotConformant, 1, 10},
      {"an audio block of 2 bytes", [](Bytes& b) { b[kCea + 6] = 0x22, b[kCea + 9] = 0x00; },
       "data-block-length", Severity::NotConformant, 1, 6},
      {"a video block without a VIC",
       [](Bytes& b) {
         // 0x40 is a video block of length 0, which turns the old VIC byte into a block start.
         // Left at 0x10 it would read as tag 0 with 16 bytes, reaching from offset 5 past 17 and
         // adding an overrun to the case.
         b[kCea + 4] = 0x40;
         b[kCea + 5] = 0x00;  // read as an empty reserved-tag block
       },
       "data-block-length", Severity::NotConformant, 1, 4},
      {"a block running past the descriptor offset", [](Bytes& b) { b[kCea + 10] = 0x87; },
       "data-block-overrun", Severity::NotConformant, 1, 10},
      {"a block running past the descriptor offset and the block's end",
       [](Bytes& b) {
         // Each zero byte from 17 on reads as a block of one byte, so the walk arrives exactly at
         // offset 120. The fill stops before 127, the checksum byte.
         const int from = b[kCea + 2];
         std::fill(b.begin() + kCea + from, b.begin() + kCea + 127, 0);  // empty one-byte blocks
         b[kCea + 2] = 126;
         // The block would end at 120 + 1 + 31 = 152, past both the descriptor offset 126 and the
         // block's 128 bytes. The finding's length has to be cut to fit, which the loop at the end
         // of this test checks.
         b[kCea + 120] = 0x5F;  // a video block of 31 bytes
       },
       "data-block-overrun", Severity::NotConformant, 1, 120},
      {"a wrong checksum", [](Bytes& b) { b[kCea + 127] ^= 1; }, "checksum", Severity::NotConformant, 1, 127},
      {"a damaged header", [](Bytes& b) { b[3] = 0xFE; }, "header", Severity::Unparsable, 0, 0},
      {"two extensions claimed", [](Bytes& b) { b[126] = 2; }, "extension-count", Severity::NotConformant, 0,
       126},
      {"a descriptor offset inside the header", [](Bytes& b) { b[kCea + 2] = 2; }, "descriptor-offset",
       Severity::Unparsable, 1, 2},
      {"no video capability block", [](Bytes& b) { b[kCea + 15] = 0x0D; },  // a video format preference block
       "missing-vcdb", Severity::Warning, 1, -1},
      {"a VIC named twice", [](Bytes& b) { b[kCea + 6] = 0x43, b[kCea + 7] = 0x10; },  // a second video block
       "duplicate-vic", Severity::NotConformant, 1, 7},
      {"the sRGB flag with other chromaticities", [](Bytes& b) { b[24] |= 0x04; }, "srgb-chromaticity",
       Severity::Warning, 0, 25},
      {"sRGB's chromaticities without the flag", PutSrgbChromaticity, "srgb-chromaticity", Severity::Warning,
       0, 24},
      {"VIC 4 (1280x720) native beside the native DTD 1 (1920x1080)", [](Bytes& b) { b[kCea + 5] = 0x84; },
       "native-timings", Severity::Warning, 1, 3},
      {"the 1080i VIC 5 the only native", [](Bytes& b) { b[kCea + 3] = 0xF0, b[kCea + 5] = 0x85; },
       "native-timings", Severity::Warning, 1, 3},
      {"a native 1280x720 below the preferred 1920x1080",
       [](Bytes& b) { b[kCea + 3] = 0xF0, b[kCea + 5] = 0x84; }, "native-timings", Severity::Warning, 1, 3},
      {"no native DTD counted: VIC 4 goes before DTD 1",
       [](Bytes& b) { b[kCea + 3] = 0xF0, b[kCea + 5] = 0x04; }, "native-timings", Severity::Warning, 1, 3},
      {"EDID 1.4 with a GTF range class", [](Bytes& b) { b[19] = 4, b[24] |= 0x01; }, "gtf",
       Severity::Warning, 0, 82},
      {"DTD 1 wider than the display by 247 mm", [](Bytes& b) { b[54 + 12] = 0xFF; }, "image-size",
       Severity::Warning, 0, 66},
      {"a CEA-861 timing without an image size",
       [](Bytes& b) { std::fill(b.begin() + kCea + 29, b.begin() + kCea + 32, 0); }, "image-size",
       Severity::Warning, 1, 29},
      {"image sizes without a display size", [](Bytes& b) { b[22] = 0; }, "image-size", Severity::Warning, 0,
       21},
      {"IT formats overscanned by default", [](Bytes& b) { b[kCea + 3] = 0x71; }, "it-overscan",
       Severity::Warning, 1, 3},
      {"the video capability block says overscanned, byte 3 underscanned",
       [](Bytes& b) { b[kCea + 16] = 0x47; }, "it-overscan", Severity::Warning, 1, 16},
      {"EDID 1.3 without a product name", [](Bytes& b) { PutDummyDescriptor(b, 90); }, "no-product-name",
       Severity::NotConformant, 0, 54},
      {"EDID 1.4 without a product name", [](Bytes& b) { b[19] = 4, PutDummyDescriptor(b, 90); },
       "no-product-name", Severity::Warning, 0, 54},
      {"EDID 1.3 without range limits", [](Bytes& b) { PutDummyDescriptor(b, 72); }, "no-range-limits",
       Severity::NotConformant, 0, 54},
      {"EDID 1.4 with continuous frequencies but no range limits",
       [](Bytes& b) { b[19] = 4, b[24] |= 0x01, PutDummyDescriptor(b, 72); }, "no-range-limits",
       Severity::NotConformant, 0, 54},
      {"a second speaker allocation block in place of the audio block",
       [](Bytes& b) { b[kCea + 6] = 0x83, b[kCea + 7] = 0x01, b[kCea + 8] = 0, b[kCea + 9] = 0; },
       "duplicate-block", Severity::NotConformant, 1, 10},
      {"an HDMI Forum block twice, as vendor block and as sink capability block",
       [](Bytes& b) {
         // The first block takes 1 + 7 bytes from offset 17, so the second starts at 25, the
         // offset expected below.
         const std::uint8_t forum[] = {0x67, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x00, 0x00,  // HF-VSDB
                                       0xE6, 0x79, 0x00, 0x00, 0x01, 0x78, 0x00};       // HF-SCDB
         std::copy(std::begin(forum), std::end(forum), b.begin() + kCea + 17);
         // The descriptor offset moves to 17 + 15 = 32, behind both blocks. The two bytes there
         // are left over from the 1280x720 timing and are 0, a zero pixel clock, so no timing
         // follows.
         b[kCea + 2] = 17 + sizeof forum;
       },
       "duplicate-block", Severity::NotConformant, 1, 25},
      {"an extension of tag 0x30", [](Bytes& b) { b[kCea] = 0x30; }, "unknown-extension",
       Severity::NotConformant, 1, 0},
      {"a copy of the base block as extension",
       [](Bytes& b) { std::copy(b.begin(), b.begin() + 128, b.begin() + kCea); }, "unknown-extension",
       Severity::NotConformant, 1, 0},
      {"a manufacturer's own extension", [](Bytes& b) { b[kCea] = 0xFF; }, "unknown-extension",
       Severity::Warning, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes image = SoundImage();
    c.change(image);
    // Without this, nearly every change would also raise "checksum". The checksum case is left
    // alone, since mending it would undo the very fault it tests.
    if (std::string(c.code) != "checksum") FixChecksums(image.data(), 2);
    const std::vector<CheckFinding> faults = Faults(CheckEdid(edid::Image(image)));
    // Severity is left out of the match, so a finding of the wrong tier fails with its own message
    // and not as a missing one.
    const auto it = std::find_if(faults.begin(), faults.end(), [&](const CheckFinding& f) {
      return f.code == c.code && f.block == c.block && f.offset == c.offset;
    });
    // Has to be an ASSERT because the next lines dereference the iterator. It leaves the whole
    // test, so the cases after a missing finding do not run.
    ASSERT_NE(it, faults.end()) << Describe(faults);
    EXPECT_EQ(it->severity, c.severity) << it->text;
    EXPECT_FALSE(it->text.empty());
    // Covers all faults of the image, not just the expected one: no byte range may reach past the
    // 128 bytes of its block.
    for (const CheckFinding& f : faults)
      EXPECT_LE(f.offset + f.length, 128) << "past its block: " << f.code << " " << f.text;
  }
}

// The near misses of each rule, which edid-decode passes too.
TEST(SourceChecks, NearMissesRaiseNothing) {
  // Each change stays just inside a rule's limit. A width byte of 17 makes DTD 1 0x211 = 529 mm, 9
  // mm over the display's 520, where 0xFF in the fault table gives 767 mm, 247 over.
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* code;
    bool applies = true;  // false: the rule does not reach such an image
  } kCases[] = {
      {"the sRGB flag with sRGB's chromaticities", [](Bytes& b) { b[24] |= 0x04, PutSrgbChromaticity(b); },
       "srgb-chromaticity"},
      {"VIC 4 first, with DTD 1 counted native", [](Bytes& b) { b[kCea + 5] = 0x04; }, "native-timings"},
      {"EDID 1.4 with the bare-limits range class", [](Bytes& b) { b[19] = 4, b[24] |= 0x01, b[82] = 0x01; },
       "gtf"},
      {"DTD 1 9 mm wider than the display", [](Bytes& b) { b[54 + 12] = 17; }, "image-size"},
      {"DTD 1 narrower than the display, but as tall", [](Bytes& b) { b[54 + 12] = 244, b[54 + 14] = 0x11; },
       "image-size"},
      {"IT formats always underscanned, as byte 3 says", [](Bytes& b) { b[kCea + 16] = 0x4B; },
       "it-overscan"},
      {"EDID 1.2 without a product name", [](Bytes& b) { b[19] = 2, PutDummyDescriptor(b, 90); },
       "no-product-name", false},
      {"EDID 1.4 without continuous frequencies or range limits",
       [](Bytes& b) { b[19] = 4, PutDummyDescriptor(b, 72); }, "no-range-limits", false},
      {"a second video data block", [](Bytes& b) { b[kCea + 6] = 0x43; }, "duplicate-block"},
      {"a video timing extension", [](Bytes& b) { b[kCea] = 0x10; }, "unknown-extension"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes image = SoundImage();
    c.change(image);
    FixChecksums(image.data(), 2);
    const std::vector<CheckFinding> findings = CheckEdid(edid::Image(image));
    // Looks for the rule's own ok finding. Without it a case would also pass when the rule never
    // looked at the image; where applies is false, that finding must be missing.
    const bool ran = std::any_of(findings.begin(), findings.end(),
                                 [&](const CheckFinding& f) { return f.code == c.code && f.ok; });
    EXPECT_EQ(ran, c.applies);
    // Other codes may appear. The second video block, for one, reads the old audio bytes 9, 7, 7
    // as VICs and so names VIC 7 twice, which is no matter for "duplicate-block".
    for (const CheckFinding& f : Faults(findings)) EXPECT_NE(f.code, c.code) << f.text;
  }
}

TEST(SourceChecks, ATextOfThirteenCharactersNeedsNoLineFeed) {
  Bytes image = SoundImage();
  // The text fills bytes 5 to 17 completely, so PutDescriptorText writes neither a line feed nor a
  // space.
  PutDescriptorText(image, 90, 0xFC, "THIRTEEN CHAR");
  FixChecksums(image.data(), 2);
  EXPECT_TRUE(Faults(CheckEdid(edid::Image(image))).empty())
      << Describe(Faults(CheckEdid(edid::Image(image))));
}

// Warnings name what a source may refuse; only faults fail the image.
TEST(SourceChecks, AWarningDoesNotFailTheImage) {
  Bytes image = SoundImage();
  // VIC 97 needs 135 kHz where the range limits stop at 83. The finding is not ok, yet AllOk must
  // still return true.
  image[kCea + 5] = 97;
  FixChecksums(image.data(), 2);
  const std::vector<CheckFinding> findings = CheckEdid(edid::Image(image));
  EXPECT_TRUE(AllOk(findings));
  EXPECT_NE(FormatFindings(findings).find("WARN  block 1: VIC 97 3840x2160 @ 60 Hz is out of range"),
            std::string::npos)
      << FormatFindings(findings);
}

// The decode tree puts each fault beside the field whose bytes it names.
TEST(SourceChecks, AFaultSitsBesideItsField) {
  Bytes image = SoundImage();
  image[kCea + 5] = 250;
  // An empty text puts the line feed at byte 95 and spaces after it. The zero written next
  // replaces the first of those spaces, which is the padding fault.
  PutDescriptorText(image, 90, 0xFC, "");
  image[90 + 6] = 0x00;
  FixChecksums(image.data(), 2);
  const std::vector<DecodedBlock> tree = DecodeFields(edid::Image(image), CheckEdid(edid::Image(image)));
  // Returns the first field of that name in the block, or null. The pointer leads into tree, so
  // tree has to outlive it.
  auto field = [&](std::size_t block, const std::string& name) -> const DecodedField* {
    for (const DecodedSection& s : tree.at(block).sections)
      for (const DecodedField& f : s.fields)
        if (f.name == name) return &f;
    return nullptr;
  };
  const DecodedField* vic = field(1, "VIC 250");
  ASSERT_NE(vic, nullptr);
  ASSERT_EQ(vic->findings.size(), 1u);
  EXPECT_EQ(vic->findings[0].code, "unknown-vic");
  const DecodedField* name = field(0, "Monitor name");
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->findings.size(), 1u);
  EXPECT_EQ(name->findings[0].code, "descriptor-text");
  // The counterpart: a field whose bytes no fault names must stay without findings.
  EXPECT_TRUE(field(0, "Manufacturer")->findings.empty());
}

// An extended-tag block of length 0 lacks even its tag byte; its payload is empty.
TEST(SourceChecks, AnExtendedBlockWithoutItsTagHasAnEmptyPayload) {
  Bytes image = SoundImage();
  // 0xE0 is the extended tag with length 0. The old payload is then read as blocks: 0x01 at offset
  // 11 takes one byte, 0x00 at 13 takes none, and the capability block at 14 is found as before.
  image[kCea + 10] = 0xE0;
  FixChecksums(image.data(), 2);
  const std::vector<DecodedBlock> tree = DecodeFields(edid::Image(image), CheckEdid(edid::Image(image)));
  bool seen = false;
  for (const DecodedSection& s : tree.at(1).sections)
    for (const DecodedField& f : s.fields) {
      // Taking the tag byte off a length of 0 would give -1, so the lower bounds matter here as
      // much as the 128.
      EXPECT_TRUE(f.offset >= 0 && f.length >= 0 && f.offset + f.length <= 128)
          << s.title << " / " << f.name << " @" << f.offset << " +" << f.length;
      if (s.title == "Extended (no tag) data block") seen = f.length == 0 && f.value == "none";
    }
  // Stays false if the section is missing from the tree as well, so the loop cannot pass by
  // finding nothing.
  EXPECT_TRUE(seen);
}
