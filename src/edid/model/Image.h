// An EDID image: the bytes of its blocks, as every reader takes them. An
// analysis input may hold any number of blocks and end in a short one; the
// box, the window and an .edd file hold whole blocks, at most four, in a
// fixed store, and those rules are this class's store operations: which
// blocks count, the 0xFF padding a read leaves behind a one-block image, and
// the conversions to and from the store.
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
  // The bytes as they came. A short last block stays in them as it was read
  // (Trailing() bytes), so an image is always the input byte for byte and
  // the model takes the short block apart where it parses.
  explicit Image(Bytes bytes) : m_bytes(std::move(bytes)) {}

  const Bytes& bytes() const { return m_bytes; }
  // For the library's editors, which change bytes in place.
  Bytes& MutableBytes() { return m_bytes; }
  std::size_t Size() const { return m_bytes.size(); }
  // Whole blocks; a short last block is not one.
  std::size_t Blocks() const { return m_bytes.size() / kBlockSize; }
  std::size_t Trailing() const { return m_bytes.size() % kBlockSize; }
  bool Empty() const { return m_bytes.empty(); }
  // Whole block `index`; null past the last.
  const std::uint8_t* Block(std::size_t index) const {
    return index < Blocks() ? m_bytes.data() + index * kBlockSize : nullptr;
  }

  // The store form: whole blocks, one to kMaxBlocks of them; false with
  // `why` ("129 bytes is not a whole number of 128-byte blocks", "5 blocks,
  // more than the image holds (4)") for any other.
  bool FitsStore(std::string* why = nullptr) const;
  // The image when it fits the store; empty with `why` otherwise.
  static std::optional<Image> ForStore(Bytes bytes, std::string* why = nullptr);
  // The blocks that count of a store holding `stored` blocks: a block of
  // 0xFF behind those the base block announces is padding, not an extension.
  static Image FromStore(const std::uint8_t* store, std::size_t stored);
  // As the box answers a read of it: a one-block image is followed by a
  // block of 0xFF, the way an erased memory reads.
  Image AsRead() const;
  // Fills a store of kStoreSize bytes: the whole blocks that fit, then 0xFF
  // behind them.
  void ToStore(std::uint8_t* store) const;

  bool operator==(const Image&) const = default;

 private:
  Bytes m_bytes;
};

// The store behind its first `blocks` blocks reads as erased memory.
void PadStore(std::uint8_t* store, std::size_t blocks);

}  // namespace edid
