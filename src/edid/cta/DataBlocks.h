// The CTA-861 data blocks in one table keyed by tag, extended tag and OUI:
// each kind's name and length rule, and the codec that makes its typed
// value (cta/BlockValues.h) from the payload and back, writes and reads its
// JSON, prints it and checks it. The model, decoding, checks, the mode list
// and the edits all read a data block through here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cta/BlockValues.h"
#include "model/JsonValue.h"
#include "model/Model.h"
#include "report/Fields.h"
#include "timings/Modes.h"

namespace edid {

// Tags of the data-block collection (bits 7 to 5 of the first byte).
constexpr int kDbAudio = 1, kDbVideo = 2, kDbVendor = 3, kDbSpeakers = 4, kDbTransfer = 5, kDbVideoFormat = 6,
              kDbExtended = 7;
// Extended tags (the byte after the tag byte of a tag-7 block).
constexpr int kExtVideoCapability = 0x00, kExtVendorVideo = 0x01, kExtVesaDisplayDevice = 0x02,
              kExtColorimetry = 0x05, kExtHdrStatic = 0x06, kExtHdrDynamic = 0x07,
              kExtVideoFormatPreference = 0x0D, kExtY420Video = 0x0E, kExtY420Map = 0x0F,
              kExtVendorAudio = 0x11, kExtHdmiAudio = 0x12, kExtRoomConfiguration = 0x13,
              kExtSpeakerLocation = 0x14, kExtInfoFrame = 0x20, kExtTagEeodb = 0x78,
              kExtSinkCapability = 0x79;
constexpr int kOuiHdmi = 0x000C03, kOuiHdmiForum = 0xC45DD8, kOuiAmd = 0x00001A, kOuiHdr10Plus = 0x90848B;

// Where a data block sits in its CTA-861 block, for a printer's and a
// check's offsets and for the kinds that name entries of other blocks (the
// 4:2:0 map, the HDMI 3D fields by place in the VIC list).
struct DataBlockPlace {
  const CtaBlock* block = nullptr;
  int offset = 0;     // of the tag byte
  int payloadAt = 0;  // of the first byte after the tag byte (and the extended tag)
  bool cut = false;   // the block runs past the descriptor offset: the value is of the bytes before it
};

// What a kind does with its typed value. Any member may be null: a kind
// without `parse` is carried raw; one without `print` or `check` gets the
// decoder's general ones.
struct DataBlockCodec {
  // False when the payload is not one the kind's fields can hold.
  bool (*parse)(const Bytes& payload, DataBlockValue& value) = nullptr;
  Bytes (*encode)(const DataBlockValue& value) = nullptr;
  // The stored keys of the value into the data block's JSON object, and
  // back (`at` is the object's key path, ending in a dot).
  void (*write)(const DataBlockValue& value, JsonValue& entry) = nullptr;
  bool (*read)(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
               std::vector<std::string>* stored) = nullptr;
  void (*print)(const DataBlockValue& value, const DataBlockPlace& place, DecodedSection& section) = nullptr;
  void (*check)(const DataBlockValue& value, const DataBlockPlace& place, int blockIndex,
                std::vector<CheckFinding>& findings) = nullptr;
};

// One kind of data block. A kind with an OUI is matched before the kind of
// its tag alone.
struct DataBlockKind {
  int tag = 0;
  int extTag = -1;  // -1: not an extended block
  int oui = -1;     // -1: any
  const char* name = "";
  // Payload bytes after the tag byte (the extended tag counts): at least
  // `minLength`; exactly that when `exact`; a multiple of `step`. Extended
  // blocks may grow in later revisions, so only their minimum binds.
  int minLength = 0;
  bool exact = false;
  int step = 1;
  const char* lengthRule = "";  // why a wrong length is wrong
  bool once = false;            // a collection holds at most one
  const DataBlockCodec* codec = nullptr;
};

std::span<const DataBlockKind> DataBlockKinds();
// Null for a tag or extended tag the table lacks: a reserved kind, which
// `check` warns of.
const DataBlockKind* FindDataBlockKind(int tag, int extTag, int oui);

// The OUI a vendor-specific payload starts with; -1 for other tags or too
// short a payload.
int OuiOfPayload(int tag, int extTag, const Bytes& payload);
// The kind of a data block of the model.
const DataBlockKind* KindOf(const CtaDataBlock& db);

// The typed value of a payload: its kind's, when the kind's fields give the
// same bytes back, else raw.
DataBlockValue ParseDataBlock(int tag, int extTag, const Bytes& payload);
// The payload again, from the typed or the raw value.
Bytes DataBlockPayload(const CtaDataBlock& db);

// A video data block's byte: 129 to 192 are VICs 1 to 64 marked native;
// from 193 on the byte is the code itself.
VicEntry VicFromCode(std::uint8_t code);
std::uint8_t CodeFromVic(const VicEntry& entry);

// The HDMI VICs 1 to 4 are four CTA-861 VICs by other numbers; 0 and null
// for any other.
int VicOfHdmiVic(int hdmiVic);
const VideoMode* FindHdmiVic(int hdmiVic);

// A data block as its bytes: the tag byte, then the payload.
using DataBlockBytes = std::vector<std::uint8_t>;

int TagOf(const DataBlockBytes& db);
int ExtTagOf(const DataBlockBytes& db);  // -1 when not extended
int OuiOf(const DataBlockBytes& db);     // -1 when the block names none
bool IsHdmiVsdb(const DataBlockBytes& db);
std::uint8_t TagByte(int tag, std::size_t payload);

// ---- The kinds edits rewrite: a typed value, its reader and its encoder ----
// Each reader takes a whole block of its kind (tag byte first); each encoder
// lays the tag byte and length itself, so an edit changes the value and
// never a byte. Blocks of other kinds are carried as their bytes.

bool IsVideoBlock(const DataBlockBytes& db);
bool IsY420VideoBlock(const DataBlockBytes& db);
bool IsY420MapBlock(const DataBlockBytes& db);
bool IsAudioBlock(const DataBlockBytes& db);
bool IsSpeakerBlock(const DataBlockBytes& db);

// A video data block's or a YCbCr 4:2:0 video block's VIC list. A list
// longer than one block holds encodes as several; an empty one as none.
std::vector<VicEntry> ReadVideoBlock(const DataBlockBytes& db);
std::vector<DataBlockBytes> EncodeVideoBlocks(const std::vector<VicEntry>& vics);
std::vector<VicEntry> ReadY420VideoBlock(const DataBlockBytes& db);
std::vector<DataBlockBytes> EncodeY420VideoBlocks(const std::vector<VicEntry>& vics);

// The YCbCr 4:2:0 capability map: the places in the VIC list (from 0) whose
// VICs take 4:2:0 too. A map without bitmap bytes claims every VIC.
struct Y420Map {
  bool all = false;
  std::vector<std::size_t> places;  // ascending
  bool operator==(const Y420Map&) const = default;
};
Y420Map ReadY420Map(const DataBlockBytes& db);
// Nothing for a map with no place set, which as a block would claim them all.
std::optional<DataBlockBytes> EncodeY420Map(const Y420Map& map);

// A video format preference block's short video references, as their codes
// in order. Only some name a VIC (PreferredVic); the others name a detailed
// timing by place or another block's timing and are carried as they are.
bool IsPreferenceBlock(const DataBlockBytes& db);
std::vector<std::uint8_t> ReadPreferenceBlock(const DataBlockBytes& db);
// Nothing for no reference left: an empty block would prefer nothing.
std::optional<DataBlockBytes> EncodePreferenceBlock(const std::vector<std::uint8_t>& codes);
// The VIC a reference names (codes 1 to 127 and 193 to 253); 0 for others.
int PreferredVic(std::uint8_t code);

// The three payload bytes of a speaker allocation data block, the first in
// bits 0 to 7.
using SpeakerMask = std::uint32_t;
SpeakerMask ReadSpeakerBlock(const DataBlockBytes& db);
DataBlockBytes EncodeSpeakerBlock(SpeakerMask speakers);

// An audio block's short audio descriptors (whole ones only: a byte or two
// left at the end is not one), and blocks of a list.
std::vector<SadFields> ReadAudioBlock(const DataBlockBytes& db);
std::vector<DataBlockBytes> EncodeAudioBlocks(const std::vector<SadFields>& sads);

// The HDMI vendor-specific block as its typed value; nothing unless the
// block is one.
std::optional<HdmiVsdb> ReadHdmiBlock(const DataBlockBytes& db);
DataBlockBytes EncodeHdmiBlock(const HdmiVsdb& hdmi);
// HDMI_Video_present, but the video or 3D fields do not add up (the block
// carries them as bytes, and no edit rewrites them).
bool HdmiVideoFault(const HdmiVsdb& hdmi);
std::uint16_t HdmiAddress(const HdmiVsdb& hdmi);
void SetHdmiAddress(HdmiVsdb& hdmi, std::uint16_t address);

}  // namespace edid
