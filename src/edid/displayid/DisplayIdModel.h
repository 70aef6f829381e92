// The model of a DisplayID extension block (tag 0x70): the section header,
// each data block by its tag, and what the section's layout leaves over.
// Included by model/Model.h, whose structures these build on.
#pragma once

#include "model/Model.h"

namespace edid {

struct DisplayIdDataBlockValue {
  int tag = 0;
  int revision = 0;
  Bytes payload;  // after the 3-byte header, as many as its length byte says
};

struct DisplayIdBlock {
  int version = 0;        // 0x12 for 1.2, 0x20 for 2.0
  int sectionLength = 0;  // as stored, right or not
  int productType = 0;
  int extensionCount = 0;
  // The data blocks up to the section's end (or the checksum, whichever
  // comes first), as far as each one's length fits.
  std::vector<DisplayIdDataBlockValue> dataBlocks;
  // From where the data blocks stop (zeros after the last one, a block that
  // runs past the end) to the section's end.
  Bytes sectionTail;
  int sectionChecksum = -1;  // -1 when the section reaches the block's checksum
  Bytes padding;             // after the section checksum, to byte 126
  int checksum = 0;
};

}  // namespace edid
