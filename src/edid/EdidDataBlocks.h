// The CTA-861 data blocks in one table keyed by tag, extended tag and OUI:
// each kind's name and length rule side by side, and the readers of the
// fields that name modes (the VIC codes of a video or 4:2:0 block, the HDMI
// block's HDMI VICs and the 3D fields that name VICs by place). Decoding,
// checks, the mode list and the edits all read a data block through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "EdidModes.h"

namespace edid {

// Tags of the data-block collection (bits 7 to 5 of the first byte).
constexpr int kDbAudio = 1, kDbVideo = 2, kDbVendor = 3, kDbSpeakers = 4, kDbTransfer = 5, kDbExtended = 7;
// Extended tags (the byte after the tag byte of a tag-7 block).
constexpr int kExtVideoCapability = 0x00, kExtVendorVideo = 0x01, kExtColorimetry = 0x05,
              kExtHdrStatic = 0x06, kExtY420Video = 0x0E, kExtY420Map = 0x0F, kExtVendorAudio = 0x11,
              kExtHdmiAudio = 0x12, kExtRoomConfiguration = 0x13, kExtSpeakerLocation = 0x14,
              kExtTagEeodb = 0x78;
constexpr int kOuiHdmi = 0x000C03, kOuiHdmiForum = 0xC45DD8;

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
};

std::span<const DataBlockKind> DataBlockKinds();
// Null for a tag or extended tag the table lacks.
const DataBlockKind* FindDataBlockKind(int tag, int extTag, int oui);

// One entry of a video data block. Only VICs 1 to 64 can be native.
struct VicEntry {
  int vic = 0;
  bool native = false;
  bool operator==(const VicEntry&) const = default;
};

// A video data block's byte: 129 to 192 are VICs 1 to 64 marked native;
// from 193 on the byte is the code itself.
VicEntry VicFromCode(std::uint8_t code);
std::uint8_t CodeFromVic(const VicEntry& entry);

// The HDMI VICs 1 to 4 are four CTA-861 modes by other numbers; null for
// any other.
const VideoMode* FindHdmiVic(int hdmiVic);

// A data block as its bytes: the tag byte, then the payload.
using DataBlockBytes = std::vector<std::uint8_t>;

int TagOf(const DataBlockBytes& db);
int ExtTagOf(const DataBlockBytes& db);  // -1 when not extended
int OuiOf(const DataBlockBytes& db);     // -1 when the block names none
bool IsHdmiVsdb(const DataBlockBytes& db);
std::uint8_t TagByte(int tag, std::size_t payload);

// The HDMI vendor-specific block's extended video fields: the HDMI VICs and
// the 3D fields that name VICs by place.
struct HdmiVideo {
  std::size_t flagsAt = 0;  // 3D_present, 3D_Multi_present, image size
  std::size_t lengthsAt = 0;
  std::vector<std::uint8_t> hdmiVics;
  int multi = 0;                                  // 3D_Multi_present
  std::uint16_t structureAll = 0;                 // 3D_Structure_ALL_15..0
  std::uint16_t mask = 0;                         // 3D_MASK_15..0
  std::vector<std::vector<std::uint8_t>> orders;  // 2D_VIC_order entries
  std::size_t end = 0;                            // first byte after the 3D fields
};

// False when the block has no extended video fields or they do not add up.
bool ReadHdmiVideo(const DataBlockBytes& db, HdmiVideo& video);
// Writes the fields back, the block's length with them.
void WriteHdmiVideo(DataBlockBytes& db, const HdmiVideo& video);

}  // namespace edid
