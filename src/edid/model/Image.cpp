#include "model/Image.h"

#include <algorithm>

namespace edid {

std::optional<Image> Image::FromBytes(Bytes bytes, std::string* why) {
  const std::string fault = BlocksFault(bytes.size(), kMaxBlocks);
  if (fault.empty()) return Image(std::move(bytes));
  if (why) *why = fault;
  return std::nullopt;
}

Image Image::FromStore(const std::uint8_t* store, std::size_t stored) {
  const std::size_t blocks = CountedBlocks(store, std::min(stored, kMaxBlocks));
  return Image(Bytes(store, store + blocks * kBlockSize));
}

Image Image::AsRead() const {
  Bytes read = m_bytes;
  if (Blocks() == 1) read.resize(2 * kBlockSize, 0xFF);
  return Image(std::move(read));
}

void Image::ToStore(std::uint8_t* store) const {
  std::copy(m_bytes.begin(), m_bytes.end(), store);
  PadStore(store, Blocks());
}

void PadStore(std::uint8_t* store, std::size_t blocks) {
  std::fill(store + std::min(blocks, Image::kMaxBlocks) * kBlockSize, store + Image::kStoreSize, 0xFF);
}

}  // namespace edid
