// Finding a block in the model, and its bytes as the encoder writes them.
// A reader of a kind the model still carries as bytes takes them here, so
// that reading the typed values instead is a change in this one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Model.h"

namespace edid {

// Block 0; null for an image without one whole block.
const BaseBlock* BaseOf(const EdidModel& model);

// Block `n` encoded alone: 128 bytes; empty past the last block.
Bytes BlockBytes(const EdidModel& model, std::size_t n);

// A block's byte 127 and the value that makes the block sum to 0.
struct BlockChecksum {
  int stored = 0;
  int correct = 0;
  bool Ok() const { return stored == correct; }
  // "0x90 ok", "0x37 wrong, should be 0x69".
  std::string Verdict() const { return ChecksumVerdict(stored, correct); }
};
BlockChecksum ChecksumOf(const ModelBlock& block);
BlockChecksum ChecksumOf(const BaseBlock& block);
// The first block whose checksum is wrong, named with the value it should
// have ("block 1 has checksum 0xff, should be 0x3a"); empty when every block
// sums to 0.
std::string WrongChecksum(const EdidModel& model);

// The basic-audio flag of the first CTA-861 block whose revision gives byte
// 3 its fields; empty without one.
std::optional<bool> BasicAudio(const EdidModel& model);

}  // namespace edid
