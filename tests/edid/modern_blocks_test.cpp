// Small crafted CEA-861 data blocks and DisplayID sections through their
// decoders: the bit layouts, the bytes a short block leaves out, and the
// values edid-decode prints for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "cta/private/Capabilities.h"
#include "displayid/private/Blocks.h"
#include "displayid/private/DisplayId.h"

using namespace edid;

namespace {

using Raw = std::vector<std::uint8_t>;

// A CEA-861 revision 3 block holding a video block (VICs 16, 4, 97, 96)
// and then `blocks`.
Raw Cea(const std::vector<Raw>& blocks) {
  // The vector starts zeroed, and the 128-byte block's own checksum in its last byte is never
  // filled in, so these blocks suit the decoders, not a checksum test.
  Raw b(128, 0);
  b[0] = 0x02, b[1] = 0x03;
  // A data block's header byte has the tag in its top three bits and the length in the low five:
  // 0x44 is tag 2, video, with four VICs. Their order matters, because the 4:2:0 map rows name a
  // VIC by its index here: bit 0 is 16, bit 1 is 4, bit 2 is 97 and bit 3 is 96.
  Raw all = {0x44, 16, 4, 97, 96};
  for (const Raw& db : blocks) all.insert(all.end(), db.begin(), db.end());
  std::copy(all.begin(), all.end(), b.begin() + 4);
  // Byte 2 is the offset just past the last data block, counted from the block's start: the video
  // block alone gives 4 + 5 = 9. Without the right value here a reader would stop early or take
  // the zero filling for further blocks.
  b[2] = static_cast<std::uint8_t>(4 + all.size());
  return b;
}

// An absent luminance prints as "-", so an expected string tells a value the block left out from
// one that decoded to 0.000.
std::string Lum(const std::optional<double>& v) {
  if (!v) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", *v);
  return text;
}

// An empty list gives an empty string. That is why rows without deep colour modes expect two
// spaces between the FRL rate and "vrr".
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ",") + s;
  return out;
}

// One line of what the decoder read, for the table below.
std::string Summary(const CeaCapabilities& c) {
  // Parts come in this function's order, not in the order of the blocks, so the video capability
  // prints before a sink capability block that precedes it in the bytes. A part that was not
  // decoded leaves no text, so an exact comparison also proves that nothing else was read.
  std::string s;
  if (!c.colorimetry.empty()) s += "colorimetry " + Join(c.colorimetry) + "; ";
  if (c.hdrStatic)
    s += "hdr " + Join(c.hdrStatic->eotfs) + " max " + Lum(c.hdrStatic->maxLuminance) + " avg " +
         Lum(c.hdrStatic->maxFrameAvgLuminance) + " min " + Lum(c.hdrStatic->minLuminance) + "; ";
  if (c.videoCapability) {
    const VideoCapability& v = *c.videoCapability;
    s += "vcdb " + v.ycbcrQuantization + "|" + v.rgbQuantization + "|" + v.ptScan + "|" + v.itScan + "|" +
         v.ceScan + "; ";
  }
  if (c.hdmiForum) {
    const HdmiForumInfo& f = *c.hdmiForum;
    s += std::string(f.sinkCapabilityBlock ? "scdb" : "vsdb") + " v" + std::to_string(f.version) + " tmds " +
         std::to_string(f.maxTmdsRateMHz) + (f.scdc ? " scdc" : "") + (f.lte340Scramble ? " scramble" : "") +
         " frl " + std::to_string(f.maxFrlRate) + (f.uhdVic ? " uhd" : "") + " " + Join(f.deepColor420) +
         (f.allm ? " allm" : "") + (f.cnmVrr ? " cnm" : "") + " vrr " + std::to_string(f.vrrMinHz) + "-" +
         std::to_string(f.vrrMaxHz) + (f.dsc12a ? " dsc" : "") + (f.dsc10bpc ? " 10bpc" : "") + " slices " +
         std::to_string(f.dscMaxSlices) + " chunk " + std::to_string(f.dscTotalChunkBytes) + "; ";
  }
  // The flag is tested rather than the list, because a map that marks no VIC is still a map: it
  // prints "map ; ", while a block without one prints nothing.
  if (c.hasY420Map) {
    std::vector<std::string> vics;
    for (int v : c.y420CapabilityMap) vics.push_back(std::to_string(v));
    s += "map " + Join(vics) + "; ";
  }
  return s;
}

// Each entry of `blocks` is a whole data block with its header byte, so the length bits must match
// the bytes that follow: 0xE6 is tag 7, extended, with six bytes after it. `expected` is the
// complete Summary() line.
struct CapabilityCase {
  const char* what;
  std::vector<Raw> blocks;
  const char* expected;
};

// Luminance code v means 50 * 2^(v/32): 115 gives 603.666 and 96 gives 400. The minimum is a share
// of the maximum, 603.666 * (32/255)^2 / 100 = 0.095. In the HDMI Forum rows the TMDS byte counts
// 5 MHz steps, 0x78 = 120 giving 600. The VRR byte 0x68 holds 40 in its low six bits and 1 in its
// high two, so the maximum is 256 + 0x2C = 300. The chunk byte 0x0B gives 1024 * (11 + 1) = 12288,
// and map byte 0x0A has bits 1 and 3 set, the VICs 4 and 96.
const CapabilityCase kCapabilityCases[] = {
    {"HDR static metadata with all three luminances",
     {{0xE6, 0x06, 0x05, 0x01, 115, 115, 32}},
     "hdr Traditional gamma - SDR luminance range,SMPTE ST2084 max 603.666 avg 603.666 min 0.095; "},
    {"HDR static metadata that stops after its descriptor types has no luminance",
     {{0xE3, 0x06, 0x0C, 0x01}},
     "hdr SMPTE ST2084,Hybrid Log-Gamma max - avg - min -; "},
    {"HDR static metadata without the minimum",
     {{0xE5, 0x06, 0x02, 0x01, 0, 96}},
     "hdr Traditional gamma - HDR luminance range max 50.000 avg 400.000 min -; "},
    {"colorimetry of both bytes leaves the metadata profile bits out",
     {{0xE3, 0x05, 0xC1, 0xCF}},
     "colorimetry xvYCC601,BT2020YCC,BT2020RGB,ICtCp,ST2113RGB; "},
    {"video capability with every field set",
     {{0xE2, 0x00, 0xF2}},
     "vcdb Selectable (via AVI YQ)|Selectable (via AVI Q)|Supports both over- and underscan|IT video "
     "formats not supported|Always Underscanned; "},
    {"video capability with no data",
     {{0xE2, 0x00, 0x15}},
     "vcdb No Data|No Data|Always Overscanned|Always Overscanned|Always Overscanned; "},
    {"HDMI Forum vendor block with FRL, VRR and DSC",
     {{0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x88, 0x3D, 0x0A, 0x30, 0xF0, 0x81, 0x34, 0x0B}},
     "vsdb v1 tmds 600 scdc scramble frl 3 uhd DC_48bit_420,DC_30bit_420 allm cnm vrr 48-240 dsc 10bpc "
     "slices 4 chunk 12288; "},
    {"VRRmax takes two high bits from the VRRmin byte",
     {{0x6A, 0xD8, 0x5D, 0xC4, 0x01, 0x00, 0x00, 0x00, 0x00, 0x68, 0x2C}},
     "vsdb v1 tmds 0 frl 0  vrr 40-300 slices 0 chunk 0; "},
    {"a sink capability block stops at its own end, not in the next block",
     {{0xE6, 0x79, 0x00, 0x00, 0x01, 0x00, 0x80}, {0xE2, 0x00, 0x00}},
     "vcdb No Data|No Data|No Data|IT video formats not supported|CE video formats not supported; scdb v1 "
     "tmds 0 "
     "scdc frl 0  vrr 0-0 slices 0 chunk 0; "},
    {"the first HDMI Forum block counts",
     {{0x66, 0xD8, 0x5D, 0xC4, 0x01, 0x3C, 0x80}, {0xE6, 0x79, 0x00, 0x00, 0x01, 0x78, 0x00}},
     "vsdb v1 tmds 300 scdc frl 0  vrr 0-0 slices 0 chunk 0; "},
    {"a 4:2:0 map without bytes marks every VIC", {{0xE1, 0x0F}}, "map 16,4,97,96; "},
    {"a 4:2:0 map marks VICs by their place", {{0xE2, 0x0F, 0x0A}}, "map 4,96; "},
    {"a 4:2:0 map marking none", {{0xE2, 0x0F, 0x00}}, "map ; "},
};

TEST(ModernBlocks, CapabilityBlocksDecodeAsEdidDecodeDoes) {
  for (const CapabilityCase& c : kCapabilityCases) {
    SCOPED_TRACE(c.what);
    const Raw b = Cea(c.blocks);
    const CeaCapabilities caps = DecodeCeaCapabilities(b.data(), DecodeCea(ParseCtaBlock(b.data())));
    EXPECT_EQ(Summary(caps), c.expected);
  }
}

// A DisplayID 2.0 section: product identification, one type VII timing and
// a tiled display topology.
Raw DisplayId20() {
  // A DisplayID data block has a three-byte header of tag, revision and payload length. Here the
  // length is 12 fixed bytes plus the 4 letters of the name, which makes 19 bytes in all. The
  // numbers are little-endian, 0x34 0x12 being product 0x1234, and the year counts from 2000.
  Raw data = {0x20, 0,    12 + 4, 0x00, 0x10, 0xFA, 0x34, 0x12, 0x78, 0x56,
              0x34, 0x12, 10,     24,   4,    'T',  'I',  'L',  'E'};
  // Sizes and clocks are stored less one: 0x024413 is 148499, for 148500 kHz, and 0x077F is 1919,
  // for 1920 pixels. With its header the block takes 23 bytes.
  const Raw timing = {0x22, 0,    20,   0x13, 0x44, 0x02, 0x80, 0x7F, 0x07, 0x17, 0x01, 0x57,
                      0x80, 0x2B, 0x00, 0x37, 0x04, 0x2C, 0x00, 0x03, 0x80, 0x04, 0x00};
  // In the payload 0x80 marks a single enclosure. The next byte, 0x10, holds the tile counts less
  // one, 2 across and 1 down, and the second 0x10 holds the place, column 1 and row 0. The byte
  // after that carries their high bits, and the tile size follows, again less one. The block takes
  // 25 bytes.
  const Raw tiled = {0x28, 0, 22, 0x80, 0x10, 0x10, 0x00, 0x7F, 0x07, 0x37, 0x04, 0,   0,
                     0,    0, 0,  0x00, 0x10, 0xFA, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
  data.insert(data.end(), timing.begin(), timing.end());
  data.insert(data.end(), tiled.begin(), tiled.end());
  Raw b(128, 0);
  // The payload is 19 + 23 + 25 = 67 bytes and starts at byte 5, so the tiled block begins at 5 +
  // 19 + 23 = 47. The tests below patch bytes by these sums, so changing the size of a block here
  // means changing their offsets too.
  b[0] = 0x70, b[1] = 0x20, b[2] = static_cast<std::uint8_t>(data.size()), b[3] = 4;
  std::copy(data.begin(), data.end(), b.begin() + 5);
  // The section checksum covers everything from the version byte to the end of the payload, but
  // not the 0x70 tag at byte 0. It sits right behind the payload, here at byte 72, and brings the
  // sum to zero modulo 256.
  const int sum = std::accumulate(b.begin() + 1, b.begin() + 5 + static_cast<int>(data.size()), 0);
  b[5 + data.size()] = static_cast<std::uint8_t>(-sum);
  return b;
}

TEST(ModernBlocks, DisplayId20SectionDecodes) {
  const Raw b = DisplayId20();
  const DisplayIdInfo info = DecodeDisplayId(b.data());
  EXPECT_EQ(DisplayIdProductTypeName(info.version, info.productType), "Desktop productivity display");
  EXPECT_EQ(DisplayIdProductTypeName(0x12, 4), "Television receiver");
  EXPECT_TRUE(DisplayIdSectionChecksumOk(DecodeDisplayId(b.data())));
  ASSERT_EQ(info.dataBlocks.size(), 3u);
  EXPECT_EQ(DisplayIdBlockName(info.dataBlocks[1].tag),
            "Video Timing Modes Type 7 - Detailed Timings Data Block");

  const std::optional<DisplayIdProduct> p = DecodeDisplayIdProduct(info);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->oui, "00-10-FA");
  EXPECT_EQ(p->productCode, 0x1234);
  EXPECT_EQ(p->serialNumber, 0x12345678u);
  EXPECT_EQ(p->week, 10);
  EXPECT_EQ(p->year, 2024);
  EXPECT_EQ(p->name, "TILE");

  const std::optional<TiledDisplay> t = DecodeTiledDisplay(info);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->singleEnclosure);
  EXPECT_EQ(t->hTiles, 2);
  EXPECT_EQ(t->vTiles, 1);
  EXPECT_EQ(t->hLocation, 1);
  EXPECT_EQ(t->vLocation, 0);
  EXPECT_EQ(t->tileWidth, 1920);
  EXPECT_EQ(t->tileHeight, 1080);
  EXPECT_EQ(t->vendor, "00-10-FA");
}

TEST(ModernBlocks, DisplayIdSectionFaults) {
  Raw b = DisplayId20();
  b[5 + b[2]] ^= 1;
  EXPECT_FALSE(DisplayIdSectionChecksumOk(DecodeDisplayId(b.data()))) << "a wrong section checksum";
  b = DisplayId20();
  b[2] = 125;  // the section would run past the block
  EXPECT_FALSE(DisplayIdSectionChecksumOk(DecodeDisplayId(b.data())));
  EXPECT_EQ(DisplayIdSectionChecksumAt(DecodeDisplayId(b.data())), -1);
  // A tiled block cut short is no topology, and the high bits of the counts
  // and places come from byte 3.
  b = DisplayId20();
  b[5 + 19 + 23 + 2] = 21;
  EXPECT_FALSE(DecodeTiledDisplay(DecodeDisplayId(b.data())));
  b = DisplayId20();
  b[5 + 19 + 23 + 3 + 3] = 0x96;  // edid-decode: 34 x 17 tiles, this one at 17, 32
  const std::optional<TiledDisplay> t = DecodeTiledDisplay(DecodeDisplayId(b.data()));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->hTiles, 34);
  EXPECT_EQ(t->vTiles, 17);
  EXPECT_EQ(t->hLocation, 17);
  EXPECT_EQ(t->vLocation, 32);
}

}  // namespace

namespace {

// `change` is a plain function pointer, so a row's lambda cannot capture. It alters a section
// whose checksum is already set, and an edit to a length therefore may upset the checksum as well.
struct DisplayIdCheckCase {
  const char* what;
  void (*change)(Raw&);
  const char* code;  // the failing check, or null when all hold
};

// A length of 122 is one too many: the section checksum would land at 5 + 122 = 127, the byte that
// belongs to the block's own checksum.
const DisplayIdCheckCase kDisplayIdChecks[] = {
    {"a sound section", [](Raw&) {}, nullptr},
    {"a wrong section checksum", [](Raw& b) { b[5 + b[2]] ^= 1; }, "displayid-checksum"},
    // edid-decode: "The length of this DisplayID data block (43) exceeds the
    // number of bytes remaining (25)."
    {"a data block past the section", [](Raw& b) { b[5 + 19 + 23 + 2] = 40; }, "displayid-structure"},
    {"a section past the block", [](Raw& b) { b[2] = 122; }, "displayid-structure"},
};

}  // namespace

TEST(ModernBlocks, DisplayIdChecks) {
  for (const DisplayIdCheckCase& c : kDisplayIdChecks) {
    SCOPED_TRACE(c.what);
    Raw b = DisplayId20();
    c.change(b);
    std::vector<CheckFinding> findings;
    CheckDisplayId(DecodeDisplayId(b.data()).model, 1, findings);
    std::vector<std::string> failing;
    for (const CheckFinding& f : findings) {
      EXPECT_EQ(f.block, 1);
      if (!f.ok) failing.push_back(f.code);
    }
    if (c.code)
      EXPECT_NE(std::find(failing.begin(), failing.end(), c.code), failing.end()) << c.code;
    else
      EXPECT_TRUE(failing.empty()) << failing.front();
    EXPECT_FALSE(findings.empty());
  }
}

namespace {

// A DisplayID section of the given version holding `blocks`, both checksums
// left to the caller's interest: only the section's is set.
Raw Section(int version, const std::vector<Raw>& blocks) {
  Raw data;
  for (const Raw& db : blocks) data.insert(data.end(), db.begin(), db.end());
  Raw b(128, 0);
  // Product type and extension count stay zero. The blocks together may take at most 121 bytes,
  // since the section checksum follows them and byte 127 is the block's own.
  b[0] = 0x70, b[1] = static_cast<std::uint8_t>(version), b[2] = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), b.begin() + 5);
  const int sum = std::accumulate(b.begin() + 1, b.begin() + 5 + static_cast<int>(data.size()), 0);
  b[5 + data.size()] = static_cast<std::uint8_t>(-sum);
  return b;
}

// Turns a timing into one comparable line: code, size, rate and clock, then porches and polarities
// where the timing is detailed, then its notes. FrameHeight() is used for the size, and an "i"
// marks interlace.
std::string TimingLine(const DisplayIdTiming& t) {
  char text[160];
  // An unknown timing, such as an unlisted DMT ID, ends here, so its numbers never enter the
  // comparison.
  if (!t.known) return t.code + " unknown";
  std::snprintf(text, sizeof text, "%s%s%dx%d%s@%.6f %u kHz%s", t.code.c_str(), t.code.empty() ? "" : " ",
                t.timing.hActive, t.timing.FrameHeight(), t.timing.interlaced ? "i" : "",
                t.timing.RefreshHz(), t.timing.pixelClockKHz, t.preferred ? " preferred" : "");
  std::string line = text;
  if (t.Detailed())
    line += " H " + std::to_string(t.timing.hFront) + " " + std::to_string(t.timing.hSync) + " " +
            std::to_string(t.timing.hBack) + (t.timing.hSyncPositive ? "+" : "-") + " V " +
            std::to_string(t.timing.vFront) + " " + std::to_string(t.timing.vSync) + " " +
            std::to_string(t.timing.vBack) + (t.timing.vSyncPositive ? "+" : "-");
  // A preferred timing may say so twice in one line, once from the flag above and once among its
  // notes. The expected strings rely on both, so they show the two staying in step.
  for (const std::string& n : t.notes) line += "; " + n;
  return line;
}

// `version` goes into the section header, and `expected` has one line per timing in block order.
// In the type II row 0x3A01 + 1 = 14850 steps of 10 kHz make 148500 kHz, and (0xEF + 1) * 8 = 1920
// pixels. In type III 0x3B is a rate of 59 + 1 = 60 Hz. In type X the bytes 0x1D 0x01 make 285 + 1
// = 286 Hz, which a reader of the low byte alone would take for 30.
struct TimingCase {
  const char* what;
  int version;
  Raw block;
  std::vector<std::string> expected;
};

// Rates, clocks and porches as edid-decode prints them for the same bytes.
const TimingCase kTimingCases[] = {
    {"type II: 8-pixel units, polarities in byte 3",
     0x13,
     {0x04, 0, 11, 0x01, 0x3A, 0x00, 0x88, 0xEF, 0x44, 0xA5, 0x37, 0x04, 0x2C, 0x34},
     {"1920x1080@60.000000 148500 kHz preferred H 88 48 144+ V 4 5 36-; no 3D stereo"}},
    {"type III: aspect and rate name CVT timings",
     0x13,
     {0x05, 0, 9, 0x84, 0xEF, 0x3B, 0x15, 0x9F, 0x4A, 0x02, 0x7F, 0x3B},
     {"CVT 1920x1080@59.962844 173000 kHz preferred; aspect 16:9; preferred",
      "CVT 1280x800@74.973194 89500 kHz; RB; aspect 16:10", "CVT 1024x768@59.920132 63500 kHz; aspect 4:3"}},
    {"type IV: DMT IDs, one unlisted",
     0x13,
     {0x06, 0, 3, 0x52, 0x04, 0x99},
     {"DMT 0x52 1920x1080@60.000000 148500 kHz", "DMT 0x04 640x480@59.940476 25175 kHz", "DMT 0x99 unknown"}},
    {"type VIII: VICs",
     0x20,
     {0x23, 0x40, 2, 16, 97},
     {"VIC 16 1920x1080@60.000000 148500 kHz", "VIC 97 3840x2160@60.000000 594000 kHz"}},
    {"type VIII: HDMI VICs, from the HDMI VIC table",
     0x20,
     {0x23, 0x80, 2, 1, 2},
     {"HDMI VIC 1 3840x2160@30.000000 297000 kHz", "HDMI VIC 2 3840x2160@25.000000 297000 kHz"}},
    {"type VIII: two-byte DMT IDs",
     0x20,
     {0x23, 0x08, 2, 0x52, 0x00},
     {"DMT 0x52 1920x1080@60.000000 148500 kHz"}},
    {"type IX: CVT, RB and RBv2 by formula",
     0x20,
     {0x24, 0,    18,   0x00, 0x7F, 0x07, 0x37, 0x04, 0x3B, 0x01, 0xFF,
      0x0E, 0x6F, 0x08, 0x3B, 0x12, 0xFF, 0x0E, 0x6F, 0x08, 0x3B},
     {"CVT 1920x1080@59.962844 173000 kHz; aspect 16:9; no 3D stereo",
      "CVT 3840x2160@59.996625 533250 kHz; RB; aspect 16:9; no 3D stereo",
      "CVT 3840x2160@59.999954 522614 kHz; RBv2; aspect 16:9; no 3D stereo; refresh rate * (1000/1001) "
      "supported"}},
    {"type X: seven-byte entries carry the rate's high bits; RBv3 is not computed",
     0x20,
     {0x2A, 0x10, 14, 0x01, 0x7F, 0x07, 0x37, 0x04, 0x1D, 0x01, 0x03, 0x7F, 0x07, 0x37, 0x04, 0x3B, 0x00},
     {"CVT 1920x1080@285.988128 740000 kHz; RB; aspect 16:9; no 3D stereo", "CVT unknown"}},
};

}  // namespace

TEST(ModernBlocks, DisplayIdTimingsOfEveryType) {
  for (const TimingCase& c : kTimingCases) {
    SCOPED_TRACE(c.what);
    const Raw b = Section(c.version, {c.block});
    const DisplayIdInfo info = DecodeDisplayId(b.data());
    std::vector<std::string> lines;
    for (const DisplayIdTiming& t : info.timings) lines.push_back(TimingLine(t));
    // Whole lists are compared, so a timing too many, one missing or a changed order fails as well
    // as a wrong value.
    EXPECT_EQ(lines, c.expected);
  }
}

// Removal reaches every type: the preferred mark moves to the first entry
// left that can carry it, a block left empty goes, a code no table lists
// stays, and the section closes up with its checksum right.
TEST(ModernBlocks, DisplayIdTimingsOfEveryTypeAreRemoved) {
  Raw b = Section(0x13, {{0x04, 0, 11, 0x01, 0x3A, 0x00, 0x88, 0xEF, 0x44, 0xA5, 0x37, 0x04, 0x2C, 0x34},
                         {0x05, 0, 6, 0x04, 0xEF, 0x3B, 0x15, 0x9F, 0x4A},
                         {0x06, 0, 2, 0x52, 0x99}});
  const int removed = RemoveDisplayIdTimings(
      b.data(), [](const Timing& t) { return t.hActive == 1920 && t.vActive == 1080; });
  EXPECT_EQ(removed, 3);
  EXPECT_TRUE(DisplayIdSectionChecksumOk(DecodeDisplayId(b.data())));
  const DisplayIdInfo info = DecodeDisplayId(b.data());
  ASSERT_TRUE(info.readable);
  ASSERT_EQ(info.dataBlocks.size(), 2u) << "the type II block went with its one timing";
  std::vector<std::string> lines;
  for (const DisplayIdTiming& t : info.timings) lines.push_back(TimingLine(t));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "CVT 1280x800@74.973194 89500 kHz preferred; RB; aspect 16:10; preferred",
                       "DMT 0x99 unknown"}));
}

// What a short or early-revision block leaves out is not read from the
// bytes after it.
TEST(ModernBlocks, DisplayIdLimitsFeaturesAndCarriedBlocksStayWithinTheirBytes) {
  // Revision 0 of the dynamic range limits has no high bits of the
  // maximum rate; revision 1 has two.
  for (const auto& [revision, maxHz] : {std::pair{0, 144}, std::pair{1, 400}}) {
    const Raw b = Section(0x20, {{0x25, static_cast<std::uint8_t>(revision), 9, 0x2F, 0x5B, 0x02, 0xA7, 0x20,
                                  0x01, 48, 0x90, 0x81}});
    const std::optional<DisplayIdRangeLimits> r = DecodeDisplayIdRangeLimits(DecodeDisplayId(b.data()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->maxVHz, maxHz);
    EXPECT_EQ(r->minPixelClockKHz, 154416u);
    EXPECT_TRUE(r->seamless);
  }
  // A 1.x range block one byte short is none.
  Raw b = Section(0x13, {{0x09, 0, 14, 0x3F, 0x9C, 0x00, 0xA7, 0x20, 0x01, 30, 135, 80, 0, 48, 75, 37, 0}});
  EXPECT_FALSE(DecodeDisplayIdRangeLimits(DecodeDisplayId(b.data())));

  // Seven more combinations announced, two within the block.
  b = Section(0x20, {{0x26, 0, 11, 0, 0, 0, 0, 0, 0, 0x01, 0, 0x07, 0x51, 0x30}, {0x00, 0, 0}});
  const std::optional<DisplayIdInterfaceFeatures> f =
      DecodeDisplayIdInterfaceFeatures(DecodeDisplayId(b.data()));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->colorSpaceEotfs, (std::vector<std::string>{"sRGB", "DCI-P3/sRGB", "BT.709/Undefined"}));
  EXPECT_TRUE(f->rgbBpc.empty());

  // A carried block that claims more than the payload holds shows only the
  // payload's bytes.
  b = Section(0x20, {{0x81, 0, 6, 0x44, 16, 4, 97, 96, 0x5F}});
  const DisplayIdInfo info = DecodeDisplayId(b.data());
  const std::vector<CarriedCeaBlock> carried = CarriedCeaBlocks(info, info.dataBlocks[0]);
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_EQ(carried[0].name, "Video");
  EXPECT_EQ(carried[1].offset, 13);
  DecodedBlock tree;
  tree.index = 1;
  DecodeDisplayIdFields(DecodeDisplayId(b.data()).model, tree);
  int sections = 0;
  for (const DecodedSection& s : tree.sections) {
    if (s.title.rfind("CTA-861: ", 0) != 0) continue;
    ++sections;
    for (const DecodedField& field : s.fields) EXPECT_LE(field.offset + field.length, 14) << field.name;
    EXPECT_LE(s.offset + s.length, 14) << s.title;
  }
  EXPECT_EQ(sections, 2);
}

// The VESA vendor block is read only in the lengths that define it, and
// only under its own OUI.
TEST(ModernBlocks, VesaVendorBlockLengthsAndOui) {
  struct Case {
    Raw block;
    const char* expected;  // type|colour|overlap|streams|bpp, or "none"
  } const cases[] = {
      {{0x7E, 0, 5, 0x3A, 0x02, 0x92, 0x01, 0x2F},
       "DP|sRGB|15|Two Streams (number of links shall be 2 or 4)|-"},
      {{0x7E, 0, 7, 0x3A, 0x02, 0x92, 0x80, 0x40, 0x0C, 0x08},
       "eDP|Native as specified in the Display Parameters DB|0|Four Streams (number of links shall be "
       "4)|12.5000"},
      {{0x7E, 0, 6, 0x3A, 0x02, 0x92, 0x05, 0x60, 0x0C}, "Reserved (5)|sRGB|0|Reserved|-"},
      {{0x7E, 0, 4, 0x3A, 0x02, 0x92, 0x00}, "none"},
      {{0x7E, 0, 8, 0x3A, 0x02, 0x92, 0x00, 0x00, 0x00, 0x00, 0x00}, "none"},
      {{0x7E, 0, 5, 0x00, 0x10, 0xFA, 0x00, 0x00}, "none"},
  };
  for (const Case& c : cases) {
    const Raw b = Section(0x20, {c.block});
    const std::optional<VesaVendorBlock> v = DecodeVesaVendorBlock(DecodeDisplayId(b.data()));
    char bpp[16] = "-";
    if (v && v->dscPassThroughBpp) std::snprintf(bpp, sizeof bpp, "%.4f", *v->dscPassThroughBpp);
    EXPECT_EQ(v ? v->dataStructureType + "|" + v->colorspaceEotf + "|" + std::to_string(v->pixelOverlap) +
                      "|" + v->multiSst + "|" + bpp
                : "none",
              c.expected);
  }
}

// The lists of the preference, HDR dynamic metadata and InfoFrame blocks
// end where their block ends, even when an entry claims more.
TEST(ModernBlocks, PreferenceDynamicAndInfoFrameListsStayInTheirBlock) {
  // An InfoFrame block whose vendor entry is cut short by the block's end,
  // followed by a video capability block whose bytes would read as one.
  Raw b = Cea({{0xE5, 0x20, 0x00, 0x01, 0x02, 0x01, 0x03}, {0xE2, 0x00, 0x0C}});
  CeaCapabilities caps = DecodeCeaCapabilities(b.data(), DecodeCea(ParseCtaBlock(b.data())));
  ASSERT_TRUE(caps.infoFrame);
  EXPECT_EQ(caps.infoFrame->vsifs, 1);
  ASSERT_EQ(caps.infoFrame->types.size(), 1u);
  EXPECT_EQ(caps.infoFrame->types[0].type, 2);
  // One byte is no InfoFrame block.
  b = Cea({{0xE2, 0x20, 0x00}});
  EXPECT_FALSE(DecodeCeaCapabilities(b.data(), DecodeCea(ParseCtaBlock(b.data()))).infoFrame);

  // The second dynamic entry claims four bytes where three are left.
  b = Cea({{0xE9, 0x07, 0x03, 0x04, 0x00, 0x04, 0x04, 0x02, 0x00, 0x01}, {0xE2, 0x00, 0x0C}});
  caps = DecodeCeaCapabilities(b.data(), DecodeCea(ParseCtaBlock(b.data())));
  ASSERT_EQ(caps.hdrDynamicMetadata.size(), 1u);
  EXPECT_EQ(caps.hdrDynamicMetadata[0].type, 4);
  EXPECT_EQ(caps.hdrDynamicMetadata[0].version, 4);

  // An empty preference block is there, with nothing preferred.
  b = Cea({{0xE1, 0x0D}, {0xE3, 0x0D, 0x81, 0x10}});
  caps = DecodeCeaCapabilities(b.data(), DecodeCea(ParseCtaBlock(b.data())));
  EXPECT_TRUE(caps.hasVideoFormatPreference);
  EXPECT_TRUE(caps.videoFormatPreferences.empty());
}

// What an AMD block gives depends on its version, its length and flag 2.x
// bit 2: a short version 2 block has only the range, and the luminances
// without local dimming need the flag.
TEST(ModernBlocks, AmdFreeSyncFieldsFollowVersionLengthAndFlag) {
  struct Case {
    Raw block;
    bool flags2, luminance, noLocalDimming;
  } const cases[] = {
      {{0x68, 0x1A, 0x00, 0x00, 0x01, 0x07, 0x30, 0xA5, 0x00}, false, false, false},
      {{0x6A, 0x1A, 0x00, 0x00, 0x02, 0x07, 0x30, 0xA5, 0x00, 0x04, 0x60}, false, false, false},
      {{0x6D, 0x1A, 0x00, 0x00, 0x02, 0x07, 0x30, 0xA5, 0x00, 0x03, 0x60, 0x02, 0x4B, 0x10},
       true,
       true,
       false},
      {{0x6D, 0x1A, 0x00, 0x00, 0x02, 0x07, 0x30, 0xA5, 0x00, 0x04, 0x60, 0x02, 0x4B, 0x10},
       true,
       true,
       true},
  };
  for (const Case& c : cases) {
    const Raw b = Cea({c.block});
    const CeaCapabilities caps = DecodeCeaCapabilities(b.data(), DecodeCea(ParseCtaBlock(b.data())));
    ASSERT_TRUE(caps.amdFreeSync);
    EXPECT_EQ(caps.amdFreeSync->minRefreshHz, 48);
    EXPECT_EQ(caps.amdFreeSync->maxRefreshHz, 165);
    EXPECT_EQ(caps.amdFreeSync->flags2.has_value(), c.flags2);
    EXPECT_EQ(caps.amdFreeSync->maxLuminance.has_value(), c.luminance);
    EXPECT_EQ(caps.amdFreeSync->minLuminanceNoLocalDimming.has_value(), c.noLocalDimming);
    if (c.noLocalDimming) {
      EXPECT_NEAR(caps.amdFreeSync->minLuminanceNoLocalDimming->second, 0.00999, 1e-4);
    }
  }
}
