// Decoding of EDID images held as plain byte vectors of whole 128-byte
// blocks: the base block's identity fields and the CEA-861 layout. Every read
// stays inside its block, so damaged data decodes to odd values, never to a
// read out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace edidcli {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBlockSize = 128;
constexpr int kCeaTag = 0x02;
constexpr int kExtTagEeodb = 0x78;

std::size_t BlockCount(const Bytes& image);
const std::uint8_t* Block(const Bytes& image, std::size_t index);

bool HasHeaderPattern(const std::uint8_t* block);
// Number of the eight header bytes that match 00 FF FF FF FF FF FF 00.
int HeaderPatternMatches(const std::uint8_t* block);
std::uint8_t BlockSum(const std::uint8_t* block);
bool ChecksumOk(const std::uint8_t* block);
// The value byte 127 must hold for the block to sum to 0.
std::uint8_t CorrectChecksum(const std::uint8_t* block);

struct DetailedTiming {
  int hActive = 0;
  int vActive = 0;  // lines per frame (both fields when interlaced)
  bool interlaced = false;
  double pixelClockMHz = 0;
  double refreshHz = 0;
};

struct BaseInfo {
  std::string manufacturer;  // three letters
  unsigned productCode = 0;
  std::uint32_t serialNumber = 0;
  int week = 0;  // 0 when not given, 0xFF marks a model year
  int year = 0;  // 1990 + byte 17
  int version = 0;
  int revision = 0;
  bool digital = false;
  std::optional<DetailedTiming> preferred;  // descriptor 1 when it is a timing
  std::string monitorName;                  // descriptor tag 0xFC
  std::string serialText;                   // descriptor tag 0xFF
  int extensionCount = 0;                   // byte 126
};

BaseInfo DecodeBase(const std::uint8_t* block);
std::optional<DetailedTiming> DecodeTiming(const std::uint8_t* descriptor);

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

bool IsCeaBlock(const std::uint8_t* block);
CeaInfo DecodeCea(const std::uint8_t* block);
// "Video", "Ext:Colorimetry", "Vendor-Specific OUI 00-0C-03", ...
std::string DataBlockName(const CeaDataBlock& dataBlock);
std::string DataBlockTypeName(const CeaDataBlock& dataBlock);
std::string ExtensionName(const std::uint8_t* block);

// The extension count the image claims: byte 126, or the count of an HDMI
// Forum override block (HF-EEODB) at the start of the first CEA block.
struct ExtensionClaim {
  int byte126 = 0;
  std::optional<int> eeodb;
  int Effective() const { return eeodb ? *eeodb : byte126; }
};
ExtensionClaim ClaimedExtensions(const Bytes& image);

// The human summary of `show`.
std::string Summarize(const Bytes& image);

}  // namespace edidcli
