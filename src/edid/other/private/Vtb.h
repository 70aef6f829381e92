// A VESA video timing block (VTB-EXT, tag 0x10): lists of detailed timings,
// CVT 3-byte codes and standard timings, each counted in bytes 2 to 4 and
// laid out in that order from byte 5. The mode list reads it, the edits
// write it back through EncodeVtb.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/Base.h"
#include "model/Model.h"
#include "timings/Timings.h"

namespace edid {

constexpr std::uint8_t kVtbTag = 0x10;

using StandardCode = std::array<std::uint8_t, 2>;

struct VtbBlock {
  int version = 0;
  std::vector<Descriptor> dtds;
  std::vector<CvtCode> cvtCodes;
  std::vector<StandardCode> standards;

  // Offsets within the block of each entry.
  int DtdAt(std::size_t k) const { return 5 + 18 * static_cast<int>(k); }
  int CvtAt(std::size_t k) const { return DtdAt(dtds.size()) + 3 * static_cast<int>(k); }
  int StandardAt(std::size_t k) const { return CvtAt(cvtCodes.size()) + 2 * static_cast<int>(k); }
};

// The entries of the block's model, each as its bytes.
VtbBlock VtbOf(const VtbExtBlock& model);
// The entries the counts name, as far as they fit before the checksum.
VtbBlock DecodeVtb(const std::uint8_t* block);
// Writes the lists and their counts, zeroes the bytes after them up to the
// checksum (left to the caller). The lists must fit: an edit only shortens
// what DecodeVtb read.
void EncodeVtb(const VtbBlock& vtb, std::uint8_t* block);

}  // namespace edid
