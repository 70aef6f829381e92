#include "cta/DataBlocks.h"

#include <algorithm>

#include "cta/private/Codecs.h"
#include "cta/private/ExtendedCodecs.h"

namespace edid {

namespace {

// Every kind a standard names, reserved ones included: the kinds a block
// may be of without a warning.
constexpr DataBlockKind kKinds[] = {
    {kDbAudio, -1, -1, "Audio", 3, false, 3, "short audio descriptors take 3 bytes each", false,
     &kAudioCodec},
    {kDbVideo, -1, -1, "Video", 1, false, 1, "a video data block holds at least one VIC", false,
     &kVideoCodec},
    {kDbVendor, -1, kOuiHdmi, "Vendor-Specific", 5, false, 1,
     "the HDMI block holds at least its OUI and physical address", false, &kHdmiCodec},
    {kDbVendor, -1, kOuiHdmiForum, "Vendor-Specific", 7, false, 1,
     "the HDMI Forum block holds at least 7 bytes", false, &kHdmiForumCodec},
    {kDbVendor, -1, kOuiAmd, "Vendor-Specific", 3, false, 1,
     "a vendor-specific block starts with a 3-byte OUI", false, &kAmdCodec},
    {kDbVendor, -1, -1, "Vendor-Specific", 3, false, 1, "a vendor-specific block starts with a 3-byte OUI",
     false, &kVendorCodec},
    {kDbSpeakers, -1, -1, "Speaker Allocation", 3, true, 1, "speaker allocation takes exactly 3 bytes", true,
     &kSpeakerCodec},
    {kDbTransfer, -1, -1, "VESA Display Transfer Characteristic", 0, false, 1, "", true},
    {kDbVideoFormat, -1, -1, "Video Format", 0, false, 1, ""},
    {kDbExtended, -1, -1, "Extended (no tag)", 1, false, 1,
     "an extended block holds at least its extended tag"},
    {kDbExtended, kExtVideoCapability, -1, "Video Capability", 2, false, 1,
     "video capability takes at least 1 byte after its extended tag", true, &kVideoCapabilityCodec},
    {kDbExtended, kExtVendorVideo, kOuiHdr10Plus, "Vendor-Specific Video", 1, false, 1, "", false,
     &kHdr10PlusCodec},
    {kDbExtended, kExtVendorVideo, kOuiDolbyVision, "Vendor-Specific Video", 1, false, 1, "", false,
     &kHdr10PlusCodec},
    {kDbExtended, kExtVendorVideo, -1, "Vendor-Specific Video", 1, false, 1, "", false, &kVendorCodec},
    {kDbExtended, kExtVesaDisplayDevice, -1, "VESA Video Display Device", 1, false, 1, "", true},
    {kDbExtended, 0x03, -1, "VESA Video Timing Block Extension", 1, false, 1, ""},
    {kDbExtended, 0x04, -1, "Reserved for HDMI Video", 1, false, 1, ""},
    {kDbExtended, kExtColorimetry, -1, "Colorimetry", 3, false, 1,
     "colorimetry takes at least 2 bytes after its extended tag", true, &kColorimetryCodec},
    {kDbExtended, kExtHdrStatic, -1, "HDR Static Metadata", 3, false, 1,
     "HDR static metadata takes at least 2 bytes after its extended tag", true, &kHdrStaticCodec},
    {kDbExtended, kExtHdrDynamic, -1, "HDR Dynamic Metadata", 1, false, 1, "", false, &kHdrDynamicCodec},
    {kDbExtended, 0x08, -1, "Native Video Resolution", 1, false, 1, ""},
    {kDbExtended, kExtVideoFormatPreference, -1, "Video Format Preference", 1, false, 1, "", true,
     &kVideoFormatPreferenceCodec},
    {kDbExtended, kExtY420Video, -1, "YCbCr 4:2:0 Video", 2, false, 1,
     "a YCbCr 4:2:0 video block holds at least one VIC", false, &kY420VideoCodec},
    {kDbExtended, kExtY420Map, -1, "YCbCr 4:2:0 Capability Map", 1, false, 1, "", true, &kY420MapCodec},
    {kDbExtended, 0x10, -1, "Reserved for CTA-861 Miscellaneous Audio Fields", 1, false, 1, ""},
    {kDbExtended, kExtVendorAudio, -1, "Vendor-Specific Audio", 1, false, 1, "", false, &kVendorCodec},
    {kDbExtended, kExtHdmiAudio, -1, "HDMI Audio", 1, false, 1, "", true, &kHdmiAudioCodec},
    {kDbExtended, kExtRoomConfiguration, -1, "Room Configuration", 1, false, 1, "", true,
     &kRoomConfigurationCodec},
    {kDbExtended, kExtSpeakerLocation, -1, "Speaker Location", 1, false, 1, "", false,
     &kSpeakerLocationCodec},
    {kDbExtended, kExtInfoFrame, -1, "InfoFrame", 1, false, 1, "", false, &kInfoFrameCodec},
    {kDbExtended, 0x22, -1, "DisplayID Type VII Video Timing", 1, false, 1, ""},
    {kDbExtended, 0x23, -1, "DisplayID Type VIII Video Timing", 1, false, 1, ""},
    {kDbExtended, 0x2A, -1, "DisplayID Type X Video Timing", 1, false, 1, ""},
    {kDbExtended, kExtTagEeodb, -1, "HF-EEODB", 2, false, 1, "HF-EEODB holds the extension count", true,
     &kEeodbCodec},
    {kDbExtended, kExtSinkCapability, -1, "HF-SCDB", 1, false, 1, "", true, &kSinkCapabilityCodec},
};

}  // namespace

std::span<const DataBlockKind> DataBlockKinds() { return kKinds; }

const DataBlockKind* FindDataBlockKind(int tag, int extTag, int oui) {
  for (const DataBlockKind& k : kKinds)
    if (k.tag == tag && k.extTag == (tag == kDbExtended ? extTag : -1) && (k.oui < 0 || k.oui == oui))
      return &k;
  return nullptr;
}

int OuiOfPayload(int tag, int extTag, const Bytes& payload) {
  const bool vendor =
      tag == kDbVendor || (tag == kDbExtended && (extTag == kExtVendorVideo || extTag == kExtVendorAudio));
  if (!vendor || payload.size() < 3) return -1;
  return payload[0] | (payload[1] << 8) | (payload[2] << 16);
}

const DataBlockKind* KindOf(const CtaDataBlock& db) {
  // A vendor kind's value holds its OUI; a raw one has it in its bytes.
  int oui = std::visit(
      [](const auto& v) {
        if constexpr (requires { v.oui; })
          return v.oui;
        else
          return -1;
      },
      db.value);
  if (const auto* raw = std::get_if<RawDataBlock>(&db.value))
    oui = OuiOfPayload(db.tag, db.extendedTag, raw->bytes);
  return FindDataBlockKind(db.tag, db.extendedTag, oui);
}

DataBlockValue ParseDataBlock(int tag, int extTag, const Bytes& payload) {
  const DataBlockKind* kind = FindDataBlockKind(tag, extTag, OuiOfPayload(tag, extTag, payload));
  if (kind && kind->codec && kind->codec->parse && kind->codec->encode) {
    DataBlockValue value;
    // A kind whose fields would not give these bytes back leaves them raw:
    // the model loses nothing whatever the block holds.
    if (kind->codec->parse(payload, value) && kind->codec->encode(value) == payload) return value;
  }
  return RawDataBlock{payload};
}

Bytes DataBlockPayload(const CtaDataBlock& db) {
  if (const auto* raw = std::get_if<RawDataBlock>(&db.value)) return raw->bytes;
  const DataBlockKind* kind = KindOf(db);
  return kind && kind->codec && kind->codec->encode ? kind->codec->encode(db.value) : Bytes{};
}

VicEntry VicFromCode(std::uint8_t code) {
  if (code >= 129 && code <= 192) return {code - 128, true};
  return {code, false};
}

std::uint8_t CodeFromVic(const VicEntry& e) {
  return static_cast<std::uint8_t>(e.native && e.vic <= 64 ? e.vic | 0x80 : e.vic);
}

int VicOfHdmiVic(int hdmiVic) {
  constexpr int kCta[] = {0, 95, 94, 93, 98};
  return hdmiVic >= 1 && hdmiVic <= 4 ? kCta[hdmiVic] : 0;
}

const VideoMode* FindHdmiVic(int hdmiVic) {
  const Vic* v = FindHdmiVicEntry(hdmiVic);
  return v ? &v->mode : nullptr;
}

int TagOf(const DataBlockBytes& db) { return db.empty() ? -1 : db[0] >> 5; }
int ExtTagOf(const DataBlockBytes& db) { return TagOf(db) == kDbExtended && db.size() > 1 ? db[1] : -1; }

int OuiOf(const DataBlockBytes& db) {
  // The OUI follows the tag byte (and the extended tag), least significant
  // byte first.
  const int tag = TagOf(db), ext = ExtTagOf(db);
  const std::size_t at = tag == kDbVendor ? 1 : 2;
  const bool vendor = tag == kDbVendor || ext == kExtVendorVideo || ext == kExtVendorAudio;
  if (!vendor || db.size() < at + 3) return -1;
  return db[at] | (db[at + 1] << 8) | (db[at + 2] << 16);
}

bool IsHdmiVsdb(const DataBlockBytes& db) {
  return TagOf(db) == kDbVendor && db.size() >= 6 && OuiOf(db) == kOuiHdmi;
}

std::uint8_t TagByte(int tag, std::size_t payload) { return static_cast<std::uint8_t>((tag << 5) | payload); }

bool IsVideoBlock(const DataBlockBytes& db) { return TagOf(db) == kDbVideo; }
bool IsY420VideoBlock(const DataBlockBytes& db) { return ExtTagOf(db) == kExtY420Video; }
bool IsY420MapBlock(const DataBlockBytes& db) { return ExtTagOf(db) == kExtY420Map; }
bool IsAudioBlock(const DataBlockBytes& db) { return TagOf(db) == kDbAudio; }
bool IsSpeakerBlock(const DataBlockBytes& db) { return TagOf(db) == kDbSpeakers; }
bool IsPreferenceBlock(const DataBlockBytes& db) { return ExtTagOf(db) == kExtVideoFormatPreference; }

std::vector<std::uint8_t> ReadPreferenceBlock(const DataBlockBytes& db) {
  return db.size() > 2 ? std::vector<std::uint8_t>(db.begin() + 2, db.end()) : std::vector<std::uint8_t>{};
}

std::optional<DataBlockBytes> EncodePreferenceBlock(const std::vector<std::uint8_t>& codes) {
  if (codes.empty()) return std::nullopt;
  DataBlockBytes db{TagByte(kDbExtended, codes.size() + 1),
                    static_cast<std::uint8_t>(kExtVideoFormatPreference)};
  db.insert(db.end(), codes.begin(), codes.end());
  return db;
}

int PreferredVic(std::uint8_t code) {
  return (code >= 1 && code <= 127) || (code >= 193 && code <= 253) ? code : 0;
}

namespace {

constexpr std::size_t kMaxPayload = 31;

// A list of codes from `first`, and blocks of it with `head` before each.
std::vector<VicEntry> ReadCodes(const DataBlockBytes& db, std::size_t first) {
  std::vector<VicEntry> vics;
  for (std::size_t i = first; i < db.size(); ++i) vics.push_back(VicFromCode(db[i]));
  return vics;
}

template <typename T, typename Put>
std::vector<DataBlockBytes> Chunked(const std::vector<T>& items, const DataBlockBytes& head, std::size_t each,
                                    Put put) {
  std::vector<DataBlockBytes> blocks;
  for (std::size_t i = 0; i < items.size(); i += each) {
    DataBlockBytes db = head;
    for (std::size_t k = i; k < std::min(items.size(), i + each); ++k) put(db, items[k]);
    db[0] = TagByte(db[0] >> 5, db.size() - 1);
    blocks.push_back(std::move(db));
  }
  return blocks;
}

void PutVic(DataBlockBytes& db, const VicEntry& e) { db.push_back(CodeFromVic(e)); }

// HDMI_Video_present and the fields after it; false when they do not add up.
// Where the 3D flags and the two lengths sit; false when the block ends
// before them.
bool VideoFieldsAt(const DataBlockBytes& db, std::size_t& flagsAt) {
  std::size_t p = 8;  // the latency and HDMI_Video_present flags
  const bool latency = db[p] & 0x80, interlacedLatency = db[p] & 0x40;
  p += 1 + (latency ? 2 : 0) + (latency && interlacedLatency ? 2 : 0);
  if (p + 2 > db.size()) return false;
  flagsAt = p;
  return true;
}

bool ReadHdmiVideo(const DataBlockBytes& db, HdmiVideo& v) {
  std::size_t p = 0;
  if (!VideoFieldsAt(db, p)) return false;
  v.flagsAt = p;
  v.lengthsAt = p + 1;
  v.multi = (db[p] >> 5) & 3;
  const std::size_t vicLength = db[p + 1] >> 5, length3d = db[p + 1] & 0x1F;
  p += 2;
  if (p + vicLength + length3d > db.size()) return false;
  v.hdmiVics.assign(db.begin() + static_cast<long>(p), db.begin() + static_cast<long>(p + vicLength));
  p += vicLength;
  const std::size_t end3d = p + length3d;
  if (v.multi == 1 || v.multi == 2) {
    if (p + 2 > end3d) return false;
    v.structureAll = static_cast<std::uint16_t>(db[p] << 8 | db[p + 1]);
    p += 2;
  }
  if (v.multi == 2) {
    if (p + 2 > end3d) return false;
    v.mask = static_cast<std::uint16_t>(db[p] << 8 | db[p + 1]);
    p += 2;
  }
  while (p < end3d) {
    const std::size_t size = (db[p] & 0x0F) >= 8 ? 2 : 1;
    if (p + size > end3d) return false;
    v.orders.emplace_back(db.begin() + static_cast<long>(p), db.begin() + static_cast<long>(p + size));
    p += size;
  }
  v.end = end3d;
  return true;
}

}  // namespace

std::vector<VicEntry> ReadVideoBlock(const DataBlockBytes& db) { return ReadCodes(db, 1); }

std::vector<DataBlockBytes> EncodeVideoBlocks(const std::vector<VicEntry>& vics) {
  return Chunked(vics, {TagByte(kDbVideo, 0)}, kMaxPayload, PutVic);
}

std::vector<VicEntry> ReadY420VideoBlock(const DataBlockBytes& db) { return ReadCodes(db, 2); }

std::vector<DataBlockBytes> EncodeY420VideoBlocks(const std::vector<VicEntry>& vics) {
  const DataBlockBytes head{TagByte(kDbExtended, 0), static_cast<std::uint8_t>(kExtY420Video)};
  return Chunked(vics, head, kMaxPayload - 1, PutVic);
}

Y420Map ReadY420Map(const DataBlockBytes& db) {
  Y420Map map;
  map.all = db.size() <= 2;
  for (std::size_t i = 0; 2 + i / 8 < db.size(); ++i)
    if (db[2 + i / 8] >> (i % 8) & 1) map.places.push_back(i);
  return map;
}

std::optional<DataBlockBytes> EncodeY420Map(const Y420Map& map) {
  DataBlockBytes db{TagByte(kDbExtended, 1), static_cast<std::uint8_t>(kExtY420Map)};
  if (!map.all && map.places.empty()) return std::nullopt;
  if (!map.all) {
    db.resize(2 + map.places.back() / 8 + 1, 0);
    for (std::size_t place : map.places)
      db[2 + place / 8] = static_cast<std::uint8_t>(db[2 + place / 8] | 1 << (place % 8));
  }
  db[0] = TagByte(kDbExtended, db.size() - 1);
  return db;
}

SpeakerMask ReadSpeakerBlock(const DataBlockBytes& db) {
  SpeakerMask mask = 0;
  for (std::size_t i = 1; i < db.size() && i <= 3; ++i) mask |= SpeakerMask{db[i]} << (8 * (i - 1));
  return mask;
}

DataBlockBytes EncodeSpeakerBlock(SpeakerMask speakers) {
  return {TagByte(kDbSpeakers, 3), static_cast<std::uint8_t>(speakers),
          static_cast<std::uint8_t>(speakers >> 8), static_cast<std::uint8_t>(speakers >> 16)};
}

ShortAudioDescriptor ReadShortAudio(const std::uint8_t* d) {
  return {(d[0] >> 3) & 0x0F, (d[0] & 7) + 1, static_cast<std::uint8_t>(d[1] & 0x7F), d[2]};
}

std::vector<ShortAudioDescriptor> ReadAudioBlock(const DataBlockBytes& db) {
  std::vector<ShortAudioDescriptor> sads;
  for (std::size_t at = 1; at + 3 <= db.size(); at += 3) sads.push_back(ReadShortAudio(db.data() + at));
  return sads;
}

std::vector<DataBlockBytes> EncodeAudioBlocks(const std::vector<ShortAudioDescriptor>& sads) {
  return Chunked(sads, {TagByte(kDbAudio, 0)}, kMaxPayload / 3, [](DataBlockBytes& db, const auto& a) {
    db.push_back(static_cast<std::uint8_t>((a.format & 0x0F) << 3 | ((a.channels - 1) & 7)));
    db.push_back(static_cast<std::uint8_t>(a.rates & 0x7F));
    db.push_back(a.detail);
  });
}

std::optional<HdmiBlock> ReadHdmiBlock(const DataBlockBytes& db) {
  if (!IsHdmiVsdb(db)) return std::nullopt;
  HdmiBlock h;
  h.bytes = db;
  h.address = static_cast<std::uint16_t>(db[4] << 8 | db[5]);
  if (db.size() > 8 && (db[8] & 0x20)) {
    HdmiVideo v;
    if (ReadHdmiVideo(db, v))
      h.video = std::move(v);
    else
      h.videoFault = true;
  }
  return h;
}

std::vector<std::uint8_t> ReadHdmiVics(const DataBlockBytes& db, std::size_t& first) {
  std::size_t p = 0;
  if (!IsHdmiVsdb(db) || db.size() <= 8 || !(db[8] & 0x20) || !VideoFieldsAt(db, p)) return {};
  const std::size_t vicLength = db[p + 1] >> 5;
  first = p + 2;
  if (first + vicLength > db.size()) return {};
  return {db.begin() + static_cast<long>(first), db.begin() + static_cast<long>(first + vicLength)};
}

DataBlockBytes EncodeHdmiBlock(const HdmiBlock& h) {
  DataBlockBytes out = h.bytes;
  out[4] = static_cast<std::uint8_t>(h.address >> 8);
  out[5] = static_cast<std::uint8_t>(h.address);
  if (!h.video) return out;
  // The video fields in place of those read, what follows them kept.
  const HdmiVideo& v = *h.video;
  std::vector<std::uint8_t> fields(v.hdmiVics);
  if (v.multi == 1 || v.multi == 2) {
    fields.push_back(static_cast<std::uint8_t>(v.structureAll >> 8));
    fields.push_back(static_cast<std::uint8_t>(v.structureAll));
  }
  if (v.multi == 2) {
    fields.push_back(static_cast<std::uint8_t>(v.mask >> 8));
    fields.push_back(static_cast<std::uint8_t>(v.mask));
  }
  for (const auto& o : v.orders) fields.insert(fields.end(), o.begin(), o.end());
  const std::size_t length3d = fields.size() - v.hdmiVics.size();
  out.resize(v.lengthsAt);
  out[v.flagsAt] = static_cast<std::uint8_t>((out[v.flagsAt] & 0x9F) | (v.multi << 5));
  out.push_back(static_cast<std::uint8_t>(v.hdmiVics.size() << 5 | length3d));
  out.insert(out.end(), fields.begin(), fields.end());
  out.insert(out.end(), h.bytes.begin() + static_cast<long>(v.end), h.bytes.end());
  out[0] = TagByte(kDbVendor, out.size() - 1);
  return out;
}

}  // namespace edid
