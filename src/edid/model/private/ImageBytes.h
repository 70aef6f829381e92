// An image's bytes read block by block, for the readers inside the library
// that still lay the bytes out; everything outside takes an Image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Frame.h"
#include "model/Kinds.h"

namespace edid {

// Whole blocks; a short last block is not one.
std::size_t BlockCount(const Bytes& image);
const std::uint8_t* Block(const Bytes& image, std::size_t index);
const BlockKindInfo& KindOf(const Bytes& image, std::size_t index);

}  // namespace edid
