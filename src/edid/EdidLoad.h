// Putting a file or a run of bytes into the image, the way the program's
// Load File and the tool's device commands both do it.
#pragma once

#include <string>

#include "EdidData.h"
#include "EdidFrame.h"

namespace edid {

// Whole blocks (at most four) into the image: valid, block count from the
// size, a fresh .edd header, no length overrides; the bytes past them 0xFF.
void SetImageBytes(CEdidData& image, const Bytes& bytes);

// Imports content as Load File imports a raw EDID binary or hexadecimal
// text: 1 to 4 whole blocks starting with the header pattern. False, with
// the image untouched, for anything else.
bool ImportImageContent(const std::string& content, CEdidData& image);

enum class LoadKind {
  Edd,       // an .edd file, through the image's own reader
  Imported,  // a raw EDID binary or hexadecimal text of one
  Lenient,   // anything else, through the .edd reader all the same
};

// Loads `path` into the image by its content. A raw binary or hexadecimal
// text is imported when it is 1 to 4 whole blocks starting with the header
// pattern; anything else goes to the .edd reader, as a file always did.
// Errors while reading raise CFileException as LoadFile does.
LoadKind LoadImageFile(const std::string& path, CEdidData& image);

}  // namespace edid
