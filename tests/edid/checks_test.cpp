// The checks a source applies, one small crafted image per case: each case
// changes a sound two-block image in one place and names the finding it must
// raise (code, tier and the bytes it points at), or that none may.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EdidCheck.h"
#include "EdidFields.h"

using namespace edid;

namespace {

constexpr int kCea = 128;  // where block 1 starts

void PutDescriptorText(Bytes& image, int at, int tag, const std::string& text) {
  std::fill(image.begin() + at, image.begin() + at + 18, 0);
  image[at + 3] = static_cast<std::uint8_t>(tag);
  std::size_t i = 0;
  for (; i < text.size() && i < 13; ++i) image[at + 5 + i] = static_cast<std::uint8_t>(text[i]);
  if (i < 13) image[at + 5 + i++] = 0x0A;
  for (; i < 13; ++i) image[at + 5 + i] = 0x20;
}

// EDID 1.3, digital: 1920x1080@60 (148.5 MHz) as the preferred timing, range
// limits 56-76 Hz, 30-83 kHz, 170 MHz; a CEA-861 block with VIC 16 (native),
// one LPCM descriptor, speakers FL/FR, a video capability block, and a
// 1280x720 timing after the data.
Bytes SoundImage() {
  Bytes b(256, 0);
  const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0xAC};
  std::copy(std::begin(header), std::end(header), b.begin());
  b[18] = 1, b[19] = 3, b[20] = 0x80, b[21] = 52, b[22] = 29, b[23] = 120, b[24] = 0x0A;
  for (int at = 38; at < 54; ++at) b[at] = 0x01;
  const std::uint8_t dtd1080[] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                  0x2C, 0x45, 0x00, 0x09, 0x25, 0x21, 0x00, 0x00, 0x1E};
  std::copy(std::begin(dtd1080), std::end(dtd1080), b.begin() + 54);
  const std::uint8_t range[] = {0,  0, 0,    0xFD, 0,    56,   76,   30,   83,
                                17, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
  std::copy(std::begin(range), std::end(range), b.begin() + 72);
  PutDescriptorText(b, 90, 0xFC, "LAB MONITOR");
  PutDescriptorText(b, 108, 0xFF, "SN1234");
  b[126] = 1;
  const std::uint8_t cea[] = {0x02, 0x03, 0x11, 0x71,  // timings from byte 17; 1 native DTD
                              0x41, 0x90,              // video: VIC 16, native
                              0x23, 0x09, 0x07, 0x07,  // audio: LPCM, 2 channels
                              0x83, 0x01, 0x00, 0x00,  // speakers: FL/FR
                              0xE2, 0x00, 0x40};       // video capability: RGB quantization selectable
  std::copy(std::begin(cea), std::end(cea), b.begin() + kCea);
  const std::uint8_t dtd720[] = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                 0x28, 0x55, 0x00, 0x09, 0x25, 0x21, 0x00, 0x00, 0x1E};
  std::copy(std::begin(dtd720), std::end(dtd720), b.begin() + kCea + 17);
  FixChecksums(b.data(), 2);
  return b;
}

// Not ok and not a warning: the findings that fail the image.
std::vector<CheckFinding> Faults(const std::vector<CheckFinding>& all) {
  std::vector<CheckFinding> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const CheckFinding& f) { return !f.ok; });
  return out;
}

std::string Describe(const std::vector<CheckFinding>& findings) {
  std::string s;
  for (const CheckFinding& f : findings)
    s += "\n  [" + f.code + "] block " + std::to_string(f.block) + " @" + std::to_string(f.offset) + ": " +
         f.text;
  return s;
}

}  // namespace

TEST(SourceChecks, TheSoundImageRaisesNothing) {
  const std::vector<CheckFinding> findings = CheckEdid(SoundImage());
  EXPECT_TRUE(Faults(findings).empty()) << Describe(Faults(findings));
  // Each check that applies said so, under its code.
  for (const char* code :
       {"header", "extension-count", "checksum", "preferred-flag", "descriptor-text", "out-of-range",
        "unknown-vic", "native-count", "data-block-overrun", "missing-vcdb", "duplicate-vic"})
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(), [&](const CheckFinding& f) {
      return f.code == code;
    })) << code;
}

TEST(SourceChecks, EachFaultByItsCode) {
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* code;
    Severity severity;
    int block, offset;
  } kCases[] = {
      {"a 2560x1440 reduced-blanking timing (241.5 MHz) past the 170 MHz limit",
       [](Bytes& b) {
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
         b[kCea + 10] = 0x82;  // the third byte now reads as an empty reserved block
         b[kCea + 13] = 0x00;
       },
       "data-block-length", Severity::NotConformant, 1, 10},
      {"an audio block of 2 bytes", [](Bytes& b) { b[kCea + 6] = 0x22, b[kCea + 9] = 0x00; },
       "data-block-length", Severity::NotConformant, 1, 6},
      {"a video block without a VIC",
       [](Bytes& b) {
         b[kCea + 4] = 0x40;
         b[kCea + 5] = 0x00;  // read as an empty reserved-tag block
       },
       "data-block-length", Severity::NotConformant, 1, 4},
      {"a block running past the descriptor offset", [](Bytes& b) { b[kCea + 10] = 0x87; },
       "data-block-overrun", Severity::NotConformant, 1, 10},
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
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes image = SoundImage();
    c.change(image);
    if (std::string(c.code) != "checksum") FixChecksums(image.data(), 2);
    const std::vector<CheckFinding> faults = Faults(CheckEdid(image));
    const auto it = std::find_if(faults.begin(), faults.end(), [&](const CheckFinding& f) {
      return f.code == c.code && f.block == c.block && f.offset == c.offset;
    });
    ASSERT_NE(it, faults.end()) << Describe(faults);
    EXPECT_EQ(it->severity, c.severity) << it->text;
    EXPECT_FALSE(it->text.empty());
  }
}

TEST(SourceChecks, ATextOfThirteenCharactersNeedsNoLineFeed) {
  Bytes image = SoundImage();
  PutDescriptorText(image, 90, 0xFC, "THIRTEEN CHAR");
  FixChecksums(image.data(), 2);
  EXPECT_TRUE(Faults(CheckEdid(image)).empty()) << Describe(Faults(CheckEdid(image)));
}

// Warnings name what a source may refuse; only faults fail the image.
TEST(SourceChecks, AWarningDoesNotFailTheImage) {
  Bytes image = SoundImage();
  image[kCea + 5] = 97;
  FixChecksums(image.data(), 2);
  const std::vector<CheckFinding> findings = CheckEdid(image);
  EXPECT_TRUE(AllOk(findings));
  EXPECT_NE(FormatFindings(findings).find("WARN  block 1: VIC 97 3840x2160 @ 60 Hz is out of range"),
            std::string::npos)
      << FormatFindings(findings);
}

// The decode tree puts each fault beside the field whose bytes it names.
TEST(SourceChecks, AFaultSitsBesideItsField) {
  Bytes image = SoundImage();
  image[kCea + 5] = 250;
  PutDescriptorText(image, 90, 0xFC, "");
  image[90 + 6] = 0x00;
  FixChecksums(image.data(), 2);
  const std::vector<DecodedBlock> tree = DecodeFields(image, CheckEdid(image));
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
  EXPECT_TRUE(field(0, "Manufacturer")->findings.empty());
}

// An extended-tag block of length 0 lacks even its tag byte; its payload is empty.
TEST(SourceChecks, AnExtendedBlockWithoutItsTagHasAnEmptyPayload) {
  Bytes image = SoundImage();
  image[kCea + 10] = 0xE0;
  FixChecksums(image.data(), 2);
  const std::vector<DecodedBlock> tree = DecodeFields(image, CheckEdid(image));
  bool seen = false;
  for (const DecodedSection& s : tree.at(1).sections)
    for (const DecodedField& f : s.fields) {
      EXPECT_TRUE(f.offset >= 0 && f.length >= 0 && f.offset + f.length <= 128)
          << s.title << " / " << f.name << " @" << f.offset << " +" << f.length;
      if (s.title == "Extended (no tag) data block") seen = f.length == 0 && f.value == "none";
    }
  EXPECT_TRUE(seen);
}
