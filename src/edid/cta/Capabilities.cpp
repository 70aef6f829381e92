/*
 * Condenses decoded CTA data blocks into capability records, prints the HDMI Forum record, and
 * checks the CTA blocks of a whole image together. DecodeCeaCapabilities walks the block list once
 * and fills each record from the first block that yields one, reading the typed values that
 * DecodeCea stored beside the list. ForumInfoOf and AmdOf convert those values into records, and
 * AddHdmiForumFields turns the HDMI Forum record into rows with byte offsets. CheckCeaImage stands
 * apart: it decodes each CTA block itself and pools the VICs of them all, so a repeat in a later
 * block counts too.
 */
#include "cta/private/Capabilities.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "model/private/ImageBytes.h"
#include "model/private/Text.h"

namespace edid {

namespace {

// Luminance codes: 50 * 2^(cv/32) cd/m²; the minimum scales the maximum by
// (cv/255)^2 / 100.
double MaxLuminance(int cv) { return 50.0 * std::pow(2.0, cv / 32.0); }

// The HF-VSDB's fields, from its typed value.
HdmiForumInfo ReadHdmiForum(const CeaInfo& cea, const CeaDataBlock& db) {
  // ValueOf finds the value by the address of db, so db must be the element inside cea.dataBlocks.
  // For a copy it returns null, and the result would be a blank record with just the offset set.
  const DataBlockValue* value = ValueOf(cea, db);
  const auto* vsdb = value ? std::get_if<HdmiForumVsdb>(value) : nullptr;
  HdmiForumInfo f = vsdb ? ForumInfoOf(*vsdb, db.offset) : HdmiForumInfo{};
  f.offset = db.offset;
  return f;
}

std::string SlicesText(int code) {
  static const char* const kSlices[] = {
      "",
      "up to 1 slice and up to (340 MHz/Ksliceadjust) pixel clock per slice",
      "up to 2 slices and up to (340 MHz/Ksliceadjust) pixel clock per slice",
      "up to 4 slices and up to (340 MHz/Ksliceadjust) pixel clock per slice",
      "up to 8 slices and up to (340 MHz/Ksliceadjust) pixel clock per slice",
      "up to 8 slices and up to (400 MHz/Ksliceadjust) pixel clock per slice",
      "up to 12 slices and up to (400 MHz/Ksliceadjust) pixel clock per slice",
      "up to 16 slices and up to (400 MHz/Ksliceadjust) pixel clock per slice"};
  // Codes 0 to 7 index the table, larger ones print as a number. The one caller skips code 0.
  return code < 8 ? kSlices[code] : "Unknown (" + std::to_string(code) + ")";
}

std::optional<AmdFreeSync> ReadAmdFreeSync(const CeaInfo& cea, const CeaDataBlock& db) {
  const DataBlockValue* value = ValueOf(cea, db);
  const AmdVsdb* v = value ? std::get_if<AmdVsdb>(value) : nullptr;
  return v ? AmdOf(*v, db.offset) : std::nullopt;
}

void Add(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
}

}  // namespace

HdmiForumInfo ForumInfoOf(const HdmiForumFields& h, int offset, bool reachesChunkByte) {
  HdmiForumInfo f;
  f.offset = offset;
  f.version = h.version;
  // The rate is held in steps of 5 MHz: 120 becomes 600 MHz.
  f.maxTmdsRateMHz = h.maxTmdsRate * 5;
  f.scdc = h.scdc;
  f.scdcReadRequest = h.readRequest;
  f.cableStatus = h.cableStatus;
  f.ccbpci = h.ccbpci;
  f.lte340Scramble = h.lte340Scramble;
  f.independentView = h.independentView;
  f.dualView = h.dualView;
  f.osdDisparity = h.osdDisparity;
  f.maxFrlRate = h.maxFrlRate;
  f.uhdVic = h.uhdVic;
  // AddHdmiForumFields compares these names as strings to choose its wording, so a change of
  // spelling has to be made in both places.
  if (h.dc48_420) f.deepColor420.push_back("DC_48bit_420");
  if (h.dc36_420) f.deepColor420.push_back("DC_36bit_420");
  if (h.dc30_420) f.deepColor420.push_back("DC_30bit_420");
  f.fva = h.fva;
  f.allm = h.allm;
  f.fapaStartLocation = h.fapaStartLocation;
  f.cnmVrr = h.cnmVrr;
  f.cinemaVrr = h.cinemaVrr;
  f.mDelta = h.mDelta;
  f.vrrMinHz = h.vrrMin;
  f.vrrMaxHz = h.vrrMax;
  f.dsc12a = h.dsc12a;
  f.dscNative420 = h.dscNative420;
  f.dscAllBpp = h.dscAllBpp;
  f.dsc16bpc = h.dsc16bpc;
  f.dsc12bpc = h.dsc12bpc;
  f.dsc10bpc = h.dsc10bpc;
  // The DSC limits are copied only when DSC 1.2a itself is declared. Otherwise they keep their
  // defaults, and AddHdmiForumFields applies the same condition before it prints them.
  if (f.dsc12a) {
    f.dscMaxFrlRate = h.dscMaxFrlRate;
    f.dscMaxSlices = h.dscMaxSlices;
    // Code 0 already means 1024 bytes and code 15 means 16384, so the number alone cannot show
    // that the byte is absent. The caller has to say whether the block reaches it.
    if (reachesChunkByte) f.dscTotalChunkBytes = 1024 * (1 + h.dscTotalChunk);
  }
  return f;
}

// The byte count includes the three of the OUI. A block of 13 bytes leaves 10 from the version on
// and so has the chunk byte; one of 12 leaves 9 and has not.
HdmiForumInfo ForumInfoOf(const HdmiForumVsdb& vsdb, int offset) {
  // The chunk size is the tenth byte from the version, which follows the OUI.
  return ForumInfoOf(vsdb.fields, offset, vsdb.bytes - 3 > 9);
}

std::optional<AmdFreeSync> AmdOf(const AmdVsdb& amd, int offset) {
  // After the OUI: version, refresh range and the 1.x flags, then in the
  // longer form the 2.x flags and four luminance codes.
  const AmdVsdb* v = &amd;
  // Below 8 bytes the shorter form is incomplete and no record is made, which lets
  // DecodeCeaCapabilities try a later AMD block.
  if (v->bytes < 8) return std::nullopt;
  AmdFreeSync a;
  a.offset = offset;
  a.versionMajor = v->versionMajor, a.versionMinor = v->versionMinor;
  a.minRefreshHz = v->minRefreshHz, a.maxRefreshHz = v->maxRefreshHz;
  a.flags1 = v->flags1;
  // The longer form needs both the major version and the length. A version 2 block of fewer than
  // 13 bytes still gives its refresh range and first flags.
  if (a.versionMajor >= 2 && v->bytes >= 13) {
    a.flags2 = v->flags2;
    // The minimum is relative to the maximum it is paired with. Maximum code 32 is 100 cd/m², and
    // minimum code 51 is 0.2 of the scale, so the result is 100 * 0.04 / 100 = 0.04 cd/m².
    const auto min = [](int maxCode, int code) {
      const double cv = code / 255.0;
      return MaxLuminance(maxCode) * cv * cv / 100.0;
    };
    a.maxLuminance = std::pair{v->maxLuminance, MaxLuminance(v->maxLuminance)};
    a.minLuminance = std::pair{v->minLuminance, min(v->maxLuminance, v->minLuminance)};
    // Bit 2 of the second flags announces the pair without local dimming, whose minimum is scaled
    // by its own maximum and not by the first one.
    if (v->flags2 & 0x04) {
      a.maxLuminanceNoLocalDimming =
          std::pair{v->maxLuminanceNoLocalDimming, MaxLuminance(v->maxLuminanceNoLocalDimming)};
      a.minLuminanceNoLocalDimming = std::pair{
          v->minLuminanceNoLocalDimming, min(v->maxLuminanceNoLocalDimming, v->minLuminanceNoLocalDimming)};
    }
  }
  return a;
}

std::string FrlRateText(int code) {
  static const char* const kRates[] = {"",
                                       "3 Gbps per lane on 3 lanes",
                                       "3 and 6 Gbps per lane on 3 lanes",
                                       "3 and 6 Gbps per lane on 3 lanes, 6 Gbps on 4 lanes",
                                       "3 and 6 Gbps per lane on 3 lanes, 6 and 8 Gbps on 4 lanes",
                                       "3 and 6 Gbps per lane on 3 lanes, 6, 8 and 10 Gbps on 4 lanes",
                                       "3 and 6 Gbps per lane on 3 lanes, 6, 8, 10 and 12 Gbps on 4 lanes"};
  return code < 7 ? kRates[code] : "Unknown (" + std::to_string(code) + ")";
}

CeaCapabilities DecodeCeaCapabilities(const std::uint8_t*, const CeaInfo& cea) {
  CeaCapabilities caps;
  for (const CeaDataBlock& db : cea.dataBlocks) {
    // An extended block without a tag byte has a negative extTag and is passed over. The
    // dereference holds because db is an element of the list and DecodeCea stores one value for
    // each block.
    if (db.tag == kDbExtended && db.extTag >= 0) {
      AddExtendedCapabilities(*ValueOf(cea, db), db, cea, caps);
    } else if (!caps.hdmiForum && !db.overruns && db.tag == kDbVendor && db.oui == kOuiHdmiForum &&
               db.length >= 4) {
      // Length 4 is the OUI plus the version byte, the least that can be read. Later HDMI Forum
      // blocks are ignored once this is set.
      caps.hdmiForum = ReadHdmiForum(cea, db);
    } else if (db.tag == kDbVendor && db.oui == kOuiAmd && !caps.amdFreeSync && !db.overruns) {
      caps.amdFreeSync = ReadAmdFreeSync(cea, db);
    }
  }
  return caps;
}

// Here v is the offset of the version byte and end the first offset past the block's content. Each
// row is placed at v plus the position of its byte.
void AddHdmiForumFields(const HdmiForumInfo& f, int v, int end, DecodedSection& section) {
  // A flag is shown only if its byte lies before end. With v = 8 and end = 13, the flags of bytes
  // 2 to 4 can appear, while those of byte 7 are left out.
  auto feature = [&](bool on, const char* text, int k) {
    if (on && v + k < end) Add(section, "Supports", text, v + k, 1);
  };
  Add(section, "Version", std::to_string(f.version), v, 1);
  if (f.maxTmdsRateMHz)
    Add(section, "Maximum TMDS Character Rate", Format("%d MHz", f.maxTmdsRateMHz), v + 1, 1);
  feature(f.scdc, "SCDC Present", 2);
  feature(f.scdcReadRequest, "SCDC Read Request Capable", 2);
  feature(f.cableStatus, "Cable Status", 2);
  feature(f.ccbpci, "Color Content Bits Per Component Indication", 2);
  feature(f.lte340Scramble, "scrambling for <= 340 Mcsc", 2);
  feature(f.independentView, "3D Independent View signaling", 2);
  feature(f.dualView, "3D Dual View signaling", 2);
  feature(f.osdDisparity, "3D OSD Disparity signaling", 2);
  if (f.maxFrlRate) Add(section, "Max Fixed Rate Link", FrlRateText(f.maxFrlRate), v + 3, 1);
  feature(f.uhdVic, "UHD VIC", 3);
  for (const std::string& d : f.deepColor420)
    feature(true,
            d == "DC_48bit_420"   ? "16-bits/component Deep Color 4:2:0 Pixel Encoding"
            : d == "DC_36bit_420" ? "12-bits/component Deep Color 4:2:0 Pixel Encoding"
                                  : "10-bits/component Deep Color 4:2:0 Pixel Encoding",
            3);
  feature(f.fapaStartLocation, "a FAPA in blanking after first active video line", 4);
  feature(f.allm, "Auto Low-Latency Mode", 4);
  feature(f.fva, "Fast Vactive", 4);
  feature(f.cnmVrr, "negative Mvrr values", 4);
  feature(f.cinemaVrr, "media rates below VRRmin (CinemaVRR)", 4);
  feature(f.mDelta, "Mdelta", 4);
  if (f.vrrMinHz) Add(section, "VRRmin", Format("%d Hz", f.vrrMinHz), v + 5, 1);
  // The span is two bytes because the value starts in the byte it shares with VRRmin and goes on
  // in the next.
  if (f.vrrMaxHz) Add(section, "VRRmax", Format("%d Hz", f.vrrMaxHz), v + 5, 2);
  feature(f.dsc12a, "VESA DSC 1.2a compression", 7);
  feature(f.dscNative420, "Compressed Video Transport for 4:2:0 Pixel Encoding", 7);
  feature(f.dscAllBpp, "Compressed Video Transport at any valid 1/16th bit bpp", 7);
  feature(f.dsc10bpc, "10 bpc Compressed Video Transport", 7);
  feature(f.dsc12bpc, "12 bpc Compressed Video Transport", 7);
  feature(f.dsc16bpc, "16 bpc Compressed Video Transport", 7);
  if (f.dsc12a) {
    if (f.dscMaxFrlRate) Add(section, "DSC Max Fixed Rate Link", FrlRateText(f.dscMaxFrlRate), v + 8, 1);
    if (f.dscMaxSlices) Add(section, "DSC Max Slices", SlicesText(f.dscMaxSlices), v + 8, 1);
    if (f.dscTotalChunkBytes)
      Add(section, "Maximum number of bytes in a line of chunks", std::to_string(f.dscTotalChunkBytes), v + 9,
          1);
  }
}

void CheckCeaImage(const Bytes& image, std::vector<CheckFinding>& findings) {
  int firstCea = -1, duplicates = 0;
  bool vcdb = false;
  // Both sets outlive the block loop, so a VIC in block 1 and again in block 2 is a duplicate. If
  // VIC 16 comes three times, the first enters seen, the second enters reported and gives the
  // finding, and the third is skipped.
  std::set<int> seen, reported;
  for (std::size_t n = 1; n < BlockCount(image); ++n) {
    const std::uint8_t* b = Block(image, n);
    if (!IsCeaBlock(b)) continue;
    const int block = static_cast<int>(n);
    if (firstCea < 0) firstCea = block;
    const CeaInfo cea = DecodeCea(ParseCtaBlock(b));
    for (const CeaDataBlock& db : cea.dataBlocks)
      vcdb = vcdb || (db.tag == kDbExtended && db.extTag == kExtVideoCapability);
    for (const CeaVic& v : cea.vics) {
      // Each VIC named again is one fault, however often it repeats.
      if (seen.insert(v.vic).second || !reported.insert(v.vic).second) continue;
      ++duplicates;
      findings.push_back(Fault(block, Severity::NotConformant,
                               Format("video data block: duplicate VIC %d", v.vic), "duplicate-vic", v.offset,
                               1));
    }
  }
  // An image without a CTA block gets no finding at all. Results that concern the whole image are
  // filed under the first CTA block.
  if (firstCea < 0) return;
  if (!duplicates && !seen.empty())
    findings.push_back(Passed(firstCea, Format("%zu VICs, none named twice", seen.size()), "duplicate-vic"));
  // Without the block a source cannot tell whether it may choose the RGB
  // quantization range.
  findings.push_back(
      vcdb ? Passed(firstCea, "video capability data block present", "missing-vcdb")
           : Fault(firstCea, Severity::Warning,
                   "no video capability data block: a source cannot select the RGB quantization",
                   "missing-vcdb"));
}

}  // namespace edid
