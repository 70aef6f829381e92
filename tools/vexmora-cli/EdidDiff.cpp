/*
 * Compares two images byte by byte and names the field in which each differing byte lies. DiffEdid
 * runs to the end of the longer image, and FieldName chooses the naming by block: a fixed offset
 * table for block 0, the decoded layout for CEA blocks, and a plain tag, data or checksum split
 * for the rest. FormatDiffs prints one line per difference.
 */
#include "EdidDiff.h"

#include <algorithm>
#include <cstdio>

namespace edidcli {

namespace {

std::string BaseFieldName(int i) {
  struct Range {
    int first, last;
    const char* name;
  };
  static const Range kRanges[] = {
      {0, 7, "header"},
      {8, 9, "manufacturer ID"},
      {10, 11, "product code"},
      {12, 15, "serial number"},
      {16, 16, "week"},
      {17, 17, "year"},
      {18, 18, "version"},
      {19, 19, "revision"},
      {20, 20, "video input"},
      {21, 21, "horizontal size"},
      {22, 22, "vertical size"},
      {23, 23, "gamma"},
      {24, 24, "features"},
      {25, 34, "colour characteristics"},
      {35, 37, "established timings"},
      {38, 53, "standard timings"},
      {54, 71, "descriptor 1"},
      {72, 89, "descriptor 2"},
      {90, 107, "descriptor 3"},
      {108, 125, "descriptor 4"},
      {126, 126, "extension count"},
      {127, 127, "checksum"},
  };
  // The ranges run from 0 to 127 without a gap, so "?" is left for an index outside a block.
  for (const Range& r : kRanges)
    if (i >= r.first && i <= r.last) return r.name;
  return "?";
}

std::string CeaFieldName(const std::uint8_t* b, int i) {
  static const char* const kHeader[] = {"header (tag)", "header (revision)", "header (descriptor offset)",
                                        "header (support flags)"};
  if (i < 4) return kHeader[i];
  // Tested before the data blocks, so one that overruns to the end of the block cannot claim the
  // checksum byte.
  if (i == 127) return "checksum";
  const CeaInfo cea = DecodeCea(b);
  for (std::size_t k = 0; k < cea.dataBlocks.size(); ++k) {
    const CeaDataBlock& db = cea.dataBlocks[k];
    // The end is inclusive because the length leaves out the tag byte: offset 4 with length 3
    // covers bytes 4 to 7. Data blocks are tried before descriptors, so bytes under an overrunning
    // data block carry its name.
    if (i >= db.offset && i <= db.offset + db.length)
      return "data block " + std::to_string(k + 1) + " (" + DataBlockName(db) + ")";
  }
  for (std::size_t k = 0; k < cea.descriptorOffsets.size(); ++k)
    if (i >= cea.descriptorOffsets[k] && i < cea.descriptorOffsets[k] + 18)
      return "descriptor " + std::to_string(k + 1);
  return "padding";
}

}  // namespace

std::string FieldName(const Bytes& image, std::size_t offset) {
  if (offset >= image.size()) return "beyond the last block";
  const std::size_t n = offset / kBlockSize;
  const int i = static_cast<int>(offset % kBlockSize);
  const std::uint8_t* b = Block(image, n);
  if (n == 0) return BaseFieldName(i);
  if (IsCeaBlock(b)) return CeaFieldName(b, i);
  if (i == 0) return "extension tag";
  if (i == 127) return "checksum";
  return ExtensionName(b) + " data";
}

std::vector<ByteDiff> DiffEdid(const Bytes& oldImage, const Bytes& newImage) {
  std::vector<ByteDiff> diffs;
  const std::size_t size = std::max(oldImage.size(), newImage.size());
  for (std::size_t at = 0; at < size; ++at) {
    ByteDiff d;
    d.offset = at;
    // No byte has the value -1, so everything past the shorter image's end counts as a difference,
    // even a zero. FormatDiffs shows the absent side as "--".
    d.oldValue = at < oldImage.size() ? oldImage[at] : -1;
    d.newValue = at < newImage.size() ? newImage[at] : -1;
    if (d.oldValue == d.newValue) continue;
    // Lay the byte out by the old image; a block only the new one has is
    // laid out by the new one.
    d.field = FieldName(at < oldImage.size() ? oldImage : newImage, at);
    diffs.push_back(d);
  }
  return diffs;
}

std::string FormatDiffs(const std::vector<ByteDiff>& diffs) {
  std::string out;
  char line[96];
  for (const ByteDiff& d : diffs) {
    auto value = [](int v) {
      static const char kDigits[] = "0123456789abcdef";
      if (v < 0) return std::string("--");
      return std::string{kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
    };
    // The strings made by value() live until the whole call is done, so their c_str() pointers
    // hold while the line is formatted.
    std::snprintf(line, sizeof line, "0x%03zx  block %zu  byte %3zu  %s -> %s  ", d.offset,
                  d.offset / kBlockSize, d.offset % kBlockSize, value(d.oldValue).c_str(),
                  value(d.newValue).c_str());
    // The field name is joined on outside the fixed buffer, so its length cannot cut the line
    // short.
    out += line + d.field + "\n";
  }
  return out;
}

}  // namespace edidcli
