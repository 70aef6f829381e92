// The CEA-861 extension block: its header, the data-block collection up to
// the descriptor offset and the detailed timing descriptors after it, with
// the block's checks and field names beside the decoder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EdidBlocks.h"
#include "EdidFrame.h"

namespace edid {

constexpr int kCeaTag = 0x02;
constexpr int kExtTagEeodb = 0x78;

struct CeaDataBlock {
  int offset = 0;         // of the tag byte, within the block
  int tag = 0;            // bits 7..5
  int extTag = -1;        // for tag 7 with a payload
  int length = 0;         // payload length, bits 4..0
  bool overruns = false;  // reaches past the descriptor offset
  int oui = -1;           // of a vendor-specific block
};

struct CeaInfo {
  int revision = 0;
  int dtdOffset = 0;
  std::vector<CeaDataBlock> dataBlocks;
  // The 18-byte descriptors from the offset on, until one with a zero pixel
  // clock or the end of the room before the checksum.
  std::vector<int> descriptorOffsets;
};

CeaInfo DecodeCea(const std::uint8_t* block);
// "Video", "Ext:Colorimetry", "Vendor-Specific OUI 00-0C-03", ...
std::string DataBlockName(const CeaDataBlock& dataBlock);
std::string DataBlockTypeName(const CeaDataBlock& dataBlock);

// The extension count the image claims: byte 126, or the count of an HDMI
// Forum override block (HF-EEODB) at the start of the first CEA block.
struct ExtensionClaim {
  int byte126 = 0;
  std::optional<int> eeodb;
  int Effective() const { return eeodb ? *eeodb : byte126; }
};
ExtensionClaim ClaimedExtensions(const Bytes& image);

// The descriptor offset and the data-block collection of block `index`.
void CheckCea(const std::uint8_t* block, int index, std::vector<CheckFinding>& findings);

// Name of the CEA block's field at byte `i`.
std::string CeaFieldName(const std::uint8_t* block, int i);

}  // namespace edid
