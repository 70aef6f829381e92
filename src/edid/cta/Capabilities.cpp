#include "cta/private/Capabilities.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "cta/private/Codecs.h"
#include "cta/private/HdmiForum.h"
#include "model/private/Text.h"

namespace edid {

namespace {

// The two flag bytes, the first's bits first; bits 0 to 3 of the second are
// the metadata profiles MD0 to MD3.
const char* const kColorimetry[16] = {"xvYCC601",  "xvYCC709",  "sYCC601", "opYCC601", "opRGB", "BT2020cYCC",
                                      "BT2020YCC", "BT2020RGB", nullptr,   nullptr,    nullptr, nullptr,
                                      "Default",   "sRGB",      "ICtCp",   "ST2113RGB"};

const char* const kEotfs[4] = {"Traditional gamma - SDR luminance range",
                               "Traditional gamma - HDR luminance range", "SMPTE ST2084", "Hybrid Log-Gamma"};

// Luminance codes: 50 * 2^(cv/32) cd/m²; the minimum scales the maximum by
// (cv/255)^2 / 100.
double MaxLuminance(int cv) { return 50.0 * std::pow(2.0, cv / 32.0); }

std::string ScanText(int code, const char* zero) {
  static const char* const kScan[] = {nullptr, "Always Overscanned", "Always Underscanned",
                                      "Supports both over- and underscan"};
  return code ? kScan[code] : zero;
}

// The data block's bytes after its tag byte (and extended tag), up to its
// end or the checksum.
struct Span {
  int first = 0, end = 0;
  int Size() const { return end - first; }
};
Span PayloadOf(const CeaDataBlock& db) {
  return {db.offset + (db.tag == kDbExtended ? 2 : 1), std::min(db.offset + 1 + db.length, 127)};
}

HdmiForumInfo ReadHdmiForum(const CeaInfo& cea, const CeaDataBlock& db) {
  HdmiForumInfo f;
  f.offset = db.offset;
  f.sinkCapabilityBlock = db.tag == kDbExtended;
  // Both forms put the version 4 bytes after the tag byte: the vendor block
  // after its OUI, the sink capability block after two reserved bytes.
  HdmiForumFields h;
  int bytes = 0;  // from the version on
  const DataBlockValue* value = ValueOf(cea, db);
  if (const auto* vsdb = value ? std::get_if<HdmiForumVsdb>(value) : nullptr) {
    h = vsdb->fields;
    bytes = vsdb->bytes - 3;
  } else if (value) {
    // Not typed as the vendor block: the same fields from the payload.
    Bytes payload = DataBlockPayload({db.tag, db.extTag, *value});
    const int skip = db.tag == kDbExtended ? 2 : 3;
    bytes = std::max(0, static_cast<int>(payload.size()) - skip);
    payload.resize(static_cast<std::size_t>(skip) + 10, 0);
    BitReader r{payload.data() + skip};
    Within<BitReader> w{r, bytes};
    HdmiForumLayout(w, h, 0);
  }
  f.version = h.version;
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
  if (f.dsc12a) {
    f.dscMaxFrlRate = h.dscMaxFrlRate;
    f.dscMaxSlices = h.dscMaxSlices;
    if (bytes > 9) f.dscTotalChunkBytes = 1024 * (1 + h.dscTotalChunk);
  }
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
  return code < 8 ? kSlices[code] : "Unknown (" + std::to_string(code) + ")";
}

// Codes 1 to 127 and 193 to 253 are VICs; 129 on count detailed timings,
// 145 on type VII timing blocks; 161 on are resolution IDs.
std::optional<VideoFormatPreference> PreferenceOf(int code, int offset) {
  if (PreferredVic(static_cast<std::uint8_t>(code))) return VideoFormatPreference{offset, "VIC", code};
  if (code >= 129 && code <= 144) return VideoFormatPreference{offset, "DTD", code - 128};
  if (code >= 145 && code <= 160) return VideoFormatPreference{offset, "VTDB", code - 144};
  if (code >= 161 && code <= 175) return VideoFormatPreference{offset, "RID", code};
  if (code == 254) return VideoFormatPreference{offset, "T8VTDB", 0};
  return std::nullopt;
}

std::vector<HdrDynamicMetadata> ReadHdrDynamic(const std::uint8_t* b, int first, int end) {
  // Each entry: a length, a 16-bit type, then that type's bytes.
  std::vector<HdrDynamicMetadata> out;
  for (int at = first; at + 3 <= end;) {
    const int length = b[at];
    if (length < 2 || at + 1 + length > end) break;
    out.push_back({at, b[at + 1] | (b[at + 2] << 8), length > 2 ? b[at + 3] & 0x0F : -1});
    at += 1 + length;
  }
  return out;
}

std::optional<InfoFrameBlock> ReadInfoFrame(const std::uint8_t* b, int offset, int first, int end) {
  if (end - first < 2) return std::nullopt;
  InfoFrameBlock f;
  f.offset = offset;
  f.vsifs = b[first + 1];
  // The header may grow: its extra bytes are skipped. A vendor-specific
  // entry's OUI comes before the bytes its length counts.
  for (int at = first + 2 + (b[first] >> 5); at < end;) {
    const int type = b[at] & 0x1F;
    InfoFrameBlock::Entry e{at, 1 + (b[at] >> 5) + (type == 1 ? 3 : 0), type, {}};
    if (type == 1) {
      if (at + 4 > end) break;
      e.oui = Format("%02X-%02X-%02X", b[at + 3], b[at + 2], b[at + 1]);
    }
    f.types.push_back(e);
    at += e.length;
  }
  return f;
}

// Room sizes and positions are in 64ths of the room's extent.
double Sixtyfourths(std::uint8_t v) { return v / 64.0; }

std::optional<RoomConfiguration> ReadRoomConfiguration(const std::uint8_t* b, int offset, int first,
                                                       int end) {
  if (end - first < 4) return std::nullopt;
  RoomConfiguration r;
  r.offset = offset;
  const int flags = b[first];
  if (flags & 0x40) r.speakerCount = (flags & 0x1F) + 1;
  r.speakerLocation = flags & 0x20;
  const int mask = b[first + 1] | (b[first + 2] << 8) | (b[first + 3] << 16);
  for (int bit = 0; bit < 24; ++bit)
    if ((mask & (1 << bit)) && SpeakerName(bit)) r.speakers.push_back(SpeakerName(bit));
  if ((flags & 0x80) && end - first >= 7)
    r.maxDm = std::array<int, 3>{b[first + 4], b[first + 5], b[first + 6]};
  if ((flags & 0x80) && end - first >= 10)
    r.display = std::array<double, 3>{Sixtyfourths(b[first + 7]), Sixtyfourths(b[first + 8]),
                                      Sixtyfourths(b[first + 9])};
  return r;
}

std::vector<SpeakerLocation> ReadSpeakerLocations(const std::uint8_t* b, int first, int end) {
  static const char* const kIds[28] = {"FL - Front Left",
                                       "FR - Front Right",
                                       "FC - Front Center",
                                       "LFE1 - Low Frequency Effects 1",
                                       "BL - Back Left",
                                       "BR - Back Right",
                                       "FLC - Front Left of Center",
                                       "FRC - Front Right of Center",
                                       "BC - Back Center",
                                       "LFE2 - Low Frequency Effects 2",
                                       "SiL - Side Left",
                                       "SiR - Side Right",
                                       "TpFL - Top Front Left",
                                       "TpFR - Top Front Right",
                                       "TpFC - Top Front Center",
                                       "TpC - Top Center",
                                       "TpBL - Top Back Left",
                                       "TpBR - Top Back Right",
                                       "TpSiL - Top Side Left",
                                       "TpSiR - Top Side Right",
                                       "TpBC - Top Back Center",
                                       "BtFC - Bottom Front Center",
                                       "BtFL - Bottom Front Left",
                                       "BtFR - Bottom Front Right",
                                       "FLW - Front Left Wide",
                                       "FRW - Front Right Wide",
                                       "LS - Left Surround",
                                       "RS - Right Surround"};
  std::vector<SpeakerLocation> out;
  // Each speaker: channel and flags, its ID, then X, Y and Z when COORD is set.
  for (int at = first; at + 2 <= end;) {
    SpeakerLocation s;
    s.offset = at;
    s.channel = b[at] & 0x1F;
    s.active = b[at] & 0x20;
    const int id = b[at + 1] & 0x1F;
    if (id < 28) s.speaker = kIds[id];
    // A position cut short by the block's end is left out; the speaker stays.
    if ((b[at] & 0x40) && at + 5 <= end) {
      s.position =
          std::array<double, 3>{Sixtyfourths(b[at + 2]), Sixtyfourths(b[at + 3]), Sixtyfourths(b[at + 4])};
      s.length = 5;
    }
    out.push_back(s);
    at += s.length;
  }
  return out;
}

std::optional<AmdFreeSync> ReadAmdFreeSync(const CeaInfo& cea, const CeaDataBlock& db) {
  // After the OUI: version, refresh range and the 1.x flags, then in the
  // longer form the 2.x flags and four luminance codes.
  const DataBlockValue* value = ValueOf(cea, db);
  const AmdVsdb* v = value ? std::get_if<AmdVsdb>(value) : nullptr;
  if (!v || v->bytes < 8) return std::nullopt;
  AmdFreeSync a;
  a.offset = db.offset;
  a.versionMajor = v->versionMajor, a.versionMinor = v->versionMinor;
  a.minRefreshHz = v->minRefreshHz, a.maxRefreshHz = v->maxRefreshHz;
  a.flags1 = v->flags1;
  if (a.versionMajor >= 2 && v->bytes >= 13) {
    a.flags2 = v->flags2;
    const auto min = [](int maxCode, int code) {
      const double cv = code / 255.0;
      return MaxLuminance(maxCode) * cv * cv / 100.0;
    };
    a.maxLuminance = std::pair{v->maxLuminance, MaxLuminance(v->maxLuminance)};
    a.minLuminance = std::pair{v->minLuminance, min(v->maxLuminance, v->minLuminance)};
    if (v->flags2 & 0x04) {
      a.maxLuminanceNoLocalDimming =
          std::pair{v->maxLuminanceNoLocalDimming, MaxLuminance(v->maxLuminanceNoLocalDimming)};
      a.minLuminanceNoLocalDimming = std::pair{
          v->minLuminanceNoLocalDimming, min(v->maxLuminanceNoLocalDimming, v->minLuminanceNoLocalDimming)};
    }
  }
  return a;
}

void Add(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
}

}  // namespace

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

CeaCapabilities DecodeCeaCapabilities(const std::uint8_t* b, const CeaInfo& cea) {
  CeaCapabilities caps;
  for (const CeaDataBlock& db : cea.dataBlocks) {
    const Span p = PayloadOf(db);
    if (db.tag == kDbExtended && db.extTag == kExtColorimetry && caps.colorimetry.empty() && p.Size() >= 1) {
      const int bits = b[p.first] | (p.Size() >= 2 ? b[p.first + 1] << 8 : 0);
      for (int k = 0; k < 16; ++k)
        if ((bits & (1 << k)) && kColorimetry[k]) caps.colorimetry.push_back(kColorimetry[k]);
      for (int md = 0; md < 4; ++md)
        if (bits & (1 << (8 + md))) caps.colorimetryMetadata.push_back(md);
    } else if (db.tag == kDbExtended && db.extTag == kExtHdrStatic && !caps.hdrStatic && p.Size() >= 2) {
      HdrStaticMetadata h;
      h.offset = db.offset;
      for (int k = 0; k < 4; ++k)
        if (b[p.first] & (1 << k)) h.eotfs.push_back(kEotfs[k]);
      for (int k = 0; k < 8; ++k)
        if (b[p.first + 1] & (1 << k)) h.descriptorTypes.push_back(k + 1);
      if (p.Size() >= 3) h.maxLuminance = MaxLuminance(b[p.first + 2]);
      if (p.Size() >= 4) h.maxFrameAvgLuminance = MaxLuminance(b[p.first + 3]);
      if (p.Size() >= 5 && h.maxLuminance) {
        const double cv = b[p.first + 4] / 255.0;
        h.minLuminance = *h.maxLuminance * cv * cv / 100.0;
      }
      caps.hdrStatic = h;
    } else if (db.tag == kDbExtended && db.extTag == kExtVideoCapability && !caps.videoCapability &&
               p.Size() >= 1) {
      const int v = b[p.first];
      VideoCapability c;
      c.offset = db.offset;
      c.ycbcrQuantization = (v & 0x80) ? "Selectable (via AVI YQ)" : "No Data";
      c.rgbQuantization = (v & 0x40) ? "Selectable (via AVI Q)" : "No Data";
      c.ptScan = ScanText((v >> 4) & 3, "No Data");
      c.itScan = ScanText((v >> 2) & 3, "IT video formats not supported");
      c.ceScan = ScanText(v & 3, "CE video formats not supported");
      caps.videoCapability = c;
    } else if (!caps.hdmiForum && !db.overruns &&
               ((db.tag == kDbVendor && db.oui == kOuiHdmiForum) ||
                (db.tag == kDbExtended && db.extTag == kExtSinkCapability)) &&
               db.length >= 4) {
      caps.hdmiForum = ReadHdmiForum(cea, db);
    } else if (db.tag == kDbExtended && db.extTag == kExtVideoFormatPreference &&
               !caps.hasVideoFormatPreference) {
      caps.hasVideoFormatPreference = true;
      for (int at = p.first; at < p.end; ++at)
        if (const auto pref = PreferenceOf(b[at], at)) caps.videoFormatPreferences.push_back(*pref);
    } else if (db.tag == kDbExtended && db.extTag == kExtHdrDynamic && caps.hdrDynamicMetadata.empty()) {
      caps.hdrDynamicMetadata = ReadHdrDynamic(b, p.first, p.end);
    } else if (db.tag == kDbExtended && db.extTag == kExtInfoFrame && !caps.infoFrame) {
      caps.infoFrame = ReadInfoFrame(b, db.offset, p.first, p.end);
    } else if (db.tag == kDbExtended && db.extTag == kExtRoomConfiguration && !caps.roomConfiguration) {
      caps.roomConfiguration = ReadRoomConfiguration(b, db.offset, p.first, p.end);
    } else if (db.tag == kDbExtended && db.extTag == kExtSpeakerLocation && caps.speakerLocations.empty()) {
      caps.speakerLocations = ReadSpeakerLocations(b, p.first, p.end);
    } else if (db.tag == kDbVendor && db.oui == kOuiAmd && !caps.amdFreeSync && !db.overruns) {
      caps.amdFreeSync = ReadAmdFreeSync(cea, db);
    } else if (db.tag == kDbExtended && db.extTag == kExtVendorVideo && db.oui == kOuiHdr10Plus &&
               !caps.hdr10PlusApplicationVersion && p.Size() >= 4) {
      caps.hdr10PlusApplicationVersion = b[p.first + 3];
    } else if (db.tag == kDbExtended && db.extTag == kExtY420Map) {
      caps.hasY420Map = true;
      // Each place names a VIC of the video blocks by its place in them.
      const Y420Map map = ReadY420Map(DataBlockBytes(b + db.offset, b + p.end));
      for (std::size_t k = 0; k < cea.vics.size(); ++k)
        if (map.all || std::binary_search(map.places.begin(), map.places.end(), k))
          caps.y420CapabilityMap.push_back(cea.vics[k].vic);
    }
  }
  return caps;
}

bool AddCapabilityFields(const std::uint8_t* b, const CeaDataBlock& db, const CeaInfo& cea,
                         DecodedSection& section) {
  const Span p = PayloadOf(db);
  if (db.tag == kDbExtended && db.extTag == kExtColorimetry && p.Size() >= 1) {
    const int bits = b[p.first] | (p.Size() >= 2 ? b[p.first + 1] << 8 : 0);
    for (int k = 0; k < 16; ++k)
      if (bits & (1 << k))
        Add(section, "Colorimetry", kColorimetry[k] ? kColorimetry[k] : Format("Reserved MD%d", k - 8),
            p.first + k / 8, 1);
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtHdrStatic && p.Size() >= 2) {
    CeaInfo only;
    only.dataBlocks = {db};
    const HdrStaticMetadata h = *DecodeCeaCapabilities(b, only).hdrStatic;
    for (const std::string& e : h.eotfs) Add(section, "Electro optical transfer function", e, p.first, 1);
    for (const int t : h.descriptorTypes)
      Add(section, "Supported static metadata descriptor", Format("Static metadata type %d", t), p.first + 1,
          1);
    auto lum = [&](const char* name, const std::optional<double>& value, int k) {
      if (value) Add(section, name, Format("%d (%.3f cd/m^2)", b[p.first + k], *value), p.first + k, 1);
    };
    lum("Desired content max luminance", h.maxLuminance, 2);
    lum("Desired content max frame-average luminance", h.maxFrameAvgLuminance, 3);
    lum("Desired content min luminance", h.minLuminance, 4);
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtVideoCapability && p.Size() >= 1) {
    CeaInfo only;
    only.dataBlocks = {db};
    const VideoCapability c = *DecodeCeaCapabilities(b, only).videoCapability;
    Add(section, "YCbCr quantization", c.ycbcrQuantization, p.first, 1);
    Add(section, "RGB quantization", c.rgbQuantization, p.first, 1);
    Add(section, "PT scan behavior", c.ptScan, p.first, 1);
    Add(section, "IT scan behavior", c.itScan, p.first, 1);
    Add(section, "CE scan behavior", c.ceScan, p.first, 1);
    return true;
  }
  if (((db.tag == kDbVendor && db.oui == kOuiHdmiForum) ||
       (db.tag == kDbExtended && db.extTag == kExtSinkCapability)) &&
      !db.overruns && db.length >= 4) {
    const HdmiForumInfo f = ReadHdmiForum(cea, db);
    const int v = db.offset + 4;
    auto feature = [&](bool on, const char* text, int k) {
      if (on && v + k < p.end) Add(section, "Supports", text, v + k, 1);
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
        Add(section, "Maximum number of bytes in a line of chunks", std::to_string(f.dscTotalChunkBytes),
            v + 9, 1);
    }
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtY420Map) {
    CeaInfo only = cea;
    only.dataBlocks = {db};
    const CeaCapabilities caps = DecodeCeaCapabilities(b, only);
    if (caps.y420CapabilityMap.empty()) Add(section, "VICs", "none", p.first, p.Size());
    for (std::size_t k = 0, n = 0; k < cea.vics.size() && n < caps.y420CapabilityMap.size(); ++k) {
      if (cea.vics[k].vic != caps.y420CapabilityMap[n]) continue;
      ++n;
      Add(section, Format("VIC %d", cea.vics[k].vic),
          cea.vics[k].mode ? Format("%dx%d%s @ %.3f Hz", cea.vics[k].mode->hActive, cea.vics[k].mode->vActive,
                                    cea.vics[k].mode->interlaced ? "i" : "", cea.vics[k].mode->RefreshHz())
                           : std::string("unknown VIC"),
          p.Size() ? p.first + static_cast<int>(k / 8) : db.offset, p.Size() ? 1 : 0);
    }
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtHdrDynamic && p.Size() >= 3) {
    for (const HdrDynamicMetadata& h : ReadHdrDynamic(b, p.first, p.end))
      Add(section, "HDR Dynamic Metadata Type",
          std::to_string(h.type) + (h.version >= 0 ? Format(", version %d", h.version) : ""), h.offset,
          1 + b[h.offset]);
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtVideoFormatPreference) {
    int n = 0;
    for (int at = p.first; at < p.end; ++at) {
      const auto pref = PreferenceOf(b[at], at);
      if (!pref) continue;
      std::string text = pref->kind;
      if (pref->kind != "T8VTDB") text += " " + std::to_string(pref->index);
      if (pref->kind == "VIC")
        if (const VideoMode* m = FindVic(pref->index))
          text +=
              Format(": %dx%d%s @ %.3f Hz", m->hActive, m->vActive, m->interlaced ? "i" : "", m->RefreshHz());
      Add(section, Format("Preference %d", ++n), text, at, 1);
    }
    if (n == 0) Add(section, "Preferences", "none", p.first, p.Size());
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtInfoFrame) {
    const std::optional<InfoFrameBlock> f = ReadInfoFrame(b, db.offset, p.first, p.end);
    if (!f) return false;
    Add(section, "VSIFs", std::to_string(f->vsifs), p.first + 1, 1);
    for (const InfoFrameBlock::Entry& e : f->types)
      Add(section, "InfoFrame Type Code", std::to_string(e.type) + (e.oui.empty() ? "" : ", OUI " + e.oui),
          e.offset, std::min(e.length, p.end - e.offset));
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtRoomConfiguration) {
    const std::optional<RoomConfiguration> r = ReadRoomConfiguration(b, db.offset, p.first, p.end);
    if (!r) return false;
    if (r->speakerCount) Add(section, "Speaker count", std::to_string(*r->speakerCount), p.first, 1);
    std::string speakers;
    for (const std::string& name : r->speakers) speakers += (speakers.empty() ? "" : ", ") + name;
    Add(section, "Speaker Presence Mask", speakers.empty() ? "none" : speakers, p.first + 1, 3);
    static const char* const kAxes[] = {"X", "Y", "Z"};
    for (int k = 0; k < 3 && r->maxDm; ++k)
      Add(section, Format("%smax", kAxes[k]), Format("%d dm", (*r->maxDm)[k]), p.first + 4 + k, 1);
    for (int k = 0; k < 3 && r->display; ++k)
      Add(section, Format("Display%s", kAxes[k]), Format("%.3f * %smax", (*r->display)[k], kAxes[k]),
          p.first + 7 + k, 1);
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtSpeakerLocation) {
    const std::vector<SpeakerLocation> locations = ReadSpeakerLocations(b, p.first, p.end);
    for (const SpeakerLocation& s : locations) {
      Add(section, "Channel", Format("%d (%s)", s.channel, s.active ? "active" : "not active"), s.offset, 1);
      if (!s.speaker.empty()) Add(section, "Speaker", s.speaker, s.offset + 1, 1);
      static const char* const kAxes[] = {"X", "Y", "Z"};
      for (int k = 0; k < 3 && s.position; ++k)
        Add(section, kAxes[k], Format("%.3f * %smax", (*s.position)[k], kAxes[k]), s.offset + 2 + k, 1);
    }
    return !locations.empty();
  }
  if (db.tag == kDbVendor && db.oui == kOuiAmd) {
    const std::optional<AmdFreeSync> a = ReadAmdFreeSync(cea, db);
    if (!a) return false;
    const int at = p.first + 3;
    Add(section, "Version", Format("%d.%d", a->versionMajor, a->versionMinor), at, 2);
    Add(section, "Minimum Refresh Rate", Format("%d Hz", a->minRefreshHz), at + 2, 1);
    Add(section, "Maximum Refresh Rate", Format("%d Hz", a->maxRefreshHz), at + 3, 1);
    Add(section, "Flags 1.x", Format("0x%02x%s", a->flags1, a->flags1 & 0xE6 ? " (MCCS)" : ""), at + 4, 1);
    if (a->flags2) Add(section, "Flags 2.x", Format("0x%02x", *a->flags2), at + 5, 1);
    const auto luminance = [&](const char* name, const auto& v, int byte) {
      if (v) Add(section, name, Format("%d (%.3f cd/m^2)", v->first, v->second), at + byte, 1);
    };
    luminance("Maximum luminance", a->maxLuminance, 6);
    luminance("Minimum luminance", a->minLuminance, 7);
    luminance("Maximum luminance (without local dimming)", a->maxLuminanceNoLocalDimming, 8);
    luminance("Minimum luminance (without local dimming)", a->minLuminanceNoLocalDimming, 9);
    return true;
  }
  if (db.tag == kDbExtended && db.extTag == kExtVendorVideo && db.oui == kOuiHdr10Plus && p.Size() >= 4) {
    Add(section, "Application Version", std::to_string(b[p.first + 3]), p.first + 3, 1);
    return true;
  }
  return false;
}

void CheckCeaImage(const Bytes& image, std::vector<CheckFinding>& findings) {
  int firstCea = -1, duplicates = 0;
  bool vcdb = false;
  std::set<int> seen, reported;
  for (std::size_t n = 1; n < BlockCount(image); ++n) {
    const std::uint8_t* b = Block(image, n);
    if (!IsCeaBlock(b)) continue;
    const int block = static_cast<int>(n);
    if (firstCea < 0) firstCea = block;
    const CeaInfo cea = DecodeCea(b);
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
