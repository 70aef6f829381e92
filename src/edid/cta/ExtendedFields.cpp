// What the extended-tag data blocks say, read from their typed values: the
// sink's capabilities for JSON and the checks, and each block's fields for
// the decode tree, in edid-decode's words.
#include <algorithm>
#include <cmath>

#include "cta/ExtendedBlocks.h"
#include "cta/private/Capabilities.h"
#include "cta/private/ExtendedCodecs.h"
#include "cta/private/Print.h"
#include "model/private/Text.h"

namespace edid {

namespace {

const char* const kColorimetry[16] = {"xvYCC601",  "xvYCC709",  "sYCC601", "opYCC601", "opRGB", "BT2020cYCC",
                                      "BT2020YCC", "BT2020RGB", nullptr,   nullptr,    nullptr, nullptr,
                                      "Default",   "sRGB",      "ICtCp",   "ST2113RGB"};

const char* const kEotfs[4] = {"Traditional gamma - SDR luminance range",
                               "Traditional gamma - HDR luminance range", "SMPTE ST2084", "Hybrid Log-Gamma"};

const char* const kSpeakerIds[28] = {"FL - Front Left",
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

const char* const kAxes[] = {"X", "Y", "Z"};

// Luminance codes: 50 * 2^(cv/32) cd/m²; the minimum scales the maximum by
// (cv/255)^2 / 100.
double MaxLuminance(int cv) { return 50.0 * std::pow(2.0, cv / 32.0); }

// Room sizes and positions are in 64ths of the room's extent.
double Sixtyfourths(int v) { return v / 64.0; }

std::string ScanText(int code, const char* zero) {
  static const char* const kScan[] = {nullptr, "Always Overscanned", "Always Underscanned",
                                      "Supports both over- and underscan"};
  return code ? kScan[code] : zero;
}

void Add(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
}

// The 16 colorimetry bits, the first byte's first; MD0 to MD3 are 8 to 11.
int ColorimetryBits(const ColorimetryBlock& c) {
  int bits = 0;
  for (int k = 0; k < 8; ++k) bits |= c.colorimetry[k] << k;
  if (c.bytes >= 2)
    for (int k = 0; k < 4; ++k) bits |= c.metadata[k] << (8 + k) | c.more[k] << (12 + k);
  return bits;
}

HdrStaticMetadata StaticOf(const HdrStaticBlock& b, int offset) {
  HdrStaticMetadata h;
  h.offset = offset;
  for (int k = 0; k < 4; ++k)
    if (b.eotfs[k]) h.eotfs.push_back(kEotfs[k]);
  for (int k = 0; k < 8; ++k)
    if (b.metadataTypes & (1 << k)) h.descriptorTypes.push_back(k + 1);
  if (b.bytes >= 3) h.maxLuminance = MaxLuminance(b.maxLuminance);
  if (b.bytes >= 4) h.maxFrameAvgLuminance = MaxLuminance(b.maxFrameAvgLuminance);
  if (b.bytes >= 5) {
    const double cv = b.minLuminance / 255.0;
    h.minLuminance = *h.maxLuminance * cv * cv / 100.0;
  }
  return h;
}

VideoCapability CapabilityOf(const VideoCapabilityBlock& v, int offset) {
  VideoCapability c;
  c.offset = offset;
  c.ycbcrQuantization = v.ycbcrQuantization ? "Selectable (via AVI YQ)" : "No Data";
  c.rgbQuantization = v.rgbQuantization ? "Selectable (via AVI Q)" : "No Data";
  c.ptScan = ScanText(v.ptScan, "No Data");
  c.itScan = ScanText(v.itScan, "IT video formats not supported");
  c.ceScan = ScanText(v.ceScan, "CE video formats not supported");
  return c;
}

HdmiForumInfo ForumOf(const SinkCapabilityBlock& s, int offset) {
  // The chunk size is the twelfth byte's, after the two reserved ones.
  HdmiForumInfo f = ForumInfoOf(s.fields, offset, s.bytes >= 12);
  f.sinkCapabilityBlock = true;
  return f;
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

std::vector<HdrDynamicMetadata> DynamicOf(const HdrDynamicBlock& h, int first) {
  std::vector<HdrDynamicMetadata> out;
  int at = first;
  for (const HdrDynamicBlock::Entry& e : h.entries) {
    out.push_back({at, e.type, e.data.empty() ? -1 : e.data[0] & 0x0F});
    at += 3 + static_cast<int>(e.data.size());
  }
  return out;
}

std::string OuiText(int oui) {
  return Format("%02X-%02X-%02X", oui >> 16 & 0xFF, oui >> 8 & 0xFF, oui & 0xFF);
}

InfoFrameBlock InfoFrameOf(const InfoFrameDataBlock& b, int offset, int first) {
  InfoFrameBlock f;
  f.offset = offset;
  f.vsifs = b.vsifs;
  int at = first + 2 + static_cast<int>(b.header.size());
  for (const InfoFrameDataBlock::Entry& e : b.entries) {
    const int size = 1 + (e.type == 1 ? 3 : 0) + static_cast<int>(e.data.size());
    f.types.push_back({at, size, e.type, e.type == 1 ? OuiText(e.oui) : std::string()});
    at += size;
  }
  return f;
}

RoomConfiguration RoomOf(const RoomConfigurationBlock& b, int offset) {
  RoomConfiguration r;
  r.offset = offset;
  if (b.speakerCountValid) r.speakerCount = b.speakerCount + 1;
  r.speakerLocation = b.speakerLocation;
  for (int bit = 0; bit < 24; ++bit)
    if ((b.speakers & (1 << bit)) && SpeakerName(bit)) r.speakers.push_back(SpeakerName(bit));
  if (b.displayValid && b.bytes >= 7) r.maxDm = b.maxDm;
  if (b.displayValid && b.bytes >= 10)
    r.display = std::array<double, 3>{Sixtyfourths(b.display[0]), Sixtyfourths(b.display[1]),
                                      Sixtyfourths(b.display[2])};
  return r;
}

std::vector<SpeakerLocation> SpeakersOf(const SpeakerLocationBlock& b, int first) {
  std::vector<SpeakerLocation> out;
  int at = first;
  for (const SpeakerLocationEntry& e : b.entries) {
    SpeakerLocation s;
    s.offset = at;
    s.channel = e.channel;
    s.active = e.active;
    if (e.speaker < 28) s.speaker = kSpeakerIds[e.speaker];
    // A position cut short by the block's end is left out; the speaker stays.
    if (e.bytes == SpeakerLocationEntry::kSize) {
      s.position = std::array<double, 3>{Sixtyfourths(e.position[0]), Sixtyfourths(e.position[1]),
                                         Sixtyfourths(e.position[2])};
      s.length = 5;
    }
    out.push_back(s);
    at += e.bytes;
  }
  return out;
}

// The VICs of the video blocks a 4:2:0 capability map marks, by their place.
std::vector<int> MappedVics(const Y420MapBlock& m, const CeaInfo& cea) {
  std::vector<int> out;
  for (std::size_t k = 0; k < cea.vics.size(); ++k)
    if (m.bitmap.empty() || (k / 8 < m.bitmap.size() && m.bitmap[k / 8] >> (k % 8) & 1))
      out.push_back(cea.vics[k].vic);
  return out;
}

std::string ShortModeText(const VideoMode& m) {
  return Format("%dx%d%s @ %.3f Hz", m.hActive, m.vActive, m.interlaced ? "i" : "", m.RefreshHz());
}

}  // namespace

void AddExtendedCapabilities(const DataBlockValue& value, const CeaDataBlock& db, const CeaInfo& cea,
                             CeaCapabilities& caps) {
  const int first = db.offset + 2;
  if (const auto* c = std::get_if<ColorimetryBlock>(&value)) {
    if (!caps.colorimetry.empty()) return;
    const int bits = ColorimetryBits(*c);
    for (int k = 0; k < 16; ++k)
      if ((bits & (1 << k)) && kColorimetry[k]) caps.colorimetry.push_back(kColorimetry[k]);
    for (int md = 0; md < 4; ++md)
      if (bits & (1 << (8 + md))) caps.colorimetryMetadata.push_back(md);
  } else if (const auto* h = std::get_if<HdrStaticBlock>(&value)) {
    if (!caps.hdrStatic) caps.hdrStatic = StaticOf(*h, db.offset);
  } else if (const auto* v = std::get_if<VideoCapabilityBlock>(&value)) {
    if (!caps.videoCapability) caps.videoCapability = CapabilityOf(*v, db.offset);
  } else if (const auto* s = std::get_if<SinkCapabilityBlock>(&value)) {
    if (!caps.hdmiForum && !db.overruns) caps.hdmiForum = ForumOf(*s, db.offset);
  } else if (const auto* p = std::get_if<VideoFormatPreferenceBlock>(&value)) {
    if (caps.hasVideoFormatPreference) return;
    caps.hasVideoFormatPreference = true;
    for (std::size_t k = 0; k < p->svrs.size(); ++k)
      if (const auto pref = PreferenceOf(p->svrs[k], first + static_cast<int>(k)))
        caps.videoFormatPreferences.push_back(*pref);
  } else if (const auto* d = std::get_if<HdrDynamicBlock>(&value)) {
    if (caps.hdrDynamicMetadata.empty()) caps.hdrDynamicMetadata = DynamicOf(*d, first);
  } else if (const auto* f = std::get_if<InfoFrameDataBlock>(&value)) {
    if (!caps.infoFrame) caps.infoFrame = InfoFrameOf(*f, db.offset, first);
  } else if (const auto* r = std::get_if<RoomConfigurationBlock>(&value)) {
    if (!caps.roomConfiguration) caps.roomConfiguration = RoomOf(*r, db.offset);
  } else if (const auto* l = std::get_if<SpeakerLocationBlock>(&value)) {
    if (caps.speakerLocations.empty()) caps.speakerLocations = SpeakersOf(*l, first);
  } else if (const auto* vendor = std::get_if<Hdr10PlusBlock>(&value)) {
    if (!caps.hdr10PlusApplicationVersion) caps.hdr10PlusApplicationVersion = vendor->applicationVersion;
  } else if (const auto* m = std::get_if<Y420MapBlock>(&value)) {
    caps.hasY420Map = true;
    for (int vic : MappedVics(*m, cea)) caps.y420CapabilityMap.push_back(vic);
  }
}

bool AddExtendedFields(const DataBlockValue& value, const CeaDataBlock& db, const CeaInfo& cea,
                       DecodedSection& section) {
  const int first = db.offset + 2;
  const int end = std::min(db.offset + 1 + db.length, 127);
  if (const auto* c = std::get_if<ColorimetryBlock>(&value)) {
    const int bits = ColorimetryBits(*c);
    for (int k = 0; k < 16; ++k)
      if (bits & (1 << k))
        Add(section, "Colorimetry", kColorimetry[k] ? kColorimetry[k] : Format("Reserved MD%d", k - 8),
            first + k / 8, 1);
    return true;
  }
  if (const auto* b = std::get_if<HdrStaticBlock>(&value)) {
    const HdrStaticMetadata h = StaticOf(*b, db.offset);
    for (const std::string& e : h.eotfs) Add(section, "Electro optical transfer function", e, first, 1);
    for (const int t : h.descriptorTypes)
      Add(section, "Supported static metadata descriptor", Format("Static metadata type %d", t), first + 1,
          1);
    auto lum = [&](const char* name, const std::optional<double>& v, int code, int k) {
      if (v) Add(section, name, Format("%d (%.3f cd/m^2)", code, *v), first + k, 1);
    };
    lum("Desired content max luminance", h.maxLuminance, b->maxLuminance, 2);
    lum("Desired content max frame-average luminance", h.maxFrameAvgLuminance, b->maxFrameAvgLuminance, 3);
    lum("Desired content min luminance", h.minLuminance, b->minLuminance, 4);
    return true;
  }
  if (const auto* v = std::get_if<VideoCapabilityBlock>(&value)) {
    const VideoCapability c = CapabilityOf(*v, db.offset);
    Add(section, "YCbCr quantization", c.ycbcrQuantization, first, 1);
    Add(section, "RGB quantization", c.rgbQuantization, first, 1);
    Add(section, "PT scan behavior", c.ptScan, first, 1);
    Add(section, "IT scan behavior", c.itScan, first, 1);
    Add(section, "CE scan behavior", c.ceScan, first, 1);
    return true;
  }
  if (const auto* s = std::get_if<SinkCapabilityBlock>(&value)) {
    // Of a block cut at the descriptor offset only the bytes are shown.
    if (db.overruns) return false;
    AddHdmiForumFields(ForumOf(*s, db.offset), db.offset + 4, end, section);
    return true;
  }
  if (const auto* m = std::get_if<Y420MapBlock>(&value)) {
    const std::vector<int> mapped = MappedVics(*m, cea);
    const int size = end - first;
    if (mapped.empty()) Add(section, "VICs", "none", first, size);
    for (std::size_t k = 0, n = 0; k < cea.vics.size() && n < mapped.size(); ++k) {
      if (cea.vics[k].vic != mapped[n]) continue;
      ++n;
      Add(section, Format("VIC %d", cea.vics[k].vic),
          cea.vics[k].mode ? ShortModeText(*cea.vics[k].mode) : std::string("unknown VIC"),
          size ? first + static_cast<int>(k / 8) : db.offset, size ? 1 : 0);
    }
    return true;
  }
  if (const auto* d = std::get_if<HdrDynamicBlock>(&value)) {
    if (end - first < 3) return false;
    const std::vector<HdrDynamicMetadata> entries = DynamicOf(*d, first);
    for (std::size_t k = 0; k < entries.size(); ++k)
      Add(section, "HDR Dynamic Metadata Type",
          std::to_string(entries[k].type) +
              (entries[k].version >= 0 ? Format(", version %d", entries[k].version) : ""),
          entries[k].offset, 3 + static_cast<int>(d->entries[k].data.size()));
    return true;
  }
  if (const auto* p = std::get_if<VideoFormatPreferenceBlock>(&value)) {
    int n = 0;
    for (std::size_t k = 0; k < p->svrs.size(); ++k) {
      const int at = first + static_cast<int>(k);
      const auto pref = PreferenceOf(p->svrs[k], at);
      if (!pref) continue;
      std::string text = pref->kind;
      if (pref->kind != "T8VTDB") text += " " + std::to_string(pref->index);
      if (pref->kind == "VIC")
        if (const VideoMode* mode = FindVic(pref->index)) text += ": " + ShortModeText(*mode);
      Add(section, Format("Preference %d", ++n), text, at, 1);
    }
    if (n == 0) Add(section, "Preferences", "none", first, end - first);
    return true;
  }
  if (const auto* b = std::get_if<InfoFrameDataBlock>(&value)) {
    const InfoFrameBlock f = InfoFrameOf(*b, db.offset, first);
    Add(section, "VSIFs", std::to_string(f.vsifs), first + 1, 1);
    for (const InfoFrameBlock::Entry& e : f.types)
      Add(section, "InfoFrame Type Code", std::to_string(e.type) + (e.oui.empty() ? "" : ", OUI " + e.oui),
          e.offset, std::min(e.length, end - e.offset));
    return true;
  }
  if (const auto* b = std::get_if<RoomConfigurationBlock>(&value)) {
    const RoomConfiguration r = RoomOf(*b, db.offset);
    if (r.speakerCount) Add(section, "Speaker count", std::to_string(*r.speakerCount), first, 1);
    std::string speakers;
    for (const std::string& name : r.speakers) speakers += (speakers.empty() ? "" : ", ") + name;
    Add(section, "Speaker Presence Mask", speakers.empty() ? "none" : speakers, first + 1, 3);
    for (int k = 0; k < 3 && r.maxDm; ++k)
      Add(section, Format("%smax", kAxes[k]), Format("%d dm", (*r.maxDm)[k]), first + 4 + k, 1);
    for (int k = 0; k < 3 && r.display; ++k)
      Add(section, Format("Display%s", kAxes[k]), Format("%.3f * %smax", (*r.display)[k], kAxes[k]),
          first + 7 + k, 1);
    return true;
  }
  if (const auto* b = std::get_if<SpeakerLocationBlock>(&value)) {
    const std::vector<SpeakerLocation> locations = SpeakersOf(*b, first);
    for (const SpeakerLocation& s : locations) {
      Add(section, "Channel", Format("%d (%s)", s.channel, s.active ? "active" : "not active"), s.offset, 1);
      if (!s.speaker.empty()) Add(section, "Speaker", s.speaker, s.offset + 1, 1);
      for (int k = 0; k < 3 && s.position; ++k)
        Add(section, kAxes[k], Format("%.3f * %smax", (*s.position)[k], kAxes[k]), s.offset + 2 + k, 1);
    }
    return !locations.empty();
  }
  if (const auto* y420 = std::get_if<Y420VideoBlock>(&value)) {
    for (std::size_t k = 0; k < y420->codes.size(); ++k) {
      const VicEntry e = VicFromCode(y420->codes[k]);
      const int at = first + static_cast<int>(k);
      Add(section, Format("VIC %d", e.vic), VicText({at, e.vic, e.native, FindVic(e.vic)}), at, 1);
    }
    return true;
  }
  if (const auto* eeodb = std::get_if<EeodbBlock>(&value)) {
    Add(section, "Extension count", std::to_string(eeodb->extensionCount), first, 1);
    return true;
  }
  if (const auto* vendor = std::get_if<Hdr10PlusBlock>(&value)) {
    Add(section, "Application Version", std::to_string(vendor->applicationVersion), first + 3, 1);
    return true;
  }
  return false;
}

void PrintExtended(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section) {
  const Bytes payload = EncodeExtended(value);
  CeaDataBlock db;
  db.offset = place.offset;
  db.tag = kDbExtended;
  db.length = 1 + static_cast<int>(payload.size());
  db.overruns = place.cut;
  // The 4:2:0 map names the VICs of the block's video data blocks by place.
  CeaInfo cea;
  if (place.block)
    for (const CtaDataBlock& other : place.block->dataBlocks)
      if (const auto* video = std::get_if<VideoDataBlock>(&other.value))
        for (const VicEntry& e : video->svds) cea.vics.push_back({0, e.vic, e.native, FindVic(e.vic)});
  if (AddExtendedFields(value, db, cea, section)) return;
  std::string hex;
  for (std::uint8_t c : payload) hex += Format("%s%02x", hex.empty() ? "" : " ", c);
  Add(section, "Data", hex.empty() ? "none" : hex, place.payloadAt, static_cast<int>(payload.size()));
}

}  // namespace edid
