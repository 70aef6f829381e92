/*
 * Runs the checks over a whole image and renders their findings as text. CheckEdid first settles
 * that there is a block to parse, then weighs the header, the extension count and each block in
 * turn. Checks that relate several blocks to each other come last and run only behind a valid
 * header pattern. All of them append to one list, which AllOk and FormatFindings then read.
 */
#include "report/Check.h"

#include <algorithm>

#include "base/Base.h"
#include "cta/private/Capabilities.h"
#include "model/Blocks.h"
#include "model/private/ImageBytes.h"
#include "model/private/Text.h"
#include "report/private/Conformance.h"
#include "timings/ModeList.h"

namespace edid {

namespace {

// What a source weighs before it sends a mode: every mode the image names
// must lie within the range-limits descriptor's rates and clock.
void CheckRanges(const EdidModel& model, std::vector<CheckFinding>& findings) {
  // Without a range-limits descriptor there is nothing to compare, so no finding is added, not
  // even a passed one.
  const BaseInfo base = DecodeBase(model);
  if (!base.rangeLimits) return;
  const RangeLimits& r = *base.rangeLimits;
  const std::vector<ListedMode> modes = ListModes(model);
  int outside = 0;
  for (const ListedMode& m : modes) {
    const VideoMode& v = m.mode;
    if (!v.pixelClockKHz) continue;
    const double vHz = v.RefreshHz(), hKHz = v.HorizontalKHz(), mhz = v.pixelClockKHz / 1000.0;
    // Only the first limit a mode breaks is reported: vertical, then horizontal, then clock. With
    // a minimum of 60 Hz, 59.94 Hz passes because it is above 59.5, while the clock gets no such
    // half-unit margin.
    std::string why;
    // Rates compare as the whole numbers the descriptor holds them in; a
    // clock byte of 0 gives no clock limit.
    if (vHz < r.minVHz - 0.5 || vHz > r.maxVHz + 0.5)
      why = Format("vertical rate %.3f Hz outside %d-%d Hz", vHz, r.minVHz, r.maxVHz);
    else if (hKHz < r.minHKHz - 0.5 || hKHz > r.maxHKHz + 0.5)
      why = Format("horizontal rate %.3f kHz outside %d-%d kHz", hKHz, r.minHKHz, r.maxHKHz);
    else if (r.maxPixelClockMHz > 0 && mhz > r.maxPixelClockMHz)
      why = Format("pixel clock %.3f MHz above %g MHz", mhz, r.maxPixelClockMHz);
    if (why.empty()) continue;
    ++outside;
    findings.push_back(Fault(m.block, Severity::Warning,
                             m.where + " is out of range of the range limits: " + why, "out-of-range",
                             m.offset, m.length));
  }
  if (!outside)
    findings.push_back(
        Passed(0, Format("%zu modes within the range limits", modes.size()), "out-of-range", r.offset, 18));
}

// The native count of a CEA block counts detailed timings of the image; it
// cannot claim more than the base block and the block hold.
void CheckNativeCount(const EdidModel& model, std::vector<CheckFinding>& findings) {
  // Each CEA block is weighed against the base block's timings plus its own, not those of other
  // CEA blocks. With 2 in the base and 1 in the block, a claim of 3 passes and 4 is a fault.
  const std::size_t inBase = DecodeBase(model).detailedTimings.size();
  for (std::size_t n = 1; n < model.blocks.size(); ++n) {
    const auto* cta = std::get_if<CtaBlock>(&model.blocks[n].value);
    if (!cta) continue;
    const CeaInfo cea = DecodeCea(*cta);
    // This tests whether a count exists, not its value: a count of 0 is still checked and passes.
    if (!cea.nativeDtds) continue;
    const std::size_t present = inBase + cea.detailedTimings.size();
    const std::string text =
        Format("%d native DTDs claimed, %zu detailed timings present", *cea.nativeDtds, present);
    const int block = static_cast<int>(n);
    findings.push_back(static_cast<std::size_t>(*cea.nativeDtds) <= present
                           ? Passed(block, text, "native-count", 3, 1)
                           : Fault(block, Severity::NotConformant, text, "native-count", 3, 1));
  }
}

}  // namespace

std::vector<CheckFinding> CheckEdid(const Image& input) {
  const Bytes& image = input.bytes();
  std::vector<CheckFinding> findings;
  const std::size_t blocks = BlockCount(image);
  // Return before parsing: the code below dereferences the base block and subtracts one from the
  // block count.
  if (blocks == 0) return {Fault(-1, Severity::Unparsable, "no blocks")};
  const EdidModel model = Parse(input);
  const std::uint8_t* header = BaseOf(model)->header.data();

  CheckHeaderPattern(header, findings);

  const ExtensionClaim claim = ClaimedExtensions(input);
  const int present = static_cast<int>(blocks) - 1;
  std::string text = "extension count " + std::to_string(claim.byte126);
  if (claim.eeodb) text += ", HF-EEODB " + std::to_string(*claim.eeodb);
  text += ", " + std::to_string(present) + " present";
  findings.push_back(claim.Effective() == present
                         ? Passed(0, text, "extension-count", 126, 1)
                         : Fault(0, Severity::NotConformant, text, "extension-count", 126, 1));

  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint8_t* b = Block(image, n);
    CheckChecksum(b, static_cast<int>(n), findings);
    // The hook is optional; a kind without one gets only the checksum check here.
    const BlockKindInfo& kind = KindOf(b, n);
    if (kind.check) kind.check({model, n}, findings);
  }
  // These read fields of the base block, which mean little if the header pattern is absent.
  // CheckHeaderPattern has already had its say by then.
  if (HasHeaderPattern(header)) {
    CheckRanges(model, findings);
    CheckNativeCount(model, findings);
    CheckCeaImage(image, findings);
    CheckConformance(image, findings);
  }
  return findings;
}

bool AllOk(const std::vector<CheckFinding>& findings) {
  // Warnings do not fail the image, and an empty list counts as ok.
  return std::all_of(findings.begin(), findings.end(),
                     [](const CheckFinding& f) { return f.ok || f.severity == Severity::Warning; });
}

std::string FormatFindings(const std::vector<CheckFinding>& findings) {
  std::string out;
  for (const CheckFinding& f : findings) {
    // A passed finding prints as ok whatever its severity. The labels are padded to six characters
    // so the texts line up; an image without blocks gives "FAULT image: no blocks".
    out += f.ok ? "ok    " : f.severity == Severity::Warning ? "WARN  " : "FAULT ";
    out += f.block < 0 ? std::string("image") : "block " + std::to_string(f.block);
    out += ": " + f.text + "\n";
  }
  return out;
}

}  // namespace edid
