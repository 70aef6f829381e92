/*
 * Finds the kind of a CTA-861 data block in one constant table and uses that kind's codec to turn
 * payload bytes into a typed value and back. ParseDataBlock and DataBlockPayload are the two
 * directions, and the video, audio and HDMI helpers further down go through them or share their
 * code rules. Those helpers work on a whole block, tag byte first: readers step over the header,
 * and encoders lay it and split long VIC and audio lists over several blocks. The functions keep
 * no state between calls; what they share is the table, whose row order matters.
 */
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
    {kDbExtended, kExtVesaDisplayDevice, -1, "VESA Video Display Device", 1, false, 1, "", true,
     &kDisplayDeviceCodec},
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

// The first matching row wins, so a row with an OUI must stand before the general row of its tag.
// Tag 3 with OUI 0x000C03 stops at the HDMI row, while an OUI no row names falls through to the
// plain vendor row. The extended tag counts for tag 7 alone; for other tags it is replaced by -1,
// the value their rows hold.
const DataBlockKind* FindDataBlockKind(int tag, int extTag, int oui) {
  for (const DataBlockKind& k : kKinds)
    if (k.tag == tag && k.extTag == (tag == kDbExtended ? extTag : -1) && (k.oui < 0 || k.oui == oui))
      return &k;
  return nullptr;
}

// The payload here starts after the extended tag, so the OUI is at index 0 for plain and extended
// vendor blocks alike. OuiOf, which takes a whole block, has to skip the header itself.
int OuiOfPayload(int tag, int extTag, const Bytes& payload) {
  const bool vendor =
      tag == kDbVendor || (tag == kDbExtended && (extTag == kExtVendorVideo || extTag == kExtVendorAudio));
  if (!vendor || payload.size() < 3) return -1;
  // Least significant byte first: 03 0C 00 gives 0x000C03.
  return payload[0] | (payload[1] << 8) | (payload[2] << 16);
}

const DataBlockKind* KindOf(const CtaDataBlock& db) {
  // A vendor kind's value holds its OUI; a raw one has it in its bytes.
  int oui = std::visit(
      [](const auto& v) {
        // Decided at compile time for each alternative of the variant: a type with an oui member
        // returns it, and the rest return -1, which then matches general rows alone.
        if constexpr (requires { v.oui; })
          return v.oui;
        else
          return -1;
      },
      db.value);
  // A raw value has no decoded OUI, so it is read from the bytes. A vendor block that stayed raw
  // is therefore still found under its own kind.
  if (const auto* raw = std::get_if<RawDataBlock>(&db.value))
    oui = OuiOfPayload(db.tag, db.extendedTag, raw->bytes);
  return FindDataBlockKind(db.tag, db.extendedTag, oui);
}

DataBlockValue ParseDataBlock(int tag, int extTag, const Bytes& payload) {
  const DataBlockKind* kind = FindDataBlockKind(tag, extTag, OuiOfPayload(tag, extTag, payload));
  // Both directions are needed, since encoding is what proves that the parse lost nothing. A kind
  // without a codec, or with half of one, goes straight to the raw value.
  if (kind && kind->codec && kind->codec->parse && kind->codec->encode) {
    // A fresh value on each call: if the parse fails midway or the bytes differ, whatever was
    // filled in is dropped and the raw payload is returned instead.
    DataBlockValue value;
    // A kind whose fields would not give these bytes back leaves them raw:
    // the model loses nothing whatever the block holds.
    if (kind->codec->parse(payload, value) && kind->codec->encode(value) == payload) return value;
  }
  return RawDataBlock{payload};
}

Bytes DataBlockPayload(const CtaDataBlock& db) {
  // Raw bytes go back untouched, even when their kind has an encoder. A typed value without an
  // encoder to write it gives an empty payload.
  if (const auto* raw = std::get_if<RawDataBlock>(&db.value)) return raw->bytes;
  const DataBlockKind* kind = KindOf(db);
  return kind && kind->codec && kind->codec->encode ? kind->codec->encode(db.value) : Bytes{};
}

VicEntry VicFromCode(std::uint8_t code) {
  // Code 144 gives VIC 16 marked native. 128 and the codes from 193 up lie outside the range and
  // stand for themselves.
  if (code >= 129 && code <= 192) return {code - 128, true};
  return {code, false};
}

std::uint8_t CodeFromVic(const VicEntry& e) {
  // Bit 7 can mark just VICs 1 to 64. Native VIC 16 becomes 0x90, but 97 with the bit set would be
  // 225 and read back as another VIC, so above 64 the mark is dropped.
  return static_cast<std::uint8_t>(e.native && e.vic <= 64 ? e.vic | 0x80 : e.vic);
}

int VicOfHdmiVic(int hdmiVic) {
  // Indexed by the HDMI VIC itself; the 0 at the front fills the unused place, so HDMI VIC 1 gives
  // 95 and 4 gives 98.
  constexpr int kCta[] = {0, 95, 94, 93, 98};
  return hdmiVic >= 1 && hdmiVic <= 4 ? kCta[hdmiVic] : 0;
}

const VideoMode* FindHdmiVic(int hdmiVic) {
  const Vic* v = FindHdmiVicEntry(hdmiVic);
  // The pointer leads into the entry that was found, so the caller does not own it.
  return v ? &v->mode : nullptr;
}

// The tag is the top three bits: 0x83 is tag 4 with a length of 3. An empty vector gives -1, which
// equals no tag, so the predicates below need no size check.
int TagOf(const DataBlockBytes& db) { return db.empty() ? -1 : db[0] >> 5; }
int ExtTagOf(const DataBlockBytes& db) { return TagOf(db) == kDbExtended && db.size() > 1 ? db[1] : -1; }

int OuiOf(const DataBlockBytes& db) {
  // The OUI follows the tag byte (and the extended tag), least significant
  // byte first.
  const int tag = TagOf(db), ext = ExtTagOf(db);
  // A plain vendor block has one header byte before the OUI, an extended one has two.
  const std::size_t at = tag == kDbVendor ? 1 : 2;
  const bool vendor = tag == kDbVendor || ext == kExtVendorVideo || ext == kExtVendorAudio;
  if (!vendor || db.size() < at + 3) return -1;
  return db[at] | (db[at + 1] << 8) | (db[at + 2] << 16);
}

bool IsHdmiVsdb(const DataBlockBytes& db) {
  // Six bytes are the tag byte, the three of the OUI and the two of the physical address.
  return TagOf(db) == kDbVendor && db.size() >= 6 && OuiOf(db) == kOuiHdmi;
}

// The payload must be at most 31 bytes, as a larger count would spill into the tag bits. For an
// extended block it includes the extended tag. Tag 2 with 5 bytes gives 0x45.
std::uint8_t TagByte(int tag, std::size_t payload) { return static_cast<std::uint8_t>((tag << 5) | payload); }

bool IsVideoBlock(const DataBlockBytes& db) { return TagOf(db) == kDbVideo; }
// ExtTagOf is -1 for blocks that are not extended, so this one comparison checks the tag as well.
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
  // The added 1 counts the extended tag: three codes give a length of 4 and a tag byte of 0xE4.
  DataBlockBytes db{TagByte(kDbExtended, codes.size() + 1),
                    static_cast<std::uint8_t>(kExtVideoFormatPreference)};
  db.insert(db.end(), codes.begin(), codes.end());
  return db;
}

int PreferredVic(std::uint8_t code) {
  // Unlike in a video data block, 129 to 192 are not native marks here, so VicFromCode must not be
  // used on these codes.
  return (code >= 1 && code <= 127) || (code >= 193 && code <= 253) ? code : 0;
}

namespace {

// The largest length that the five low bits of the tag byte can hold.
constexpr std::size_t kMaxPayload = 31;

// A list of codes from `first`, and blocks of it with `head` before each.
std::vector<VicEntry> ReadCodes(const DataBlockBytes& db, std::size_t first) {
  std::vector<VicEntry> vics;
  // A block that ends before `first` gives an empty list.
  for (std::size_t i = first; i < db.size(); ++i) vics.push_back(VicFromCode(db[i]));
  return vics;
}

// Splits a list into blocks of at most `each` items, in order; 40 VICs at 31 a block give blocks
// of 31 and 9. `put` appends one item's bytes, and the caller picks `each` so that head and items
// stay within the length limit.
template <typename T, typename Put>
std::vector<DataBlockBytes> Chunked(const std::vector<T>& items, const DataBlockBytes& head, std::size_t each,
                                    Put put) {
  std::vector<DataBlockBytes> blocks;
  for (std::size_t i = 0; i < items.size(); i += each) {
    DataBlockBytes db = head;
    for (std::size_t k = i; k < std::min(items.size(), i + each); ++k) put(db, items[k]);
    // The length is known once the items are in, so the tag byte is rewritten here with its tag
    // kept. Every byte after the first counts, an extended tag in the head included.
    db[0] = TagByte(db[0] >> 5, db.size() - 1);
    blocks.push_back(std::move(db));
  }
  return blocks;
}

void PutVic(DataBlockBytes& db, const VicEntry& e) { db.push_back(CodeFromVic(e)); }

}  // namespace

std::vector<VicEntry> ReadVideoBlock(const DataBlockBytes& db) {
  // This check also turns away an empty vector, so the step past the tag byte below has a byte to
  // step over.
  if (!IsVideoBlock(db)) return {};
  return std::get<VideoDataBlock>(ParseDataBlock(kDbVideo, -1, Bytes(db.begin() + 1, db.end()))).svds;
}

std::vector<DataBlockBytes> EncodeVideoBlocks(const std::vector<VicEntry>& vics) {
  return Chunked(vics, {TagByte(kDbVideo, 0)}, kMaxPayload, PutVic);
}

// The kind is not checked here: the caller has to pass a 4:2:0 video block, whose codes start
// after the two header bytes.
std::vector<VicEntry> ReadY420VideoBlock(const DataBlockBytes& db) { return ReadCodes(db, 2); }

std::vector<DataBlockBytes> EncodeY420VideoBlocks(const std::vector<VicEntry>& vics) {
  const DataBlockBytes head{TagByte(kDbExtended, 0), static_cast<std::uint8_t>(kExtY420Video)};
  // The extended tag uses one byte of the payload, which leaves room for 30 VICs a block.
  return Chunked(vics, head, kMaxPayload - 1, PutVic);
}

Y420Map ReadY420Map(const DataBlockBytes& db) {
  Y420Map map;
  map.all = db.size() <= 2;
  // Walks the bitmap bit by bit, lowest bit first, so the places come out ascending. A first byte
  // of 0x05 gives places 0 and 2.
  for (std::size_t i = 0; 2 + i / 8 < db.size(); ++i)
    if (db[2 + i / 8] >> (i % 8) & 1) map.places.push_back(i);
  return map;
}

std::optional<DataBlockBytes> EncodeY420Map(const Y420Map& map) {
  DataBlockBytes db{TagByte(kDbExtended, 1), static_cast<std::uint8_t>(kExtY420Map)};
  if (!map.all && map.places.empty()) return std::nullopt;
  if (!map.all) {
    // The last place sets the bitmap's size, so the list must be ascending. Place 10 needs a
    // second bitmap byte, which makes four bytes with the header.
    db.resize(2 + map.places.back() / 8 + 1, 0);
    for (std::size_t place : map.places)
      db[2 + place / 8] = static_cast<std::uint8_t>(db[2 + place / 8] | 1 << (place % 8));
  }
  db[0] = TagByte(kDbExtended, db.size() - 1);
  return db;
}

SpeakerMask ReadSpeakerBlock(const DataBlockBytes& db) {
  SpeakerMask mask = 0;
  // Bytes a short block lacks stay zero in the mask, and bytes after the third are ignored.
  for (std::size_t i = 1; i < db.size() && i <= 3; ++i) mask |= SpeakerMask{db[i]} << (8 * (i - 1));
  return mask;
}

DataBlockBytes EncodeSpeakerBlock(SpeakerMask speakers) {
  // Bits 24 and up of the mask have no byte in the block and are dropped.
  return {TagByte(kDbSpeakers, 3), static_cast<std::uint8_t>(speakers),
          static_cast<std::uint8_t>(speakers >> 8), static_cast<std::uint8_t>(speakers >> 16)};
}

std::vector<SadFields> ReadAudioBlock(const DataBlockBytes& db) {
  if (!IsAudioBlock(db)) return {};
  const DataBlockValue value = ParseDataBlock(kDbAudio, -1, Bytes(db.begin() + 1, db.end()));
  return std::get<AudioDataBlock>(value).sads;
}

std::vector<DataBlockBytes> EncodeAudioBlocks(const std::vector<SadFields>& sads) {
  // Ten descriptors of 3 bytes fill 30 of the 31 payload bytes, so 12 of them give blocks of 10
  // and 2.
  return Chunked(sads, {TagByte(kDbAudio, 0)}, kMaxPayload / 3, [](DataBlockBytes& db, const SadFields& a) {
    // Each descriptor is wrapped as an audio block of its own, so its bytes come from the same
    // codec that reads them.
    const Bytes three = DataBlockPayload({kDbAudio, -1, AudioDataBlock{{a}, {}}});
    db.insert(db.end(), three.begin(), three.end());
  });
}

std::optional<HdmiVsdb> ReadHdmiBlock(const DataBlockBytes& db) {
  if (!IsHdmiVsdb(db)) return std::nullopt;
  const DataBlockValue value = ParseDataBlock(kDbVendor, -1, Bytes(db.begin() + 1, db.end()));
  // A block with the HDMI OUI may still have stayed raw because its fields did not give the same
  // bytes back; it then reads as nothing.
  if (const auto* h = std::get_if<HdmiVsdb>(&value)) return *h;
  return std::nullopt;
}

DataBlockBytes EncodeHdmiBlock(const HdmiVsdb& h) {
  const Bytes payload = DataBlockPayload({kDbVendor, -1, h});
  // Made at its full size: GCC 12 misreads an insert after one byte.
  DataBlockBytes out(1 + payload.size());
  out[0] = TagByte(kDbVendor, payload.size());
  std::copy(payload.begin(), payload.end(), out.begin() + 1);
  return out;
}

// Either part missing counts as a fault, but just when the video flag is set; a block without the
// presence field has none.
bool HdmiVideoFault(const HdmiVsdb& h) { return h.presence && h.presence->video && (!h.video || !h.threeD); }

std::uint16_t HdmiAddress(const HdmiVsdb& h) {
  return static_cast<std::uint16_t>(h.address[0] << 12 | h.address[1] << 8 | h.address[2] << 4 |
                                    h.address[3]);
}

void SetHdmiAddress(HdmiVsdb& h, std::uint16_t address) {
  // The inverse of HdmiAddress: the shift runs 12, 8, 4, 0, so 0x2100 sets 2, 1, 0, 0.
  for (int k = 0; k < 4; ++k) h.address[static_cast<std::size_t>(k)] = address >> (12 - 4 * k) & 0x0F;
}

}  // namespace edid
