// The typed value of each kind of CTA-861 data block, and the raw form any
// block takes when no kind's fields can hold its bytes as they are. The
// table in cta/DataBlocks.h makes, encodes, prints and checks them.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "model/Frame.h"

namespace edid {

// A block of no known kind, or one whose bytes its kind's fields cannot
// lay out again exactly (a wrong length, a field that runs past the end).
struct RawDataBlock {
  Bytes bytes;  // after the tag byte (and the extended tag)
};

// One entry of a video data block. Only VICs 1 to 64 can be native.
struct VicEntry {
  int vic = 0;
  bool native = false;
  bool operator==(const VicEntry&) const = default;
};

struct VideoDataBlock {
  std::vector<VicEntry> svds;
};

// A short audio descriptor's bits as stored: `channels` is the count less
// one, `detail` the third byte (bit depths, bit rate or the format's own).
struct SadFields {
  int reserved0 = 0, format = 0, channels = 0, reserved1 = 0, rates = 0, detail = 0;
};

struct AudioDataBlock {
  std::vector<SadFields> sads;
  Bytes tail;  // one or two bytes past the last whole descriptor
};

struct SpeakerDataBlock {
  int allocation = 0;  // the three bytes, the first in bits 0 to 7
  Bytes extra;         // past the third
};

// A vendor-specific block of an OUI no kind types: the OUI and the rest.
struct VendorDataBlock {
  int oui = 0;  // as the bytes give it, least significant first
  Bytes data;
};

using DataBlockValue =
    std::variant<RawDataBlock, VideoDataBlock, AudioDataBlock, SpeakerDataBlock, VendorDataBlock>;

}  // namespace edid
