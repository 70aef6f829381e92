/*
 * Turns a parsed CTA block into a CeaInfo and derives from it the sections, texts and findings for
 * that block. DecodeCea is the centre: it first lists the data blocks with their offsets, keeping
 * the typed value of each at the same index, and then fills the flat lists of VICs, audio formats,
 * speakers and HDMI data from those values. Printing, checking and naming a byte each start from
 * the raw bytes with a fresh DecodeCea, then hand typed values to the codec of their kind where it
 * has one. AddCarriedCeaSections sends data blocks carried in another structure down the same path
 * by wrapping them in a CTA block of its own.
 */
#include "cta/Cea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "cta/private/Capabilities.h"
#include "cta/private/Print.h"
#include "model/private/ModelKinds.h"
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

// Null stands for a code without a name here; AudioOf then prints the number instead.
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
  // A block at 10 with length 20 under a descriptor offset of 25 ends at min(31, 25, 127) = 25.
  // The result can lie before the payload's start, so AddDataBlock raises it to that start.
  return std::min({db.offset + 1 + db.length, collection, 127});
}

// Where the collection ends for the blocks it lists: the descriptor offset,
// which may lie past the checksum.
int CollectionEnd(int dtdOffset) { return dtdOffset >= 4 ? dtdOffset : 4; }

// The block's bytes from `from` on, past the last data block the model
// types: a header that overruns the offset is read from them.
Bytes BytesFrom(const CtaBlock& m, int from) {
  // The model holds no raw bytes for this stretch, so they are put together again in block order:
  // the tail, each descriptor encoded back into its 18 bytes, then the padding.
  Bytes rest = m.dataBlockTail;
  for (const DescriptorValue& d : m.descriptors) {
    std::uint8_t slot[18] = {};
    EncodeDescriptor(d, slot);
    rest.insert(rest.end(), slot, slot + 18);
  }
  rest.insert(rest.end(), m.padding.begin(), m.padding.end());
  // The size is fixed so that index 0 is byte `from` and the last index is byte 126, with zeros
  // for what the model lacks. From 100 on, that is 27 bytes.
  rest.resize(static_cast<std::size_t>(std::max(0, 127 - from)), 0);
  return rest;
}

CeaVic ReadVic(std::uint8_t value, int at) {
  const VicEntry e = VicFromCode(value);
  return {at, e.vic, e.native, FindVic(e.vic)};
}

}  // namespace

// The detail byte has a different meaning for each format: an extension code for 15, sample sizes
// for 1 and a bit rate for 2 to 8. For other formats it is not read. The channel count is stored
// less one.
ShortAudio AudioOf(const SadFields& sad, int at) {
  ShortAudio a;
  a.offset = at;
  a.format = sad.format;
  a.channels = sad.channels + 1;
  a.name = kAudioFormats[a.format];
  if (a.format == 15) {
    // The upper five bits carry the extension code: a detail of 0x58 gives 11, MPEG-H 3D Audio.
    a.extension = sad.detail >> 3;
    const char* name = ExtendedAudioName(a.extension);
    a.name = name ? name : "extended audio type " + std::to_string(a.extension);
  }
  // Bit k of the rates selects entry k, so 0x07 reads as 32, 44.1 and 48 kHz. The order of the
  // table is therefore fixed.
  static const double kRates[] = {32, 44.1, 48, 88.2, 96, 176.4, 192};
  for (int k = 0; k < 7; ++k)
    if (sad.rates & (1 << k)) a.ratesKHz.push_back(kRates[k]);
  if (a.format == 1) {
    static const int kDepths[] = {16, 20, 24};
    for (int k = 0; k < 3; ++k)
      if (sad.detail & (1 << k)) a.bitDepths.push_back(kDepths[k]);
  }
  // The unit is 8 kb/s: a detail of 80 means at most 640 kb/s.
  if (a.format >= 2 && a.format <= 8) a.maxBitrateKbps = sad.detail * 8;
  return a;
}

// Values and data blocks are parallel lists, and the position of db in its vector is the index
// into the other. A reference to the element itself is needed; a copy lies outside the vector and
// gives null.
const DataBlockValue* ValueOf(const CeaInfo& cea, const CeaDataBlock& db) {
  const CeaDataBlock* first = cea.dataBlocks.data();
  if (&db < first || &db >= first + cea.dataBlocks.size()) return nullptr;
  const std::size_t index = static_cast<std::size_t>(&db - first);
  return index < cea.values.size() ? &cea.values[index] : nullptr;
}

// After the OUI, the address, the features, the TMDS clock and the flags.
int HdmiLatencyAt() { return 8; }

// Counts from the first byte of the OUI. The video part starts at 8 without latency fields, at 10
// with one pair and at 12 with both.
int HdmiVideoAt(const HdmiVsdb& h) {
  return HdmiLatencyAt() + (h.latency ? 2 : 0) + (h.interlacedLatency ? 2 : 0);
}

HdmiInfo HdmiInfoOf(const HdmiVsdb& hdmi, int offset) {
  HdmiInfo h;
  h.offset = offset;
  const auto& a = hdmi.address;
  h.physicalAddress = Format("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
  // The parts after the address are optional. Where the block ends early, the matching members
  // keep their defaults.
  if (const auto& f = hdmi.features) {
    h.supportsAi = f->supportsAi;
    const std::pair<int, const char*> deep[] = {
        {f->dc48, "DC_48bit"}, {f->dc36, "DC_36bit"}, {f->dc30, "DC_30bit"}, {f->dcY444, "DC_Y444"}};
    for (const auto& [on, name] : deep)
      if (on) h.deepColor.push_back(name);
    h.dviDual = f->dviDual;
  }
  if (hdmi.maxTmds) h.maxTmdsMHz = *hdmi.maxTmds * 5;
  // Code 0 becomes -1 for unknown and 255 becomes -2 for not supported, the two marks that
  // LatencyText turns back into words. Other codes count 2 ms steps from 1, so 51 is 100 ms.
  auto latency = [](int v) { return v == 0 ? -1 : v == 255 ? -2 : (v - 1) * 2; };
  if (const auto& l = hdmi.latency) {
    h.videoLatencyMs = latency(l->video);
    h.audioLatencyMs = latency(l->audio);
  }
  if (const auto& l = hdmi.interlacedLatency) {
    h.interlacedVideoLatencyMs = latency(l->video);
    h.interlacedAudioLatencyMs = latency(l->audio);
  }
  return h;
}

// Null also comes back for bits 21 to 23, which are within the range but have no speaker.
const char* SpeakerName(int bit) { return bit >= 0 && bit < 24 ? kSpeakers[bit] : nullptr; }

// Works in two passes. The first lays out the blocks and descriptors, the second reads the typed
// values. The model stores no positions, so they are regained by adding up lengths from byte 4.
CeaInfo DecodeCea(const CtaBlock& block) {
  CeaInfo info;
  info.model = block;
  const CtaBlock& m = info.model;
  info.revision = m.revision;
  info.dtdOffset = m.dtdOffset;
  // Data blocks sit between byte 4 and the descriptor offset; an offset of 0
  // means neither data blocks nor descriptors.
  const int collection = CollectionEnd(m.dtdOffset);
  int pos = 4;
  for (std::size_t i = 0; i < m.dataBlocks.size(); ++i) {
    const CtaDataBlock& d = m.dataBlocks[i];
    CeaDataBlock db;
    db.offset = pos;
    db.tag = d.tag;
    db.extTag = d.extendedTag;
    const Bytes payload = DataBlockPayload(d);
    // The payload leaves out the extended tag, while the length in a block's header counts it. An
    // extended block with 3 payload bytes has length 4 and moves the position on by 5.
    db.length = static_cast<int>(payload.size()) + (d.extendedTag >= 0 ? 1 : 0);
    db.oui = OuiOfPayload(d.tag, d.extendedTag, payload);
    db.model = static_cast<int>(i);
    info.dataBlocks.push_back(db);
    // Each push to the block list needs its push here. ValueOf and the second pass below pair the
    // two lists by index.
    info.values.push_back(d.value);
    pos += 1 + db.length;
  }
  // A block that starts before the offset is listed even when it runs past
  // it, so the fault can be named: its header is the tail's first byte, and
  // what it holds is what lies before the offset, never descriptor bytes.
  if (!m.dataBlockTail.empty()) {
    const Bytes rest = BytesFrom(m, pos);
    // Reads by offset in the block and gives 0 past the rebuilt bytes, so a header close to the
    // end cannot index beyond them.
    const auto byte = [&](int at) { return at - pos < std::ssize(rest) ? rest[at - pos] : 0; };
    CeaDataBlock db;
    db.offset = pos;
    // The upper three bits are the tag and the lower five the length: 0xE5 is tag 7 with length 5.
    db.tag = rest[0] >> 5;
    db.length = rest[0] & 0x1F;
    if (db.tag == 7 && db.length > 0 && pos + 1 < 127) db.extTag = byte(pos + 1);
    db.overruns = pos + 1 + db.length > collection;
    // The OUI follows the tag byte (and the extended tag), least significant
    // byte first.
    const int ouiAt = db.tag == 3 ? pos + 1 : pos + 2;
    const bool vendor = db.tag == 3 || (db.tag == 7 && (db.extTag == 0x01 || db.extTag == 0x11));
    // All three OUI bytes must lie inside the block's stated length and before the checksum, or
    // the block is left without an OUI.
    if (vendor && ouiAt + 2 <= pos + db.length && ouiAt + 2 < 127)
      db.oui = byte(ouiAt) | (byte(ouiAt + 1) << 8) | (byte(ouiAt + 2) << 16);
    const Bytes& tail = m.dataBlockTail;
    // Both bounds are indices into the tail, whose first byte is the header. At position 20 with
    // tag 2, length 10 and descriptor offset 25, they are 1 and 5, which keeps four bytes.
    const int from = db.offset + (db.tag == 7 ? 2 : 1) - pos;
    const int to = std::min({db.offset + 1 + db.length, collection, 127}) - pos;
    const auto at = [&](int k) { return tail.begin() + std::clamp<std::ptrdiff_t>(k, 0, std::ssize(tail)); };
    // The second bound may fall before the first, when the offset cuts the block inside its
    // header. Taking the larger of the two gives an empty payload and not a reversed range.
    info.values.push_back(ParseDataBlock(db.tag, db.extTag, Bytes(at(from), at(std::max(from, to)))));
    info.dataBlocks.push_back(db);
  }
  if (m.dtdOffset >= 4) {
    for (std::size_t k = 0; k < m.descriptors.size(); ++k) {
      // Descriptors follow each other every 18 bytes: with an offset of 40 the third starts at 76.
      const int at = m.dtdOffset + 18 * static_cast<int>(k);
      info.descriptorOffsets.push_back(at);
      const auto* dtd = std::get_if<DetailedTimingDescriptor>(&m.descriptors[k].value);
      // Slots that hold something else, or whose clock is too low, add no timing. They still
      // count, so the slot numbers of the listed timings can have gaps.
      if (dtd && dtd->clock >= kMinDescriptorClock)
        info.detailedTimings.push_back({static_cast<int>(k) + 1, at, TimingOf(*dtd), FlagsOf(*dtd)});
    }
  }
  if (info.revision >= 2) {
    info.underscan = m.flags[0];
    info.basicAudio = m.flags[1];
    info.ycbcr444 = m.flags[2];
    info.ycbcr422 = m.flags[3];
    // Revision 1 has no byte 3 fields at all: no native count, not a count of 0.
    info.nativeDtds = m.flags[4];
  }
  for (std::size_t i = 0; i < info.dataBlocks.size(); ++i) {
    const CeaDataBlock& db = info.dataBlocks[i];
    // Offset of the payload: one byte past the header, or two for tag 7, whose extended tag comes
    // first. The offsets in the lists below are counted from here.
    const int first = db.offset + (db.tag == 7 ? 2 : 1);
    const DataBlockValue& value = info.values[i];
    if (const auto* video = std::get_if<VideoDataBlock>(&value)) {
      for (std::size_t k = 0; k < video->svds.size(); ++k) {
        const VicEntry& e = video->svds[k];
        info.vics.push_back({first + static_cast<int>(k), e.vic, e.native, FindVic(e.vic)});
      }
    } else if (const auto* y420 = std::get_if<Y420VideoBlock>(&value)) {
      for (std::size_t k = 0; k < y420->codes.size(); ++k)
        info.y420Vics.push_back(ReadVic(y420->codes[k], first + static_cast<int>(k)));
    } else if (const auto* audio = std::get_if<AudioDataBlock>(&value)) {
      // Each audio descriptor takes three bytes, so with the payload at 5 the third one is at 11.
      for (std::size_t k = 0; k < audio->sads.size(); ++k)
        info.audio.push_back(AudioOf(audio->sads[k], first + 3 * static_cast<int>(k)));
    } else if (const auto* speakers = std::get_if<SpeakerDataBlock>(&value)) {
      // Bits without a name in the table are dropped and not listed as unknown speakers.
      for (int k = 0; k < 24; ++k)
        if (speakers->allocation >> k & 1 && kSpeakers[k]) info.speakers.push_back(kSpeakers[k]);
    } else if (const auto* hdmi = std::get_if<HdmiVsdb>(&value); hdmi && !info.hdmi) {
      info.hdmi = HdmiInfoOf(*hdmi, db.offset);
      // The VICs of a block that runs past the offset are not listed.
      if (!hdmi->video || db.overruns) continue;
      // Two bytes of the video part come before its VICs. For a block at 4 without latency fields,
      // the first VIC is at 5 + 8 + 2 = 15.
      const int vicsAt = first + HdmiVideoAt(*hdmi) + 2;
      for (std::size_t k = 0; k < hdmi->video->hdmiVics.size(); ++k) {
        const int vic = hdmi->video->hdmiVics[k];
        info.hdmiVics.push_back({vicsAt + static_cast<int>(k), vic, false, FindHdmiVic(vic)});
      }
    }
  }
  return info;
}

std::string DataBlockName(const CeaDataBlock& db) {
  std::string name = DataBlockTypeName(db);
  if (db.oui >= 0) {
    char oui[24];
    // The OUI is printed with its most significant byte first: 0x000C03 gives 00-0C-03.
    std::snprintf(oui, sizeof oui, " OUI %02X-%02X-%02X", (db.oui >> 16) & 0xFF, (db.oui >> 8) & 0xFF,
                  db.oui & 0xFF);
    name += oui;
  }
  return name;
}

std::string DataBlockTypeName(const CeaDataBlock& db) {
  // Has to come before the lookup, since a negative tag has neither a kind nor a hex form to
  // print.
  if (db.tag == kDbExtended && db.extTag < 0) return "Extended (no tag)";
  const DataBlockKind* kind = FindDataBlockKind(db.tag, db.extTag, db.oui);
  if (db.tag == kDbExtended)
    return kind ? std::string("Ext:") + kind->name : "Ext:reserved " + Hex2(db.extTag);
  return kind ? kind->name : "Reserved tag " + std::to_string(db.tag);
}

ExtensionClaim ClaimedExtensions(const Image& image) {
  ExtensionClaim claim;
  if (image.Blocks() == 0) return claim;
  claim.byte126 = image.Block(0)[126];
  if (image.Blocks() >= 2 && IsCeaBlock(image.Block(1))) {
    const CeaInfo cea = DecodeCea(ParseCtaBlock(image.Block(1)));
    if (!cea.dataBlocks.empty()) {
      // The extension count block is honoured only as the first data block of block 1, and only if
      // it ends in time. In other places it leaves the claim at byte 126 alone.
      const auto* eeodb = std::get_if<EeodbBlock>(&cea.values.front());
      if (eeodb && !cea.dataBlocks.front().overruns) claim.eeodb = eeodb->extensionCount;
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
  // A length fails if it is under the minimum, differs from an exact one, or is no multiple of the
  // step: with minimum 3 and step 3, a length of 7 is wrong. The length compared includes the
  // extended tag byte.
  const bool wrong = n < kind->minLength || (kind->exact && n != kind->minLength) || n % kind->step;
  return wrong ? kind->lengthRule : "";
}

void Add(DecodedSection& section, std::string name, std::string value, int offset, int length) {
  section.fields.push_back({std::move(name), std::move(value), offset, length, {}});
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
  const int first = db.offset + (db.tag == 7 ? 2 : 1);
  // An extended-tag block of length 0 has no tag byte: its payload is empty, not negative.
  const int end = std::max(first, ContentEnd(b, db));
  // A kind that prints its typed value does so; the value of a block that
  // runs past the offset is of the bytes before it.
  const DataBlockValue* known = ValueOf(cea, db);
  // The raw bytes are a fallback for a db that is not an element of cea.dataBlocks.
  const DataBlockValue value = known ? *known : RawDataBlock{Bytes(b + first, b + end)};
  const CtaDataBlock typed{db.tag, db.extTag, value};
  // A raw value goes to the hex dump even if its kind has a printer, because that printer expects
  // its own type.
  if (const DataBlockKind* kind = KindOf(typed);
      kind && kind->codec && kind->codec->print && !std::holds_alternative<RawDataBlock>(value)) {
    kind->codec->print(value, {&cea.model, db.offset, first, db.overruns}, section);
    return;
  }
  AddDataBytes(DataBlockPayload(typed), first, section);
}

}  // namespace

std::vector<std::uint8_t> CeaBlockOf(const std::uint8_t* payload, int length) {
  std::vector<std::uint8_t> b(kBlockSize, 0);
  // At most 123 bytes fit between the header and the checksum; a longer payload is cut.
  length = std::clamp(length, 0, 127 - 4);
  // The descriptor offset is set right behind the payload, 14 for 10 bytes. A data block that is
  // longer than what is left then shows up in DecodeCea as running past the offset.
  b[0] = kCeaTag, b[1] = 3, b[2] = static_cast<std::uint8_t>(4 + length);
  std::copy(payload, payload + length, b.begin() + 4);
  return b;
}

void AddCarriedCeaSections(const std::uint8_t* payload, int length, int offset,
                           std::vector<DecodedSection>& out) {
  const std::vector<std::uint8_t> b = CeaBlockOf(payload, length);
  const CeaInfo cea = DecodeCea(ParseCtaBlock(b.data()));
  // Byte 4 of the wrapping block is byte `offset` of the carrier, and the shift takes one to the
  // other.
  const int shift = offset - 4, end = offset + std::clamp(length, 0, 127 - 4);
  // A block running past the payload shows what lies within it.
  const auto place = [&](int& at, int& size) {
    at = std::min(at + shift, end);
    size = std::max(0, std::min(size, end - at));
  };
  for (const CeaDataBlock& db : cea.dataBlocks) {
    // The copy serves the title alone, so that the wording about the descriptor offset is not
    // used. AddDataBlock must still get db itself, because ValueOf would not find the copy.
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

std::string VicText(const CeaVic& v) {
  // A VIC that the tables do not know has no mode to describe.
  if (!v.mode) return "unknown code";
  const VideoMode& m = *v.mode;
  return Format("%dx%d%s @ %.3f Hz, %s, %.3f MHz%s", m.hActive, m.vActive, m.interlaced ? "i" : "",
                m.RefreshHz(), m.aspect, m.pixelClockKHz / 1000.0, v.native ? ", native" : "");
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
  // A negative rate marks a format for which none is given.
  if (a.maxBitrateKbps >= 0) text += Format(", max %d kb/s", a.maxBitrateKbps);
  return text;
}

std::string LatencyText(int ms) {
  return ms == -1 ? "unknown" : ms == -2 ? "not supported" : Format("%d ms", ms);
}

void AddDataBytes(const Bytes& payload, int at, DecodedSection& section) {
  std::string hex;
  for (std::uint8_t c : payload) hex += Format("%s%02x", hex.empty() ? "" : " ", c);
  AddField(section, "Data", hex.empty() ? "none" : hex, at, static_cast<int>(payload.size()));
}

void DecodeCeaFields(const std::uint8_t* b, DecodedBlock& out) {
  const CeaInfo cea = DecodeCea(ParseCtaBlock(b));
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
    // Tests whether there is a count, not whether it is above zero: a block that declares 0 native
    // timings still gets the row.
    if (cea.nativeDtds) Add(header, "Native DTDs", std::to_string(*cea.nativeDtds), 3, 1);
  }
  out.sections.push_back(std::move(header));
  for (const CeaDataBlock& db : cea.dataBlocks) {
    DecodedSection section{SectionTitle(db), db.offset, 1 + db.length, {}};
    AddDataBlock(b, db, cea, section);
    out.sections.push_back(std::move(section));
  }
  if (!cea.detailedTimings.empty()) {
    // The section spans all descriptor slots, including those that hold no timing and so have no
    // row.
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
  const CeaInfo cea = DecodeCea(ParseCtaBlock(b));
  // An offset of 0 is valid and means that there is neither data block nor descriptor, so only 1
  // to 3 and values above 127 are refused.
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
    // The marked range stops before the checksum: a block at 120 with length 20 is shown as 7
    // bytes, not 21.
    findings.push_back(Fault(block, Severity::NotConformant,
                             DataBlockName(*over) + " data block at " + std::to_string(over->offset) +
                                 " (length " + std::to_string(over->length) +
                                 ") runs past the descriptor offset " + std::to_string(cea.dtdOffset),
                             "data-block-overrun", over->offset,
                             std::min(1 + over->length, 127 - over->offset)));
  }
  for (const CeaDataBlock& db : cea.dataBlocks) {
    // The overrun is already reported, and a length rule on top would name the same bytes twice.
    if (db.overruns) continue;
    const std::string why = LengthFault(db);
    if (!why.empty())
      findings.push_back(Fault(block, Severity::NotConformant,
                               DataBlockName(db) + " data block at " + std::to_string(db.offset) +
                                   ": length " + std::to_string(db.length) + ", " + why,
                               "data-block-length", db.offset, 1 + db.length));
  }
  // Each kind's own checks, block by block.
  const std::size_t before = findings.size();
  for (std::size_t i = 0; i < cea.dataBlocks.size(); ++i) {
    const CeaDataBlock& db = cea.dataBlocks[i];
    // KindOf and the codecs work on the model's form of a block, so tag, extended tag and value
    // are joined again.
    const CtaDataBlock typed{db.tag, db.extTag, cea.values[i]};
    const DataBlockKind* kind = KindOf(typed);
    if (kind && kind->codec && kind->codec->check && !std::holds_alternative<RawDataBlock>(typed.value))
      kind->codec->check(typed.value, {&cea.model, db.offset, db.offset + (db.tag == 7 ? 2 : 1), db.overruns},
                         block, findings);
  }
  const bool unknown = std::any_of(findings.begin() + static_cast<std::ptrdiff_t>(before), findings.end(),
                                   [](const CheckFinding& f) { return f.code == "unknown-vic"; });
  // The pass is given only if the block names VICs at all.
  if (!cea.vics.empty() && !unknown)
    findings.push_back(Passed(block, Format("%zu VICs, all known", cea.vics.size()), "unknown-vic"));
}

std::string CeaFieldName(const std::uint8_t* b, int i) {
  static const char* const kHeader[] = {"header (tag)", "header (revision)", "header (descriptor offset)",
                                        "header (support flags)"};
  // The header and the checksum are settled before decoding. A block whose length runs past the
  // end can therefore not claim byte 127.
  if (i < 4) return kHeader[i];
  if (i == 127) return "checksum";
  const CeaInfo cea = DecodeCea(ParseCtaBlock(b));
  for (std::size_t k = 0; k < cea.dataBlocks.size(); ++k) {
    const CeaDataBlock& db = cea.dataBlocks[k];
    // The header byte belongs to the block too: offset 10 with length 5 covers 10 to 15. Data
    // blocks are searched before descriptors, so a byte that an overrunning block reaches past the
    // offset is named after that block.
    if (i >= db.offset && i <= db.offset + db.length)
      return "data block " + std::to_string(k + 1) + " (" + DataBlockName(db) + ")";
  }
  for (std::size_t k = 0; k < cea.descriptorOffsets.size(); ++k)
    if (i >= cea.descriptorOffsets[k] && i < cea.descriptorOffsets[k] + 18)
      return "descriptor " + std::to_string(k + 1);
  return "padding";
}

}  // namespace edid
