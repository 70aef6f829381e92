// Where things sit in the blocks that edits rewrite: the base block's four
// descriptor slots, and a CEA-861 block's data blocks and detailed timings,
// read out to be laid out again after one is taken out or added.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "EdidFrame.h"

namespace edid {

constexpr int kFirstDescriptor = 54, kDescriptorSize = 18, kDescriptors = 4;
// Display descriptor tags (byte 3).
constexpr std::uint8_t kTagSerialText = 0xFF, kTagText = 0xFE, kTagRangeLimits = 0xFD, kTagName = 0xFC,
                       kTagWhitePoint = 0xFB, kTagStandardIds = 0xFA, kTagColorManagement = 0xF9,
                       kTagCvtCodes = 0xF8, kTagEstablished3 = 0xF7, kTagDummy = 0x10;

std::uint8_t* DescriptorAt(Bytes& image, int slot);
const std::uint8_t* DescriptorAt(const Bytes& image, int slot);
// A descriptor that holds no timing (its clock bytes are zero).
bool IsDisplayDescriptor(const std::uint8_t* d);
// A slot that carries nothing: a dummy descriptor or eighteen zeros.
bool IsFreeDescriptor(const std::uint8_t* d);
void WriteDummyDescriptor(std::uint8_t* d);
// Slots 2 to 4 (1 to 3 counted from 0): the first belongs to the preferred
// timing. -1 when none is free.
int FindFreeSlot(const Bytes& image);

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
