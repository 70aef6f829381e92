// The kinds of block an image holds, in one table: how a block is known (its
// place or its tag), its name, what `check` makes of the kind, and for each
// kind its parser and encoder (bytes to model value and back), its JSON
// writer and reader, its printer (the decode tree), its checks, its field
// names and its `show --json` members. Every tool asks this table what a
// block is, so `show`, `check` and JSON name each of the 256 tags alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Frame.h"
#include "model/JsonValue.h"
#include "model/Model.h"

namespace edid {

struct DecodedBlock;

enum class BlockKind { Base, Cea861, DisplayId, BlockMap, Other };

// One block as a kind's readers see it: its model value within the whole
// model, and for the readers that still lay bytes out, the bytes the
// encoder gives it (model/Blocks.h).
struct BlockView {
  const EdidModel& model;
  std::size_t index;

  const ModelBlock& Value() const { return model.blocks[index]; }
  Bytes Encoded() const;
};

struct BlockKindInfo {
  BlockKind kind;
  int tag;           // byte 0 of an extension; -1 for the base block and for unknown tags
  const char* name;  // "CEA-861", "DisplayID", ...

  // The model: the block's 128 bytes as the kind's value and back (the
  // encoder writes all 128), and its stored keys in the block's object.
  ModelBlock (*parse)(const std::uint8_t* block);
  void (*encode)(const ModelBlock& value, std::uint8_t* block);
  void (*writeJson)(const ModelBlock& value, JsonValue& object);
  // False with `error` naming the key path; `stored`, when given, gathers
  // the stored key paths read.
  bool (*readJson)(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                   std::vector<std::string>* stored);

  // The block's sections for the decode tree (report/Fields.h).
  void (*decode)(const BlockView& block, DecodedBlock& out);
  // The block's own checks; null for a kind that has none beyond the frame.
  void (*check)(const BlockView& block, std::vector<CheckFinding>& findings);
  // Name of the field at byte `i` of the block.
  std::string (*fieldName)(const BlockView& block, int i);
  // The members of the block's `show --json` object after its index, each
  // starting ", ".
  std::string (*json)(const BlockView& block);
  // How `check` weighs an extension of the kind: None for a kind sources
  // read, else the severity of the finding and `standing`, its reason.
  Severity severity;
  const char* standing;
};

// Block 0 is the base block; an extension is known by its tag.
const BlockKindInfo& KindOf(const std::uint8_t* block, std::size_t index);
const BlockKindInfo& KindOfTag(int tag);
// The kind whose model value `value` is.
const BlockKindInfo& KindOf(const ModelBlock& value, std::size_t index);

bool IsCeaBlock(const std::uint8_t* block);

// "CEA-861", "DisplayID", "copy of a base block", "unknown tag 0x42", ...
std::string ExtensionName(const std::uint8_t* block);

// What `check` says of extension block `index`: passed for a kind sources
// read, else a finding with the kind's severity and reason.
CheckFinding ExtensionStanding(const std::uint8_t* block, int index);

}  // namespace edid
