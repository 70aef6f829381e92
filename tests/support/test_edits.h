// The edits on a fixture built byte by byte: made through the image the
// library takes, and the image's bytes put back, edited or, when the edit
// is refused, as they were.
#pragma once

#include <string>
#include <vector>

#include "edit/Edit.h"
#include "model/Image.h"

inline bool ApplyEditsTo(edid::Bytes& bytes, const edid::EdidEdits& edits, std::string& error) {
  edid::Image image(bytes);
  const bool made = edid::ApplyEdits(image, edits, error);
  bytes = image.bytes();
  return made;
}

inline bool SetFieldsOf(edid::Bytes& bytes, const std::vector<std::string>& sets, std::string& error) {
  edid::Image image(bytes);
  const bool made = edid::SetFields(image, sets, error);
  bytes = image.bytes();
  return made;
}
