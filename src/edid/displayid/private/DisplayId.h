// A DisplayID extension block (tag 0x70) as structure: its section header,
// its data blocks, and the timings of its timing blocks, which the mode
// list, the range limits and --max-mode weigh: detailed ones (types I, II
// and VII), short CVT ones (type III), DMT, VIC and HDMI VIC codes (types IV
// and VIII), short RBv2 ones (type V) and formula-based ones (types IX and
// X).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Model.h"
#include "timings/Timings.h"

namespace edid {

struct DisplayIdDataBlock {
  int offset = 0;  // of its tag byte, within the EDID block
  int tag = 0;
  int revision = 0;
  int length = 0;  // payload bytes after the 3-byte header
};

struct DisplayIdTiming {
  int offset = 0;  // of its bytes, within the EDID block
  int length = 20;
  int type = 1;  // 1, 2, 3, 4, 5, 7, 8, 9 or 10
  Timing timing;
  bool known = true;  // false for a code no table lists or a formula not computed; `timing` is then empty
  bool preferred = false;
  std::string code;                // "CVT", "DMT 0x52", "VIC 16", "HDMI VIC 1"; empty for a detailed timing
  std::vector<std::string> notes;  // "RB", "aspect 16:9", ...

  bool Detailed() const { return type == 1 || type == 2 || type == 7; }
};

struct DisplayIdInfo {
  int version = 0;        // 0x12 for 1.2, 0x20 for 2.0
  int sectionLength = 0;  // bytes of data blocks
  int productType = 0;
  bool readable = false;  // the section and its data blocks fit the block
  std::vector<DisplayIdDataBlock> dataBlocks;
  std::vector<DisplayIdTiming> timings;
  DisplayIdBlock model;  // what the readers of its data blocks read
};

constexpr int kDisplayIdTag = 0x70;
constexpr int kDisplayIdTimingSize = 20;

DisplayIdInfo DecodeDisplayId(const DisplayIdBlock& block);
// The same of a block's bytes, parsed first.
DisplayIdInfo DecodeDisplayId(const std::uint8_t* block);
// The timing type (1 to 10) of a timing data block's tag; 0 for any other.
int DisplayIdTimingType(int tag);
// Bytes per timing of a data block; 0 for a block that holds none.
int DisplayIdTimingEntrySize(int tag, int revision);
// Takes out the timings `drop` names, closing the gap, with the
// data block's and the section's lengths and the section checksum. When the
// preferred timing goes the first one left that can carry the mark takes it;
// a type I or VII block left empty takes `fallback` as its preferred timing,
// any other timing block left empty goes.
// The block's own checksum is left to the caller. Returns how many went; -1
// when the section cannot be laid out again.
int RemoveDisplayIdTimings(std::uint8_t* block, const std::function<bool(const Timing&)>& drop,
                           const std::optional<Timing>& fallback = std::nullopt);

struct DecodedBlock;
// The block's sections for the decode tree, and the name of its byte `i`.
void DecodeDisplayIdFields(const DisplayIdBlock& block, DecodedBlock& out);
std::string DisplayIdFieldName(const DisplayIdBlock& block, int i);

}  // namespace edid
