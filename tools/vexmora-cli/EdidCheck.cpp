/*
 * Turns each structural test of an image into a finding, pass or fail, in a fixed order. The
 * header pattern and the extension count come first, then block by block the checksum and, for CEA
 * extensions, whether the data blocks end by the descriptor offset. AllOk and FormatFindings work
 * from the finished list alone, so they need no access to the image.
 */
#include "EdidCheck.h"

#include <algorithm>
#include <cstdio>

namespace edidcli {

namespace {

std::string Hex2(int value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", value & 0xFF);
  return buf;
}

}  // namespace

std::vector<CheckFinding> CheckEdid(const Bytes& image) {
  std::vector<CheckFinding> findings;
  const std::size_t blocks = BlockCount(image);
  // Less than one whole block leaves nothing to point Block at. Block -1 makes FormatFindings
  // start the line with "image".
  if (blocks == 0) return {{-1, false, "no blocks"}};

  const std::uint8_t* base = Block(image, 0);
  findings.push_back({0, HasHeaderPattern(base),
                      HasHeaderPattern(base) ? "header pattern 00 ff ff ff ff ff ff 00"
                                             : "header pattern is not 00 ff ff ff ff ff ff 00"});

  const ExtensionClaim claim = ClaimedExtensions(image);
  const int present = static_cast<int>(blocks) - 1;
  std::string text = "extension count " + std::to_string(claim.byte126);
  if (claim.eeodb) text += ", HF-EEODB " + std::to_string(*claim.eeodb);
  text += ", " + std::to_string(present) + " present";
  findings.push_back({0, claim.Effective() == present, text});

  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* b = Block(image, n);
    const int block = static_cast<int>(n);
    if (ChecksumOk(b))
      findings.push_back({block, true, "checksum " + Hex2(b[127]) + " right"});
    else
      findings.push_back(
          {block, false, "checksum " + Hex2(b[127]) + " wrong, should be " + Hex2(CorrectChecksum(b))});
    // The base block has no data-block collection and other extensions have their own layouts, so
    // neither goes through DecodeCea.
    if (n == 0 || !IsCeaBlock(b)) continue;

    const CeaInfo cea = DecodeCea(b);
    // An offset of 0 is allowed, while 1 to 3 would fall inside the four header bytes and 128 or
    // more outside the block. The overrun test below measures against this offset, so a bad one
    // skips it.
    if (cea.dtdOffset != 0 && (cea.dtdOffset < 4 || cea.dtdOffset > 127)) {
      findings.push_back(
          {block, false, "descriptor offset " + std::to_string(cea.dtdOffset) + " out of range"});
      continue;
    }
    // At most one data block can overrun, and it is the last listed, because DecodeCea stops once
    // a block passes the offset.
    const auto over = std::find_if(cea.dataBlocks.begin(), cea.dataBlocks.end(),
                                   [](const CeaDataBlock& db) { return db.overruns; });
    if (over == cea.dataBlocks.end()) {
      findings.push_back({block, true,
                          std::to_string(cea.dataBlocks.size()) +
                              " data blocks end at the descriptor offset " + std::to_string(cea.dtdOffset)});
    } else {
      findings.push_back({block, false,
                          DataBlockName(*over) + " data block at " + std::to_string(over->offset) +
                              " (length " + std::to_string(over->length) +
                              ") runs past the descriptor offset " + std::to_string(cea.dtdOffset)});
    }
  }
  return findings;
}

// An empty list counts as all right; CheckEdid returns at least one finding, even for an empty
// image.
bool AllOk(const std::vector<CheckFinding>& findings) {
  return std::all_of(findings.begin(), findings.end(), [](const CheckFinding& f) { return f.ok; });
}

std::string FormatFindings(const std::vector<CheckFinding>& findings) {
  std::string out;
  for (const CheckFinding& f : findings) {
    out += f.ok ? "ok    " : "FAULT ";
    out += f.block < 0 ? std::string("image") : "block " + std::to_string(f.block);
    out += ": " + f.text + "\n";
  }
  return out;
}

}  // namespace edidcli
