// The kinds of block an image holds, in one table: how a block is known (its
// place or its tag), its name, what `check` makes of the kind, and the
// decoder, checks, field map and JSON writer of its kind. Every tool asks
// this table what a block is, so `show`, `check` and JSON name each of the
// 256 tags alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Frame.h"

namespace edid {

struct DecodedBlock;

enum class BlockKind { Base, Cea861, DisplayId, BlockMap, Other };

struct BlockKindInfo {
  BlockKind kind;
  int tag;           // byte 0 of an extension; -1 for the base block and for unknown tags
  const char* name;  // "CEA-861", "DisplayID", ...
  // The block's sections for the decode tree (EdidFields.h).
  void (*decode)(const std::uint8_t* block, DecodedBlock& out);
  // The block's own checks; null for a kind that has none beyond the frame.
  void (*check)(const std::uint8_t* block, int index, std::vector<CheckFinding>& findings);
  // Name of the field at byte `i` of the block.
  std::string (*fieldName)(const std::uint8_t* block, int i);
  // The members of the block's JSON object after its index, each starting ", ".
  std::string (*json)(const Bytes& image, std::size_t index);
  // How `check` weighs an extension of the kind: None for a kind sources
  // read, else the severity of the finding and `standing`, its reason.
  Severity severity;
  const char* standing;
};

// Block 0 is the base block; an extension is known by its tag.
const BlockKindInfo& KindOf(const std::uint8_t* block, std::size_t index);
const BlockKindInfo& KindOf(const Bytes& image, std::size_t index);

bool IsCeaBlock(const std::uint8_t* block);

// "CEA-861", "DisplayID", "copy of a base block", "unknown tag 0x42", ...
std::string ExtensionName(const std::uint8_t* block);

// What `check` says of extension block `index`: passed for a kind sources
// read, else a finding with the kind's severity and reason.
CheckFinding ExtensionStanding(const std::uint8_t* block, int index);

}  // namespace edid
