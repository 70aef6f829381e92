/*
 * Builds the decoded tree by letting each block's kind fill in its sections and fields, then
 * optionally hangs check findings on it, and prints it as indented text. Findings go in after
 * decoding because Place picks the field by the byte ranges the decode has set.
 */
#include "report/Fields.h"

#include <algorithm>

#include "base/Base.h"
#include "model/Blocks.h"

namespace edid {

namespace {

// Both ranges are half-open, and a length of 0 counts as one byte. A finding at 54 with length 0
// overlaps a field at 54 of length 18, but not one at 55. A negative offset overlaps nothing.
bool Overlaps(const CheckFinding& f, int offset, int length) {
  return f.offset >= 0 && f.offset < offset + std::max(length, 1) &&
         offset < f.offset + std::max(f.length, 1);
}

// The narrowest field whose bytes the finding names: a VIC before its data
// block, a descriptor's text before the descriptor.
void Place(const CheckFinding& f, DecodedBlock& block) {
  // Fields without bytes of their own are passed over, and between equally narrow fields the first
  // one wins.
  DecodedField* best = nullptr;
  for (DecodedSection& section : block.sections)
    for (DecodedField& field : section.fields)
      if (field.length > 0 && Overlaps(f, field.offset, field.length) &&
          (!best || field.length < best->length))
        best = &field;
  if (best)
    best->findings.push_back(f);
  else
    block.findings.push_back(f);
}

std::string Verdict(const CheckFinding& f) { return f.severity == Severity::Warning ? "WARN: " : "FAULT: "; }

}  // namespace

std::vector<DecodedBlock> DecodeFields(const EdidModel& model) {
  std::vector<DecodedBlock> blocks;
  for (std::size_t n = 0; n < model.blocks.size(); ++n) {
    DecodedBlock block;
    block.index = n;
    KindOf(model.blocks[n], n).decode({model, n}, block);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

std::vector<DecodedBlock> DecodeFields(const Image& image) { return DecodeFields(Parse(image)); }

std::vector<DecodedBlock> DecodeFields(const Image& image, const std::vector<CheckFinding>& findings) {
  return DecodeFields(Parse(image), findings);
}

std::vector<DecodedBlock> DecodeFields(const EdidModel& model, const std::vector<CheckFinding>& findings) {
  std::vector<DecodedBlock> blocks = DecodeFields(model);
  for (const CheckFinding& f : findings) {
    // Passed checks are dropped, as are findings whose block number is negative or past the last
    // block, since the tree has no place for them.
    if (f.ok || f.block < 0 || static_cast<std::size_t>(f.block) >= blocks.size()) continue;
    Place(f, blocks[static_cast<std::size_t>(f.block)]);
  }
  return blocks;
}

std::string FormatFields(const std::vector<DecodedBlock>& blocks) {
  std::string out;
  for (const DecodedBlock& block : blocks) {
    out += block.title + "\n";
    for (const DecodedSection& section : block.sections) {
      out += "  " + section.title + "\n";
      // Values line up within a section.
      std::size_t width = 0;
      for (const DecodedField& field : section.fields) width = std::max(width, field.name.size());
      for (const DecodedField& field : section.fields) {
        // The width is the longest name's, so the subtraction cannot wrap: beside a name of 12
        // characters, one of 6 gets 8 spaces and the longest gets 2.
        out +=
            "    " + field.name + ":" + std::string(width + 2 - field.name.size(), ' ') + field.value + "\n";
        for (const CheckFinding& f : field.findings) out += "      " + Verdict(f) + f.text + "\n";
      }
    }
    for (const CheckFinding& f : block.findings) out += "  " + Verdict(f) + f.text + "\n";
  }
  return out;
}

}  // namespace edid
