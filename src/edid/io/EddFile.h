// The .edd header: 16 raw bytes before the hexadecimal text. Byte 0 is the
// block count; bits 0 and 1 of byte 1 say that the lengths in byte 2 (video
// in its low nibble, audio in its high one) stand for the first video and
// audio data blocks in place of their tags' own. The rest is carried as it
// is.
#pragma once

#include <cstdint>

namespace edid {

constexpr int kEddHeaderSize = 16;

struct EddLengths {
  bool videoOverride = false;
  bool audioOverride = false;
  int videoLen = 0;
  int audioLen = 0;
};

EddLengths ReadEddLengths(const std::uint8_t* header);
// Sets the flag bits of the overrides given (a bit already set stays) and
// writes byte 2.
void WriteEddLengths(const EddLengths& lengths, std::uint8_t* header);

}  // namespace edid
