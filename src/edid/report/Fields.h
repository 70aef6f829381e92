// The whole decode of an image as a tree a reader can walk: block, then
// section, then field, each field with its value as text, the bytes it comes
// from and the findings of `check` that concern those bytes. The summary
// window shows this tree and `show` prints it; the block kinds fill it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/Frame.h"
#include "model/Kinds.h"
#include "model/Model.h"

namespace edid {

struct DecodedField {
  std::string name;                    // "Manufacturer", "DTD 2", "VIC 16"
  std::string value;                   // "GSM", "1920x1080 @ 60.000 Hz, 148.500 MHz, ..."
  int offset = 0;                      // first byte, within the block
  int length = 0;                      // bytes; 0 for a value the block implies without bytes of its own
  std::vector<CheckFinding> findings;  // the faults whose bytes overlap these
};

struct DecodedSection {
  std::string title;  // "Identity", "Standard timings", "Video data block", ...
  int offset = 0;     // of the section's bytes within the block, as for a field
  int length = 0;
  std::vector<DecodedField> fields;
};

struct DecodedBlock {
  std::size_t index = 0;
  BlockKind kind = BlockKind::Other;
  std::string title;  // "Block 1: CEA-861 revision 3"
  std::vector<DecodedSection> sections;
  std::vector<CheckFinding> findings;  // faults of the block that no one field holds
};

// Every block of the image, decoded by its kind.
std::vector<DecodedBlock> DecodeFields(const EdidModel& model);
std::vector<DecodedBlock> DecodeFields(const Image& image);
// The same, with each fault among `findings` placed beside the field whose
// bytes it names (or on its block when no field holds them).
std::vector<DecodedBlock> DecodeFields(const EdidModel& model, const std::vector<CheckFinding>& findings);
std::vector<DecodedBlock> DecodeFields(const Image& image, const std::vector<CheckFinding>& findings);

// The tree as `show` prints it: a heading per block, an indented heading per
// section, one "name: value" line per field.
std::string FormatFields(const std::vector<DecodedBlock>& blocks);

}  // namespace edid
