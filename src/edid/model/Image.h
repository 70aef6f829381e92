// An EDID image as the box, the window and an .edd file hold it: whole
// 128-byte blocks, at most four, in a fixed store. The rules every holder
// shares live here: which blocks count, the 0xFF padding a read leaves
// behind a one-block image, and the conversions to and from the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Frame.h"

namespace edid {

class Image {
 public:
  // The box's memory, and so the window's image and an .edd file.
  static constexpr std::size_t kMaxBlocks = 4;
  static constexpr std::size_t kStoreSize = kMaxBlocks * kBlockSize;

  Image() = default;
  // Whole blocks, at most kMaxBlocks of them; empty with `why` for any other
  // size.
  static std::optional<Image> FromBytes(Bytes bytes, std::string* why = nullptr);
  // The blocks that count of a store holding `stored` blocks: a block of
  // 0xFF behind those the base block announces is padding, not an extension.
  static Image FromStore(const std::uint8_t* store, std::size_t stored);

  const Bytes& bytes() const { return m_bytes; }
  std::size_t Blocks() const { return m_bytes.size() / kBlockSize; }
  bool Empty() const { return m_bytes.empty(); }

  // As the box answers a read of it: a one-block image is followed by a
  // block of 0xFF, the way an erased memory reads.
  Image AsRead() const;
  // Fills a store of kStoreSize bytes: the blocks, then 0xFF behind them.
  void ToStore(std::uint8_t* store) const;

  bool operator==(const Image&) const = default;

 private:
  explicit Image(Bytes bytes) : m_bytes(std::move(bytes)) {}
  Bytes m_bytes;
};

// The store behind its first `blocks` blocks reads as erased memory.
void PadStore(std::uint8_t* store, std::size_t blocks);

}  // namespace edid
