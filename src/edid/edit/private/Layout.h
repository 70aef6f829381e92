// How the edits write what they change: the base block's parts, one encoder
// for each kind (where each sits comes from DecodeBase), and a CEA-861
// block's data blocks and detailed timings, read out to be laid out again
// after one is taken out or added.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Base.h"
#include "model/Frame.h"

namespace edid {

constexpr int kFirstDescriptor = 54, kDescriptorSize = 18;
// Display descriptor tags (byte 3).
constexpr std::uint8_t kTagSerialText = 0xFF, kTagRangeLimits = 0xFD, kTagName = 0xFC, kTagDummy = 0x10;

// An established timing no longer offered (I, II or III: the mode's byte is
// the block's).
void ClearEstablished(std::uint8_t* block, const EstablishedMode& mode);
// A standard timing pair marked unused (01 01).
void ClearStandardTiming(std::uint8_t* pair);
// A 0xF8 descriptor's codes, zeros after them; a dummy when none is left.
void WriteCvtCodes(std::uint8_t* descriptor, const std::vector<CvtCode>& codes);
void WriteDummyDescriptor(std::uint8_t* descriptor);
// Text ends with a line feed when shorter than the field and is padded with
// spaces.
void WriteTextDescriptor(std::uint8_t* descriptor, std::uint8_t tag, const std::string& text);
// The limits' rates and clock. A new descriptor (`fresh`) gets bare limits in
// EDID 1.4 (`edid14`) and default GTF before it, where no other kind exists.
void WriteRangeLimits(std::uint8_t* descriptor, const RangeLimits& limits, bool fresh, bool edid14);

struct CeaLayout {
  std::vector<std::vector<std::uint8_t>> dataBlocks;  // tag byte and payload
  std::vector<std::array<std::uint8_t, kDescriptorSize>> timings;
};

// False when the block cannot be laid out again: a descriptor offset of 1
// to 3 or past the checksum, or a data block that runs past the offset.
bool ReadCeaLayout(const std::uint8_t* block, CeaLayout& layout);
// Bytes the layout takes from the start of the block; at most 127 fit.
std::size_t CeaLayoutSize(const CeaLayout& layout);
// Padding after the timings becomes zeros; the checksum is fixed later.
void WriteCeaLayout(std::uint8_t* block, const CeaLayout& layout);

// Offsets of the CEA-861 blocks of this revision or later (from 3 they have
// data blocks), in image order.
std::vector<std::size_t> CeaBlocks(const Bytes& image, int minRevision = 3);

}  // namespace edid
