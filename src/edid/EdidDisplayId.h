// A DisplayID extension block (tag 0x70) as structure: its section header,
// its data blocks, and the detailed timings of the type I (DisplayID 1.x,
// tag 0x03) and type VII (DisplayID 2.x, tag 0x22) timing blocks, which the
// mode list, the range limits and --max-mode weigh. The rest of the decode
// is shown raw.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Timings.h"

namespace edid {

struct DisplayIdDataBlock {
  int offset = 0;  // of its tag byte, within the EDID block
  int tag = 0;
  int revision = 0;
  int length = 0;  // payload bytes after the 3-byte header
};

struct DisplayIdTiming {
  int offset = 0;  // of its 20 bytes, within the EDID block
  int type = 1;    // 1 or 7
  Timing timing;
  bool preferred = false;
};

struct DisplayIdInfo {
  int version = 0;        // 0x12 for 1.2, 0x20 for 2.0
  int sectionLength = 0;  // bytes of data blocks
  int productType = 0;
  bool readable = false;  // the section and its data blocks fit the block
  std::vector<DisplayIdDataBlock> dataBlocks;
  std::vector<DisplayIdTiming> timings;
};

constexpr int kDisplayIdTag = 0x70;
constexpr int kDisplayIdTimingSize = 20;

DisplayIdInfo DecodeDisplayId(const std::uint8_t* block);
// Takes out the detailed timings `drop` names, closing the gap, with the
// data block's and the section's lengths and the section checksum. When the
// preferred timing goes the first one left is marked preferred; a timing
// block left empty takes `fallback` as its preferred timing, or else goes.
// The block's own checksum is left to the caller. Returns how many went; -1
// when the section cannot be laid out again.
int RemoveDisplayIdTimings(std::uint8_t* block, const std::function<bool(const Timing&)>& drop,
                           const std::optional<Timing>& fallback = std::nullopt);

struct DecodedBlock;
// The block's sections for the decode tree, and the name of its byte `i`.
void DecodeDisplayIdFields(const std::uint8_t* block, DecodedBlock& out);
std::string DisplayIdFieldName(const std::uint8_t* block, int i);

}  // namespace edid
