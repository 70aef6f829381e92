#include "report/Diff.h"

#include <algorithm>
#include <cstdio>

#include "model/Kinds.h"

namespace edid {

std::string FieldName(const Image& image, std::size_t offset) {
  if (offset >= image.Size()) return "beyond the last block";
  const std::size_t n = offset / kBlockSize;
  const int i = static_cast<int>(offset % kBlockSize);
  const std::uint8_t* b = image.Block(n);
  if (!b) return "a short last block";
  return KindOf(b, n).fieldName(b, i);
}

std::vector<ByteDiff> DiffEdid(const Image& oldInput, const Image& newInput) {
  const Bytes &oldImage = oldInput.bytes(), &newImage = newInput.bytes();
  std::vector<ByteDiff> diffs;
  const std::size_t size = std::max(oldImage.size(), newImage.size());
  for (std::size_t at = 0; at < size; ++at) {
    ByteDiff d;
    d.offset = at;
    d.oldValue = at < oldImage.size() ? oldImage[at] : -1;
    d.newValue = at < newImage.size() ? newImage[at] : -1;
    if (d.oldValue == d.newValue) continue;
    // Lay the byte out by the old image; a block only the new one has is
    // laid out by the new one.
    d.field = FieldName(at < oldImage.size() ? oldInput : newInput, at);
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
    std::snprintf(line, sizeof line, "0x%03zx  block %zu  byte %3zu  %s -> %s  ", d.offset,
                  d.offset / kBlockSize, d.offset % kBlockSize, value(d.oldValue).c_str(),
                  value(d.newValue).c_str());
    out += line + d.field + "\n";
  }
  return out;
}

}  // namespace edid
