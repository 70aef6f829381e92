/*
 * Compares two images byte by byte and names the field behind each difference. DiffEdid parses
 * both images once and has FieldOf ask the kind of the enclosing block for the name; FormatDiffs
 * turns the resulting list into text.
 */
#include "report/Diff.h"

#include <algorithm>
#include <cstdio>

#include "model/Kinds.h"

namespace edid {

namespace {

std::string FieldOf(const EdidModel& model, const Image& image, std::size_t offset) {
  if (offset >= image.Size()) return "beyond the last block";
  const std::size_t n = offset / kBlockSize;
  // The model is bounded separately from the bytes, so an offset inside the image still needs a
  // parsed block before it is indexed.
  if (n >= model.blocks.size()) return "beyond the last block";
  return KindOf(model.blocks[n], n).fieldName({model, n}, static_cast<int>(offset % kBlockSize));
}

}  // namespace

std::string FieldName(const Image& image, std::size_t offset) { return FieldOf(Parse(image), image, offset); }

std::vector<ByteDiff> DiffEdid(const Image& oldInput, const Image& newInput) {
  const Bytes &oldImage = oldInput.bytes(), &newImage = newInput.bytes();
  std::vector<ByteDiff> diffs;
  const std::size_t size = std::max(oldImage.size(), newImage.size());
  const EdidModel oldModel = Parse(oldInput), newModel = Parse(newInput);
  for (std::size_t at = 0; at < size; ++at) {
    ByteDiff d;
    d.offset = at;
    // -1 lies outside the byte range, so a missing byte differs from a real one even when that is
    // 0x00 or 0xFF.
    d.oldValue = at < oldImage.size() ? oldImage[at] : -1;
    d.newValue = at < newImage.size() ? newImage[at] : -1;
    if (d.oldValue == d.newValue) continue;
    // Lay the byte out by the old image; a block only the new one has is
    // laid out by the new one.
    d.field = at < oldImage.size() ? FieldOf(oldModel, oldInput, at) : FieldOf(newModel, newInput, at);
    diffs.push_back(d);
  }
  return diffs;
}

std::string FormatDiffs(const std::vector<ByteDiff>& diffs) {
  std::string out;
  char line[96];
  for (const ByteDiff& d : diffs) {
    auto value = [](int v) {
      if (v < 0) return std::string("--");
      return std::string{HexDigit(v >> 4), HexDigit(v)};
    };
    // Offset 200 prints as 0x0c8, block 1, byte 72. The field name is appended outside the fixed
    // buffer because its length has no bound here.
    std::snprintf(line, sizeof line, "0x%03zx  block %zu  byte %3zu  %s -> %s  ", d.offset,
                  d.offset / kBlockSize, d.offset % kBlockSize, value(d.oldValue).c_str(),
                  value(d.newValue).c_str());
    out += line + d.field + "\n";
  }
  return out;
}

}  // namespace edid
