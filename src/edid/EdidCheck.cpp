#include "EdidCheck.h"

#include <algorithm>

namespace edid {

std::vector<CheckFinding> CheckEdid(const Bytes& image) {
  std::vector<CheckFinding> findings;
  const std::size_t blocks = BlockCount(image);
  if (blocks == 0) return {Fault(-1, Severity::Unparsable, "no blocks")};

  CheckHeaderPattern(Block(image, 0), findings);

  const ExtensionClaim claim = ClaimedExtensions(image);
  const int present = static_cast<int>(blocks) - 1;
  std::string text = "extension count " + std::to_string(claim.byte126);
  if (claim.eeodb) text += ", HF-EEODB " + std::to_string(*claim.eeodb);
  text += ", " + std::to_string(present) + " present";
  findings.push_back(claim.Effective() == present ? Passed(0, text)
                                                  : Fault(0, Severity::NotConformant, text));

  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* b = Block(image, n);
    const int block = static_cast<int>(n);
    CheckChecksum(b, block, findings);
    const BlockKindInfo& kind = KindOf(b, n);
    if (kind.check) kind.check(b, block, findings);
  }
  return findings;
}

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

}  // namespace edid
