// The frame every EDID block shares: 128 bytes, a checksum in byte 127 that
// makes the block sum to 0, the base block's header pattern, the tag in byte
// 0 that names an extension's type (model/Kinds.h tells the kinds). Also the findings every block's checks
// report and the hexadecimal digits the whole library writes and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace edid {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBlockSize = 128;

// The blocks that count: those the base block announces (byte 126) when
// every block behind them is 0xFF padding, as a read of a one-block image
// leaves it; all of them otherwise.
std::size_t CountedBlocks(const std::uint8_t* image, std::size_t blocks);
// Why `size` bytes are no image of at most `maxBlocks` whole blocks ("129
// bytes is not a whole number of 128-byte blocks", "5 blocks, more than the
// image holds (4)"); empty when they are one.
std::string BlocksFault(std::size_t size, std::size_t maxBlocks);

bool HasHeaderPattern(const std::uint8_t* block);
// Number of the eight header bytes that match 00 FF FF FF FF FF FF 00.
int HeaderPatternMatches(const std::uint8_t* block);
std::uint8_t BlockSum(const std::uint8_t* block);
bool ChecksumOk(const std::uint8_t* block);
// The value byte 127 must hold for the block to sum to 0.
std::uint8_t CorrectChecksum(const std::uint8_t* block);
// Byte 127 with its verdict, as every decode shows it: "0x90 ok",
// "0x37 wrong, should be 0x69".
std::string ChecksumVerdict(const std::uint8_t* block);
std::string ChecksumVerdict(int stored, int correct);
// Sets byte 127 of every whole block; returns how many changed.
int FixChecksums(std::uint8_t* image, std::size_t blocks);
// The first of the blocks whose checksum is wrong, named with the value it
// should have ("block 1 has checksum 0xff, should be 0x3a"); empty when every
// block sums to 0.
std::string WrongChecksum(const std::uint8_t* image, std::size_t blocks);

// Two tiers of fault: data that cannot be laid out at all, and data that
// decodes but breaks a rule. Tools stop trusting a block at the first tier
// only. A warning names what a source may refuse (a mode outside the
// monitor's own range limits) without failing the image.
enum class Severity { None, NotConformant, Unparsable, Warning };

struct CheckFinding {
  int block = 0;  // -1 for the image as a whole
  bool ok = true;
  std::string text;
  Severity severity = Severity::None;
  std::string code;  // stable name of the check: "checksum", "out-of-range", ...
  int offset = -1;   // first byte concerned, within the block; -1 for none
  int length = 0;
};

CheckFinding Passed(int block, std::string text, std::string code = "", int offset = -1, int length = 0);
CheckFinding Fault(int block, Severity severity, std::string text, std::string code = "", int offset = -1,
                   int length = 0);

// The frame's own checks: the base block's header pattern, and any block's
// checksum.
void CheckHeaderPattern(const std::uint8_t* base, std::vector<CheckFinding>& findings);
void CheckChecksum(const std::uint8_t* block, int index, std::vector<CheckFinding>& findings);

// Hexadecimal digits, in one place for every reader and writer.
// Value of a digit of either case; -1 for anything else.
int HexDigitValue(char c);
// Lower-case digit of a nibble (0 to 15).
char HexDigit(int nibble);
// "0x3f".
std::string Hex2(int value);

}  // namespace edid
