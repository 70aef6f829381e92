// The model of the extensions beside CTA-861 and DisplayID that have fields:
// VTB-EXT and the block map. Included by model/Model.h, whose structures
// these build on.
#pragma once

#include "model/Model.h"

namespace edid {

// A CVT 3-byte code: its lines, aspect and refresh rates.
struct CvtCodeValue {
  int lines = 0;  // stored as lines / 2 - 1
  int aspect = 0, reserved1 = 0;
  int preferredRate = 0, rates = 0, reserved2 = 0;
};

// A VESA video timing block: counts of detailed timings, CVT codes and
// standard timings in bytes 2 to 4, then the entries in that order. The
// counts are kept as stored: the entries are those of them that fit before
// the checksum, and the bytes after them are carried.
struct VtbExtBlock {
  int version = 0;
  int dtdCount = 0, cvtCount = 0, standardCount = 0;
  std::vector<DescriptorValue> dtds;
  std::vector<CvtCodeValue> cvtCodes;
  std::vector<BaseBlock::StandardCode> standards;
  Bytes padding;  // after the entries, to byte 126
  int checksum = 0;
};

// A block map: the tag of each of the 126 blocks after it.
struct BlockMapBlock {
  std::array<int, 126> tags{};
  int checksum = 0;
};

}  // namespace edid
