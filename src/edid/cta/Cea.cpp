#include "cta/Cea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "cta/private/Capabilities.h"
#include "model/private/Text.h"

namespace edid {

namespace {

// Speaker allocation bits, byte by byte from bit 0.
const char* const kSpeakers[24] = {
    "FL/FR",     "LFE1", "FC",        "BL/BR",     "BC",      "FLc/FRc", "RLC/RRC", "FLw/FRw",
    "TpFL/TpFR", "TpC",  "TpFC",      "LS/RS",     "LFE2",    "TpBC",    "SiL/SiR", "TpSiL/TpSiR",
    "TpBL/TpBR", "BtFC", "BtFL/BtFR", "TpLS/TpRS", "LSd/RSd", nullptr,   nullptr,   nullptr};

const char* const kAudioFormats[16] = {"reserved audio format 0",
                                       "Linear PCM",
                                       "AC-3",
                                       "MPEG 1 (Layers 1 & 2)",
                                       "MPEG 1 Layer 3 (MP3)",
                                       "MPEG2 (multichannel)",
                                       "AAC LC",
                                       "DTS",
                                       "ATRAC",
                                       "One Bit Audio",
                                       "Enhanced AC-3 (DD+)",
                                       "DTS-HD",
                                       "MAT (MLP)",
                                       "DST",
                                       "WMA Pro",
                                       "extended audio format"};

const char* ExtendedAudioName(int code) {
  switch (code) {
    case 4:
      return "MPEG-4 HE AAC";
    case 5:
      return "MPEG-4 HE AAC v2";
    case 6:
      return "MPEG-4 AAC LC";
    case 7:
      return "DRA";
    case 8:
      return "MPEG-4 HE AAC + MPEG Surround";
    case 10:
      return "MPEG-4 AAC LC + MPEG Surround";
    case 11:
      return "MPEG-H 3D Audio";
    case 12:
      return "AC-4";
    case 13:
      return "L-PCM 3D Audio";
    default:
      return nullptr;
  }
}

// What a data block holds is read up to its end, the descriptor offset or
// the checksum, whichever comes first: a block whose length runs past the
// offset holds no descriptor bytes.
int ContentEnd(const std::uint8_t* b, const CeaDataBlock& db) {
  const int collection = b[2] >= 4 ? b[2] : 4;
  return std::min({db.offset + 1 + db.length, collection, 127});
}

CeaVic ReadVic(std::uint8_t value, int at) {
  const VicEntry e = VicFromCode(value);
  return {at, e.vic, e.native, FindVic(e.vic)};
}

ShortAudio ReadAudio(const std::uint8_t* d, int at) {
  const ShortAudioDescriptor sad = ReadShortAudio(d);
  ShortAudio a;
  a.offset = at;
  a.format = sad.format;
  a.channels = sad.channels;
  a.name = kAudioFormats[a.format];
  if (a.format == 15) {
    a.extension = sad.detail >> 3;
    const char* name = ExtendedAudioName(a.extension);
    a.name = name ? name : "extended audio type " + std::to_string(a.extension);
  }
  static const double kRates[] = {32, 44.1, 48, 88.2, 96, 176.4, 192};
  for (int k = 0; k < 7; ++k)
    if (sad.rates & (1 << k)) a.ratesKHz.push_back(kRates[k]);
  if (a.format == 1) {
    static const int kDepths[] = {16, 20, 24};
    for (int k = 0; k < 3; ++k)
      if (sad.detail & (1 << k)) a.bitDepths.push_back(kDepths[k]);
  }
  if (a.format >= 2 && a.format <= 8) a.maxBitrateKbps = sad.detail * 8;
  return a;
}

// The payload of an HDMI vendor-specific block runs from `first` (the OUI) to
// `end`.
HdmiInfo ReadHdmi(const std::uint8_t* b, int first, int end, std::uint16_t address) {
  HdmiInfo h;
  h.offset = first - 1;
  h.physicalAddress =
      Format("%d.%d.%d.%d", address >> 12, address >> 8 & 15, address >> 4 & 15, address & 15);
  int at = first + 5;
  if (at < end) {
    const int f = b[at];
    h.supportsAi = f & 0x80;
    static const char* const kDeep[] = {"DC_48bit", "DC_36bit", "DC_30bit", "DC_Y444"};
    for (int k = 0; k < 4; ++k)
      if (f & (0x40 >> k)) h.deepColor.push_back(kDeep[k]);
    h.dviDual = f & 0x01;
  }
  if (++at < end) h.maxTmdsMHz = b[at] * 5;
  if (++at < end) {
    const int flags = b[at];
    auto latency = [](int v) { return v == 0 ? -1 : v == 255 ? -2 : (v - 1) * 2; };
    int next = at + 1;
    if ((flags & 0x80) && next + 2 <= end) {
      h.videoLatencyMs = latency(b[next]);
      h.audioLatencyMs = latency(b[next + 1]);
      next += 2;
      if ((flags & 0x40) && next + 2 <= end) {
        h.interlacedVideoLatencyMs = latency(b[next]);
        h.interlacedAudioLatencyMs = latency(b[next + 1]);
      }
    }
  }
  return h;
}

}  // namespace

const char* SpeakerName(int bit) { return bit >= 0 && bit < 24 ? kSpeakers[bit] : nullptr; }

CeaInfo DecodeCea(const std::uint8_t* b) {
  CeaInfo info;
  info.revision = b[1];
  info.dtdOffset = b[2];
  // Data blocks sit between byte 4 and the descriptor offset; an offset of 0
  // means neither data blocks nor descriptors. A block that starts before the
  // offset is listed even when it runs past it, so the fault can be named.
  const int end = info.dtdOffset >= 4 ? info.dtdOffset : 4;
  int pos = 4;
  while (pos < end && pos < 127) {
    CeaDataBlock db;
    db.offset = pos;
    db.tag = b[pos] >> 5;
    db.length = b[pos] & 0x1F;
    if (db.tag == 7 && db.length > 0 && pos + 1 < 127) db.extTag = b[pos + 1];
    db.overruns = pos + 1 + db.length > end;
    // The OUI follows the tag byte (and the extended tag), least significant
    // byte first.
    const int ouiAt = db.tag == 3 ? pos + 1 : pos + 2;
    const bool vendor = db.tag == 3 || (db.tag == 7 && (db.extTag == 0x01 || db.extTag == 0x11));
    if (vendor && ouiAt + 2 <= pos + db.length && ouiAt + 2 < 127)
      db.oui = b[ouiAt] | (b[ouiAt + 1] << 8) | (b[ouiAt + 2] << 16);
    info.dataBlocks.push_back(db);
    pos += 1 + db.length;
  }
  if (info.dtdOffset >= 4) {
    // A display or dummy descriptor among the timings does not end them
    // (a timing after one is still the monitor's); 18 zero bytes do.
    for (int at = info.dtdOffset; at + 18 <= 127; at += 18) {
      if (std::all_of(b + at, b + at + 18, [](std::uint8_t c) { return c == 0; })) break;
      info.descriptorOffsets.push_back(at);
      if (const std::optional<Timing> t = DecodeDescriptor(b + at))
        info.detailedTimings.push_back({static_cast<int>(info.descriptorOffsets.size()), at, *t, b[at + 17]});
    }
  }
  if (info.revision >= 2) {
    info.underscan = b[3] & 0x80;
    info.basicAudio = b[3] & kCeaBasicAudio;
    info.ycbcr444 = b[3] & 0x20;
    info.ycbcr422 = b[3] & 0x10;
  }
  // Revision 1 has no byte 3 fields at all: no native count, not a count of 0.
  if (info.revision >= 2) info.nativeDtds = b[3] & 0x0F;
  for (const CeaDataBlock& db : info.dataBlocks) {
    const int first = db.offset + (db.tag == 7 ? 2 : 1);
    const int end = ContentEnd(b, db);
    if (db.tag == kDbVideo) {
      for (int at = first; at < end; ++at) info.vics.push_back(ReadVic(b[at], at));
    } else if (db.tag == kDbExtended && db.extTag == kExtY420Video) {
      for (int at = first; at < end; ++at) info.y420Vics.push_back(ReadVic(b[at], at));
    } else if (db.tag == 1) {
      for (int at = first; at + 3 <= end; at += 3) info.audio.push_back(ReadAudio(b + at, at));
    } else if (db.tag == 4 && first + 3 <= end) {
      const SpeakerMask mask = ReadSpeakerBlock(DataBlockBytes(b + db.offset, b + end));
      for (int k = 0; k < 24; ++k)
        if (mask >> k & 1 && kSpeakers[k]) info.speakers.push_back(kSpeakers[k]);
    } else if (db.tag == 3 && db.oui == kOuiHdmi && first + 5 <= end && !info.hdmi) {
      const std::optional<HdmiBlock> hdmi = ReadHdmiBlock(DataBlockBytes(b + db.offset, b + end));
      if (!hdmi) continue;
      info.hdmi = ReadHdmi(b, first, end, hdmi->address);
      std::size_t vicsAt = 0;
      const std::vector<std::uint8_t> hdmiVics =
          db.overruns ? std::vector<std::uint8_t>{}
                      : ReadHdmiVics(DataBlockBytes(b + db.offset, b + end), vicsAt);
      for (std::size_t k = 0; k < hdmiVics.size(); ++k)
        info.hdmiVics.push_back(
            {db.offset + static_cast<int>(vicsAt + k), hdmiVics[k], false, FindHdmiVic(hdmiVics[k])});
    }
  }
  return info;
}

std::string DataBlockName(const CeaDataBlock& db) {
  std::string name = DataBlockTypeName(db);
  if (db.oui >= 0) {
    char oui[24];
    std::snprintf(oui, sizeof oui, " OUI %02X-%02X-%02X", (db.oui >> 16) & 0xFF, (db.oui >> 8) & 0xFF,
                  db.oui & 0xFF);
    name += oui;
  }
  return name;
}

std::string DataBlockTypeName(const CeaDataBlock& db) {
  if (db.tag == kDbExtended && db.extTag < 0) return "Extended (no tag)";
  const DataBlockKind* kind = FindDataBlockKind(db.tag, db.extTag, db.oui);
  if (db.tag == kDbExtended)
    return kind ? std::string("Ext:") + kind->name : "Ext:reserved " + Hex2(db.extTag);
  return kind ? kind->name : "Reserved tag " + std::to_string(db.tag);
}

ExtensionClaim ClaimedExtensions(const Bytes& image) {
  ExtensionClaim claim;
  if (BlockCount(image) == 0) return claim;
  claim.byte126 = image[126];
  if (BlockCount(image) >= 2 && IsCeaBlock(Block(image, 1))) {
    const CeaInfo cea = DecodeCea(Block(image, 1));
    if (!cea.dataBlocks.empty()) {
      const CeaDataBlock& first = cea.dataBlocks.front();
      if (first.tag == 7 && first.extTag == kExtTagEeodb && first.length >= 2 && !first.overruns)
        claim.eeodb = Block(image, 1)[first.offset + 2];
    }
  }
  return claim;
}

namespace {

// Why a block of a known type cannot have its length; empty when it can.
std::string LengthFault(const CeaDataBlock& db) {
  const DataBlockKind* kind = FindDataBlockKind(db.tag, db.extTag, db.oui);
  if (!kind || !*kind->lengthRule) return "";
  const int n = db.length;
  const bool wrong = n < kind->minLength || (kind->exact && n != kind->minLength) || n % kind->step;
  return wrong ? kind->lengthRule : "";
}

void Add(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
}

std::string VicText(const CeaVic& v) {
  if (!v.mode) return "unknown code";
  const VideoMode& m = *v.mode;
  return Format("%dx%d%s @ %.3f Hz, %s, %.3f MHz%s", m.hActive, m.vActive, m.interlaced ? "i" : "",
                m.RefreshHz(), m.aspect, m.pixelClockKHz / 1000.0, v.native ? ", native" : "");
}

// The HDMI block's 3D fields: the flags, the structures every listed VIC
// (or those of the mask) supports, and the VICs named by place with a
// structure of their own.
void AddHdmi3d(const std::uint8_t* b, const CeaDataBlock& db, int end, const CeaInfo& cea,
               DecodedSection& section) {
  const std::optional<HdmiBlock> hdmi = ReadHdmiBlock(DataBlockBytes(b + db.offset, b + end));
  if (!hdmi || !hdmi->video) return;
  const HdmiVideo& v = *hdmi->video;
  const int at = db.offset + static_cast<int>(v.flagsAt), flags = b[at];
  if (flags & 0x80) Add(section, "3D", "3D present", at, 1);
  if (v.multi == 1) Add(section, "3D", "All advertised VICs are 3D-capable", at, 1);
  if (v.multi == 2) Add(section, "3D", "3D-capable-VIC mask present", at, 1);
  static const char* const kSize[] = {nullptr, "aspect ratio", "in units of 1 cm", "in units of 5 cm"};
  if (const char* size = kSize[(flags >> 3) & 3])
    Add(section, "Image size", std::string("Base EDID image size is ") + size, at, 1);
  int p = db.offset + static_cast<int>(v.lengthsAt + 1 + v.hdmiVics.size());
  const auto vicAt = [&](int index) {
    return index < static_cast<int>(cea.vics.size()) ? Format("VIC %d", cea.vics[index].vic)
                                                     : Format("SVD Index %d is out of range", index + 1);
  };
  if (v.multi == 1 || v.multi == 2) {
    static const std::pair<int, const char*> kAll[] = {{15, "Side-by-side (half, quincunx)"},
                                                       {8, "Side-by-side (half, horizontal)"},
                                                       {6, "Top-and-bottom"},
                                                       {5, "L + depth + gfx + gfx-depth"},
                                                       {4, "L + depth"},
                                                       {3, "Side-by-side (full)"},
                                                       {2, "Line-alternative"},
                                                       {1, "Field-alternative"},
                                                       {0, "Frame-packing"}};
    for (const auto& [bit, name] : kAll)
      if (v.structureAll & (1 << bit)) Add(section, "3D structure", name, p, 2);
    p += 2;
  }
  if (v.multi == 2) {
    for (int k = 0; k < 16; ++k)
      if (v.mask & (1 << k)) Add(section, "3D-capable VIC", vicAt(k), p, 2);
    p += 2;
  }
  static const char* const kStructure[] = {
      "frame packing", "field alternative",           "line alternative", "side-by-side (full)",
      "L + depth",     "L + depth + gfx + gfx-depth", "top-and-bottom"};
  static const char* const kDetail[] = {"any subsampling",
                                        "horizontal",
                                        "not in use",
                                        "not in use",
                                        "not in use",
                                        "not in use",
                                        "all quincunx combinations",
                                        "quincunx odd/left, odd/right",
                                        "quincunx odd/left, even/right",
                                        "quincunx even/left, odd/right",
                                        "quincunx even/left, even/right"};
  for (const std::vector<std::uint8_t>& o : v.orders) {
    const int structure = o[0] & 0x0F;
    std::string text = structure < 7    ? kStructure[structure]
                       : structure == 8 ? std::string("side-by-side, ") +
                                              ((o[1] >> 4) < 11 ? kDetail[o[1] >> 4] : "reserved")
                                        : Format("unknown (0x%02x)", structure);
    Add(section, "3D VIC capability", vicAt(o[0] >> 4) + " (" + text + ")", p, static_cast<int>(o.size()));
    p += static_cast<int>(o.size());
  }
}

std::string AudioText(const ShortAudio& a) {
  std::string text = Format("%s, %d channels, rates", a.name.c_str(), a.channels);
  for (double r : a.ratesKHz) text += Format(" %g", r);
  text += " kHz";
  if (!a.bitDepths.empty()) {
    text += ", sizes";
    for (int d : a.bitDepths) text += Format(" %d", d);
    text += " bits";
  }
  if (a.maxBitrateKbps >= 0) text += Format(", max %d kb/s", a.maxBitrateKbps);
  return text;
}

std::string LatencyText(int ms) {
  return ms == -1 ? "unknown" : ms == -2 ? "not supported" : Format("%d ms", ms);
}

std::string SectionTitle(const CeaDataBlock& db) {
  std::string title = DataBlockName(db) + " data block";
  if (db.tag == 3 && db.oui == kOuiHdmi) title = "HDMI vendor-specific data block";
  if (db.tag == 3 && db.oui == kOuiHdmiForum) title = "HDMI Forum data block";
  if (db.tag == 2) title = "Video data block";
  if (db.tag == 1) title = "Audio data block";
  if (db.tag == 4) title = "Speaker allocation data block";
  if (db.overruns) title += " (runs past the descriptor offset)";
  return title;
}

void AddDataBlock(const std::uint8_t* b, const CeaDataBlock& db, const CeaInfo& cea,
                  DecodedSection& section) {
  if (AddCapabilityFields(b, db, cea, section)) return;
  const int first = db.offset + (db.tag == 7 ? 2 : 1);
  // An extended-tag block of length 0 has no tag byte: its payload is empty, not negative.
  const int end = std::max(first, ContentEnd(b, db));
  if (db.tag == 2) {
    for (const CeaVic& v : cea.vics)
      if (v.offset >= first && v.offset < end) Add(section, Format("VIC %d", v.vic), VicText(v), v.offset, 1);
  } else if (db.tag == 1) {
    for (const ShortAudio& a : cea.audio)
      if (a.offset >= first && a.offset < end)
        Add(section, "Audio " + std::to_string((a.offset - first) / 3 + 1), AudioText(a), a.offset, 3);
  } else if (db.tag == 4 && first + 3 <= end) {
    std::string text;
    for (int k = 0; k < 24; ++k)
      if (b[first + k / 8] & (1 << (k % 8)) && kSpeakers[k])
        text += std::string(text.empty() ? "" : " ") + kSpeakers[k];
    Add(section, "Speakers", text.empty() ? "none" : text, first, 3);
  } else if (db.tag == 3 && db.oui == kOuiHdmi && cea.hdmi && cea.hdmi->offset == db.offset) {
    const HdmiInfo& h = *cea.hdmi;
    Add(section, "Physical address", h.physicalAddress, first + 3, 2);
    if (first + 5 < end) {
      std::string flags;
      for (const std::string& d : h.deepColor) flags += (flags.empty() ? "" : ", ") + d;
      if (h.supportsAi) flags += std::string(flags.empty() ? "" : ", ") + "Supports_AI";
      if (h.dviDual) flags += std::string(flags.empty() ? "" : ", ") + "DVI_Dual";
      Add(section, "Deep colour", flags.empty() ? "none" : flags, first + 5, 1);
    }
    if (first + 6 < end)
      Add(section, "Max TMDS clock", h.maxTmdsMHz ? Format("%d MHz", h.maxTmdsMHz) : "not given", first + 6,
          1);
    if (h.videoLatencyMs != -1 || h.audioLatencyMs != -1)
      Add(section, "Latency",
          "video " + LatencyText(h.videoLatencyMs) + ", audio " + LatencyText(h.audioLatencyMs), first + 8,
          2);
    if (h.interlacedVideoLatencyMs != -1 || h.interlacedAudioLatencyMs != -1)
      Add(section, "Interlaced latency",
          "video " + LatencyText(h.interlacedVideoLatencyMs) + ", audio " +
              LatencyText(h.interlacedAudioLatencyMs),
          first + 10, 2);
    for (const CeaVic& v : cea.hdmiVics)
      if (v.offset > db.offset && v.offset < end)
        Add(section, Format("HDMI VIC %d", v.vic), VicText(v), v.offset, 1);
    AddHdmi3d(b, db, end, cea, section);
  } else if (db.tag == 7 && db.extTag == kExtY420Video) {
    for (const CeaVic& v : cea.y420Vics)
      if (v.offset >= first && v.offset < end) Add(section, Format("VIC %d", v.vic), VicText(v), v.offset, 1);
  } else if (db.tag == 7 && db.extTag == 0x78 && first < end) {
    Add(section, "Extension count", std::to_string(b[first]), first, 1);
  } else {
    std::string hex;
    for (int at = first; at < end; ++at) hex += Format("%s%02x", hex.empty() ? "" : " ", b[at]);
    Add(section, "Data", hex.empty() ? "none" : hex, first, end - first);
  }
}

}  // namespace

std::vector<std::uint8_t> CeaBlockOf(const std::uint8_t* payload, int length) {
  std::vector<std::uint8_t> b(kBlockSize, 0);
  length = std::clamp(length, 0, 127 - 4);
  b[0] = kCeaTag, b[1] = 3, b[2] = static_cast<std::uint8_t>(4 + length);
  std::copy(payload, payload + length, b.begin() + 4);
  return b;
}

void AddCarriedCeaSections(const std::uint8_t* payload, int length, int offset,
                           std::vector<DecodedSection>& out) {
  const std::vector<std::uint8_t> b = CeaBlockOf(payload, length);
  const CeaInfo cea = DecodeCea(b.data());
  const int shift = offset - 4, end = offset + std::clamp(length, 0, 127 - 4);
  // A block running past the payload shows what lies within it.
  const auto place = [&](int& at, int& size) {
    at = std::min(at + shift, end);
    size = std::max(0, std::min(size, end - at));
  };
  for (const CeaDataBlock& db : cea.dataBlocks) {
    CeaDataBlock named = db;
    named.overruns = false;
    DecodedSection section{SectionTitle(named) + (db.overruns ? " (runs past the carrying block)" : ""),
                           db.offset,
                           1 + db.length,
                           {}};
    AddDataBlock(b.data(), db, cea, section);
    place(section.offset, section.length);
    for (DecodedField& f : section.fields) place(f.offset, f.length);
    out.push_back(std::move(section));
  }
}

void DecodeCeaFields(const std::uint8_t* b, DecodedBlock& out) {
  const CeaInfo cea = DecodeCea(b);
  out.kind = BlockKind::Cea861;
  out.title = Format("Block %zu: CEA-861 revision %d", out.index, cea.revision);
  DecodedSection header{"Header", 0, 4, {}};
  Add(header, "Revision", std::to_string(cea.revision), 1, 1);
  Add(header, "Descriptor offset", std::to_string(cea.dtdOffset), 2, 1);
  if (cea.revision >= 2) {
    std::string flags;
    auto add = [&flags](bool on, const char* name) {
      if (on) flags += std::string(flags.empty() ? "" : ", ") + name;
    };
    add(cea.underscan, "underscan");
    add(cea.basicAudio, "basic audio");
    add(cea.ycbcr444, "YCbCr 4:4:4");
    add(cea.ycbcr422, "YCbCr 4:2:2");
    Add(header, "Supports", flags.empty() ? "none" : flags, 3, 1);
    if (cea.nativeDtds) Add(header, "Native DTDs", std::to_string(*cea.nativeDtds), 3, 1);
  }
  out.sections.push_back(std::move(header));
  for (const CeaDataBlock& db : cea.dataBlocks) {
    DecodedSection section{SectionTitle(db), db.offset, 1 + db.length, {}};
    AddDataBlock(b, db, cea, section);
    out.sections.push_back(std::move(section));
  }
  if (!cea.detailedTimings.empty()) {
    DecodedSection dtds{
        "Detailed timings", cea.dtdOffset, 18 * static_cast<int>(cea.descriptorOffsets.size()), {}};
    for (const TimingSlot& t : cea.detailedTimings)
      Add(dtds, "DTD " + std::to_string(t.slot), DescribeTimingSlot(t), t.offset, 18);
    out.sections.push_back(std::move(dtds));
  }
  DecodedSection tail{"Checksum", 127, 1, {}};
  Add(tail, "Checksum", ChecksumVerdict(b), 127, 1);
  out.sections.push_back(std::move(tail));
}

void CheckCea(const std::uint8_t* b, int block, std::vector<CheckFinding>& findings) {
  const CeaInfo cea = DecodeCea(b);
  if (cea.dtdOffset != 0 && (cea.dtdOffset < 4 || cea.dtdOffset > 127)) {
    // Nothing after the header can be laid out without a usable offset.
    findings.push_back(Fault(block, Severity::Unparsable,
                             "descriptor offset " + std::to_string(cea.dtdOffset) + " out of range",
                             "descriptor-offset", 2, 1));
    return;
  }
  const auto over = std::find_if(cea.dataBlocks.begin(), cea.dataBlocks.end(),
                                 [](const CeaDataBlock& db) { return db.overruns; });
  if (over == cea.dataBlocks.end()) {
    findings.push_back(Passed(block,
                              std::to_string(cea.dataBlocks.size()) +
                                  " data blocks end at the descriptor offset " +
                                  std::to_string(cea.dtdOffset),
                              "data-block-overrun", 2, 1));
  } else {
    findings.push_back(Fault(block, Severity::NotConformant,
                             DataBlockName(*over) + " data block at " + std::to_string(over->offset) +
                                 " (length " + std::to_string(over->length) +
                                 ") runs past the descriptor offset " + std::to_string(cea.dtdOffset),
                             "data-block-overrun", over->offset,
                             std::min(1 + over->length, 127 - over->offset)));
  }
  for (const CeaDataBlock& db : cea.dataBlocks) {
    if (db.overruns) continue;
    const std::string why = LengthFault(db);
    if (!why.empty())
      findings.push_back(Fault(block, Severity::NotConformant,
                               DataBlockName(db) + " data block at " + std::to_string(db.offset) +
                                   ": length " + std::to_string(db.length) + ", " + why,
                               "data-block-length", db.offset, 1 + db.length));
  }
  int unknown = 0;
  for (const CeaVic& v : cea.vics) {
    if (v.mode) continue;
    ++unknown;
    findings.push_back(Fault(block, Severity::NotConformant,
                             Format("VIC %d at %d is no CTA-861 code", v.vic, v.offset), "unknown-vic",
                             v.offset, 1));
  }
  if (!cea.vics.empty() && !unknown)
    findings.push_back(Passed(block, Format("%zu VICs, all known", cea.vics.size()), "unknown-vic"));
}

std::string CeaFieldName(const std::uint8_t* b, int i) {
  static const char* const kHeader[] = {"header (tag)", "header (revision)", "header (descriptor offset)",
                                        "header (support flags)"};
  if (i < 4) return kHeader[i];
  if (i == 127) return "checksum";
  const CeaInfo cea = DecodeCea(b);
  for (std::size_t k = 0; k < cea.dataBlocks.size(); ++k) {
    const CeaDataBlock& db = cea.dataBlocks[k];
    if (i >= db.offset && i <= db.offset + db.length)
      return "data block " + std::to_string(k + 1) + " (" + DataBlockName(db) + ")";
  }
  for (std::size_t k = 0; k < cea.descriptorOffsets.size(); ++k)
    if (i >= cea.descriptorOffsets[k] && i < cea.descriptorOffsets[k] + 18)
      return "descriptor " + std::to_string(k + 1);
  return "padding";
}

}  // namespace edid
