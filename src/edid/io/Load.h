// Putting a file or a run of bytes into the image, the way the program's
// Load File and the tool's device commands both do it.
#pragma once

#include <string>

#include "io/ImageFile.h"
#include "model/Frame.h"

namespace edid {

// An image taken in whole, as an import or a production unit is: a fresh
// .edd header and no length overrides.
void SetImageBytes(CEdidData& data, const Image& image);

// Imports content as Load File imports a raw EDID binary or hexadecimal
// text: 1 to 4 whole blocks starting with the header pattern. False, with
// the image untouched, for anything else.
bool ImportImageContent(const std::string& content, CEdidData& image);

enum class LoadKind {
  Edd,       // an .edd file, through the image's own reader
  Imported,  // a raw EDID binary or hexadecimal text of one
  Lenient,   // anything else, through the .edd reader all the same
  Refused,   // not loaded: the image is as it was
};

// Loads `path` into the image by its content, read up to kMaxInputBytes. A
// raw binary or hexadecimal text that starts with the header pattern is
// imported when it is 1 to 4 whole blocks and refused otherwise; an .edd file
// and anything else go to the .edd reader, as a file always did, and are
// refused when it cannot read them whole (an empty file, more blocks than the
// image holds, data cut short, text that is no EDID). Only a plain file is read: a
// pipe or a device could block or never end. On a refusal `error` says why,
// naming the file, and is empty when the file cannot be opened at all.
LoadKind LoadImageFile(const std::string& path, CEdidData& image, std::string& error);

}  // namespace edid
