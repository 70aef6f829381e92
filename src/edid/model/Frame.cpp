/*
 * Works on raw block bytes: counting blocks, matching the header pattern, summing and correcting
 * checksums, and turning the results into findings or text. The checksum functions all rest on
 * BlockSum, and the messages on Hex2, so verdicts read alike everywhere. Functions that take a
 * bare pointer do no bounds checks: the caller must supply whole 128-byte blocks, or at least
 * eight bytes for the header pattern.
 */
#include "model/Frame.h"

#include <cstdio>
#include <utility>

#include "model/private/ImageBytes.h"

namespace edid {

namespace {

const std::uint8_t kHeaderPattern[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

}  // namespace

std::size_t BlockCount(const Bytes& image) { return image.size() / kBlockSize; }

// With byte 126 at 0 and two blocks stored, one is announced; the result is 1 if the second is all
// 0xFF, and 2 if a single byte of it differs. The result never exceeds `blocks`, even when more
// are announced.
std::size_t CountedBlocks(const std::uint8_t* image, std::size_t blocks) {
  if (blocks == 0) return 0;
  const std::size_t announced = std::size_t{image[126]} + 1;
  if (announced >= blocks) return blocks;
  for (std::size_t i = announced * kBlockSize; i < blocks * kBlockSize; ++i)
    if (image[i] != 0xFF) return blocks;
  return announced;
}

// Does not check `index`; it must be below BlockCount(image).
const std::uint8_t* Block(const Bytes& image, std::size_t index) { return image.data() + index * kBlockSize; }

// Zero bytes is a fault too, although 0 divides evenly by 128.
std::string BlocksFault(std::size_t size, std::size_t maxBlocks) {
  if (size == 0 || size % kBlockSize != 0)
    return std::to_string(size) + " bytes is not a whole number of 128-byte blocks";
  if (size / kBlockSize > maxBlocks)
    return std::to_string(size / kBlockSize) + " blocks, more than the image holds (" +
           std::to_string(maxBlocks) + ")";
  return "";
}

int HeaderPatternMatches(const std::uint8_t* block) {
  int matches = 0;
  for (int i = 0; i < 8; ++i) matches += block[i] == kHeaderPattern[i];
  return matches;
}

bool HasHeaderPattern(const std::uint8_t* block) { return HeaderPatternMatches(block) == 8; }

// The cast keeps the sum modulo 256; 128 bytes of at most 255 cannot overflow the unsigned total.
std::uint8_t BlockSum(const std::uint8_t* block) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < kBlockSize; ++i) sum += block[i];
  return static_cast<std::uint8_t>(sum);
}

bool ChecksumOk(const std::uint8_t* block) { return BlockSum(block) == 0; }

// Taking the whole sum from byte 127 cancels that byte's own share. A stored 0x37 in a block
// summing to 0xCE gives 0x37 - 0xCE, which wraps to 0x69. A block already right sums to 0 and gets
// its own byte back.
std::uint8_t CorrectChecksum(const std::uint8_t* block) {
  return static_cast<std::uint8_t>(block[127] - BlockSum(block));
}

std::string ChecksumVerdict(const std::uint8_t* block) {
  return ChecksumVerdict(block[127], CorrectChecksum(block));
}

std::string ChecksumVerdict(int stored, int correct) {
  return Hex2(stored) + (stored == correct ? " ok" : " wrong, should be " + Hex2(correct));
}

int FixChecksums(std::uint8_t* image, std::size_t blocks) {
  int changed = 0;
  for (std::size_t n = 0; n < blocks; ++n) {
    std::uint8_t* b = image + n * kBlockSize;
    const std::uint8_t right = CorrectChecksum(b);
    // Compared before the write below, so a block that was already right is not counted.
    changed += b[127] != right;
    b[127] = right;
  }
  return changed;
}

std::string WrongChecksum(const std::uint8_t* image, std::size_t blocks) {
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* block = image + n * kBlockSize;
    if (ChecksumOk(block)) continue;
    return "block " + std::to_string(n) + " has checksum " + Hex2(block[127]) + ", should be " +
           Hex2(CorrectChecksum(block));
  }
  return {};
}

CheckFinding Passed(int block, std::string text, std::string code, int offset, int length) {
  return {block, true, std::move(text), Severity::None, std::move(code), offset, length};
}

CheckFinding Fault(int block, Severity severity, std::string text, std::string code, int offset, int length) {
  return {block, false, std::move(text), severity, std::move(code), offset, length};
}

// Failing here is Unparsable, the tier at which tools stop trusting the block, whereas a bad
// checksum is only NotConformant.
void CheckHeaderPattern(const std::uint8_t* base, std::vector<CheckFinding>& findings) {
  // Without the pattern nothing says the rest is an EDID at all.
  if (HasHeaderPattern(base))
    findings.push_back(Passed(0, "header pattern 00 ff ff ff ff ff ff 00", "header", 0, 8));
  else
    findings.push_back(
        Fault(0, Severity::Unparsable, "header pattern is not 00 ff ff ff ff ff ff 00", "header", 0, 8));
}

void CheckChecksum(const std::uint8_t* b, int index, std::vector<CheckFinding>& findings) {
  if (ChecksumOk(b))
    findings.push_back(Passed(index, "checksum " + Hex2(b[127]) + " right", "checksum", 127, 1));
  else
    findings.push_back(
        Fault(index, Severity::NotConformant, "checksum " + ChecksumVerdict(b), "checksum", 127, 1));
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The mask keeps the index within the sixteen digits, so a caller may pass a byte and get its low
// nibble: 0x3f gives 'f'.
char HexDigit(int nibble) { return "0123456789abcdef"[nibble & 0x0F]; }

// Only the low eight bits are printed, so the text is always four characters: 5 gives "0x05".
std::string Hex2(int value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", value & 0xFF);
  return buf;
}

}  // namespace edid
