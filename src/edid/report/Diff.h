// Byte-by-byte comparison of two images, each difference named by the field
// of the block it falls in: the field map of every block type.
#pragma once

#include <string>
#include <vector>

#include "model/Frame.h"
#include "model/Image.h"

namespace edid {

struct ByteDiff {
  std::size_t offset = 0;
  int oldValue = -1;  // -1: the image has no byte there
  int newValue = -1;
  std::string field;
};

// Name of the field at `offset`, laid out by the image's own block there.
std::string FieldName(const Image& image, std::size_t offset);
std::vector<ByteDiff> DiffEdid(const Image& oldImage, const Image& newImage);
std::string FormatDiffs(const std::vector<ByteDiff>& diffs);

}  // namespace edid
