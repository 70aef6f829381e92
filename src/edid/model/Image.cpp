/*
 * Moves images between their free-length form and the fixed four-block store. FromStore drops
 * padding by CountedBlocks, while ToStore and PadStore put it back as 0xFF.
 */
#include "model/Image.h"

#include <algorithm>

namespace edid {

// `why` is written only on a fault and keeps its old text otherwise.
bool Image::FitsStore(std::string* why) const {
  const std::string fault = BlocksFault(m_bytes.size(), kMaxBlocks);
  if (!fault.empty() && why) *why = fault;
  return fault.empty();
}

std::optional<Image> Image::ForStore(Bytes bytes, std::string* why) {
  Image image(std::move(bytes));
  if (!image.FitsStore(why)) return std::nullopt;
  return image;
}

Image Image::FromStore(const std::uint8_t* store, std::size_t stored) {
  const std::size_t blocks = CountedBlocks(store, std::min(stored, kMaxBlocks));
  return Image(Bytes(store, store + blocks * kBlockSize));
}

// 128 bytes become 256; an empty image, a longer one or one with a short tail comes back as it is.
Image Image::AsRead() const {
  Bytes read = m_bytes;
  if (Blocks() == 1 && Trailing() == 0) read.resize(2 * kBlockSize, 0xFF);
  return Image(std::move(read));
}

// A short last block is left out: 300 bytes fill bytes 0 to 255 and the rest becomes 0xFF.
void Image::ToStore(std::uint8_t* store) const {
  // An image longer than the store gives only what fits, never more.
  const std::size_t blocks = std::min(Blocks(), kMaxBlocks);
  std::copy(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(blocks * kBlockSize), store);
  PadStore(store, blocks);
}

// The limit keeps the start of the fill from passing the end of the store.
void PadStore(std::uint8_t* store, std::size_t blocks) {
  std::fill(store + std::min(blocks, Image::kMaxBlocks) * kBlockSize, store + Image::kStoreSize, 0xFF);
}

}  // namespace edid
