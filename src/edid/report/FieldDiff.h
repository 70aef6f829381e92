// Two images compared field by field, by the names the decode gives them:
// a value that changed (old → new), a list item or field one image has and
// the other lacks ("VIC 97 removed").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/Frame.h"
#include "model/Image.h"

namespace edid {

struct FieldChange {
  enum Kind { Changed, Added, Removed };
  Kind kind = Changed;
  std::size_t block = 0;
  std::string section;  // "Identity", "Video data block"; empty for the block itself
  std::string field;    // "Serial number", "VIC 97"; the block's title for the block itself
  std::string oldValue, newValue;
};

std::vector<FieldChange> DiffFields(const Image& oldImage, const Image& newImage);
// One line a change: "block 0 Identity: Serial number: 11304 → 11305",
// "block 1 Video data block: VIC 97 removed (3840x2160 @ 60.000 Hz, ...)".
std::string FormatFieldChanges(const std::vector<FieldChange>& changes);
// {"a": ..., "b": ..., "equal": ..., "fields": [{"block", "section", "field",
// "change" ("changed", "added" or "removed"), "old", "new"}]} on one line;
// a value an image lacks is null.
std::string FieldChangesJson(const std::string& a, const std::string& b,
                             const std::vector<FieldChange>& changes);

}  // namespace edid
