/*
 * Weighs an image's fields against each other and against what the EDID and CTA-861 rules ask of a
 * display. CheckConformance parses the image once into base info, a mode list and the decoded
 * CEA-861 blocks, and hands these to a row of independent checks. Each check appends its findings
 * under a fixed key with the block and bytes concerned. Most problems are warnings; a passed
 * finding is added only where a check had something to weigh and found no fault.
 */
#include "report/private/Conformance.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/Base.h"
#include "cta/Cea.h"
#include "cta/private/Capabilities.h"
#include "model/Blocks.h"
#include "model/Kinds.h"
#include "model/private/ImageBytes.h"
#include "model/private/Text.h"
#include "timings/ModeList.h"

namespace edid {

namespace {

constexpr int kFeaturesAt = 24, kChromaticityAt = 25, kScreenSizeAt = 21;

// The sRGB primaries and white point as the ten-bit values the base block
// holds: red, green, blue, white, x before y.
constexpr int kSrgb[8] = {655, 338, 307, 614, 154, 61, 320, 337};

// The decoded values are fractions, so they are scaled back to ten-bit steps and rounded before
// comparing. A red x of 0.64 gives 655.36, hence 655, and matches; a difference of one whole step
// in a single coordinate makes the set not sRGB.
bool ChromaticityIsSrgb(const Chromaticity& c) {
  const double values[8] = {c.redX, c.redY, c.greenX, c.greenY, c.blueX, c.blueY, c.whiteX, c.whiteY};
  for (int i = 0; i < 8; ++i)
    if (std::lround(values[i] * 1024) != kSrgb[i]) return false;
  return true;
}

void CheckSrgb(const BaseInfo& base, std::vector<CheckFinding>& findings) {
  // Flag and chromaticities should agree, both ways. The finding points at the chromaticity bytes
  // when the flag is set without them, and at the feature byte when the flag is what is missing.
  const bool srgb = ChromaticityIsSrgb(base.chromaticity);
  if (base.srgbDefault && !srgb)
    findings.push_back(Fault(0, Severity::Warning, "sRGB is signaled, but the chromaticities are not sRGB's",
                             "srgb-chromaticity", kChromaticityAt, 10));
  else if (!base.srgbDefault && srgb)
    findings.push_back(Fault(0, Severity::Warning, "the chromaticities are sRGB's, but sRGB is not signaled",
                             "srgb-chromaticity", kFeaturesAt, 1));
  else
    findings.push_back(Passed(0,
                              base.srgbDefault ? "sRGB signaled with its chromaticities"
                                               : "sRGB neither signaled nor matched by the chromaticities",
                              "srgb-chromaticity", kChromaticityAt, 10));
}

// 1.3 requires a name; 1.4 only recommends it, and panels built into laptops
// go without one.
void CheckProductName(const BaseInfo& base, std::vector<CheckFinding>& findings) {
  // Before 1.3 the name is not asked for, so neither a fault nor a passed finding is added.
  if (base.version != 1 || base.revision < 3) return;
  for (const DescriptorSlot& d : base.descriptors)
    if (d.kind == "productName") {
      findings.push_back(Passed(0, "product name descriptor present", "no-product-name", d.offset, 18));
      return;
    }
  // No single slot is to blame, so the finding spans all four: 4 * 18 = 72 bytes from offset 54.
  findings.push_back(Fault(0, base.revision == 3 ? Severity::NotConformant : Severity::Warning,
                           "no product name descriptor", "no-product-name", 54, 72));
}

// 1.3 requires the descriptor; 1.4 when the display claims continuous
// frequencies, since they are only known from it.
void CheckRangeLimitsPresent(const BaseInfo& base, std::vector<CheckFinding>& findings) {
  // A 1.4 display without continuous frequencies leaves here with no finding, since the descriptor
  // is optional for it.
  if (base.version != 1 || !(base.revision == 3 || (base.revision >= 4 && base.continuousFrequency))) return;
  if (base.rangeLimits)
    findings.push_back(
        Passed(0, "range limits descriptor present", "no-range-limits", base.rangeLimits->offset, 18));
  else
    findings.push_back(Fault(0, Severity::NotConformant,
                             base.revision == 3 ? "no range limits descriptor"
                                                : "continuous frequencies, but no range limits descriptor",
                             "no-range-limits", 54, 72));
}

// EDID 1.4 replaced GTF by CVT; a GTF range class there also needs the
// continuous-frequency flag.
void CheckGtf(const BaseInfo& base, std::vector<CheckFinding>& findings) {
  if (!base.rangeLimits) return;
  const RangeLimits& r = *base.rangeLimits;
  const bool gtf = r.kind == "default GTF" || r.kind == "secondary GTF";
  const int at = r.offset + 10;
  // A range class other than GTF passes at any revision, and GTF passes before 1.4. Byte 10 of the
  // descriptor holds the class.
  if (!gtf || base.version != 1 || base.revision < 4) {
    findings.push_back(Passed(0, "range class " + r.kind, "gtf", at, 1));
    return;
  }
  findings.push_back(
      Fault(0, Severity::Warning, "range class " + r.kind + ": GTF is deprecated in EDID 1.4", "gtf", at, 1));
  // This comes on top of the deprecation warning, so one descriptor can give two findings.
  if (!base.continuousFrequency)
    findings.push_back(Fault(0, Severity::Warning,
                             "range class " + r.kind + " without the continuous-frequency flag", "gtf", at,
                             1));
}

// Each detailed timing's image size against the base block's display size,
// within 9 mm either way.
void CheckImageSize(const BaseInfo& base, const std::vector<ListedMode>& modes,
                    std::vector<CheckFinding>& findings) {
  int checked = 0, faults = 0, maxH = 0, maxV = 0;
  // The base block holds whole centimetres and the timings millimetres, hence the factor of 10 and
  // the 9 mm allowance below.
  const int width = base.screenSizeCm ? base.screenSizeCm->first * 10 : 0;
  const int height = base.screenSizeCm ? base.screenSizeCm->second * 10 : 0;
  for (const ListedMode& m : modes) {
    if (m.source != ModeSource::Dtd || !m.timing) continue;
    const int h = m.timing->hImageMm, v = m.timing->vImageMm;
    // The maxima are gathered before the skip below, because they are needed exactly when the
    // display size is missing.
    maxH = std::max(maxH, h);
    maxV = std::max(maxV, v);
    if (!base.screenSizeCm) continue;
    ++checked;
    std::string why;
    // Too large in either direction is a fault, but too small only in both, so a timing that fills
    // one dimension passes. For a 520x320 mm display, 531x298 fails because 531 is above 529;
    // 515x290 passes because its width is within range although its height is not.
    if (!h || !v)
      why = "image size not set, but the display size is";
    else if (h > width + 9 || v > height + 9 || (h < width - 9 && v < height - 9))
      why = Format("image size %dx%d mm, display size %dx%d mm", h, v, width, height);
    if (why.empty()) continue;
    ++faults;
    findings.push_back(
        Fault(m.block, Severity::Warning, m.where + ": " + why, "image-size", m.offset + 12, 3));
  }
  // Reported once for the image, not per timing. The two maxima may come from different timings.
  // If no timing gives a size either, nothing is reported at all.
  if (!base.screenSizeCm && (maxH || maxV)) {
    findings.push_back(
        Fault(0, Severity::Warning,
              Format("detailed timings give an image size up to %dx%d mm, but the display size "
                     "is not set",
                     maxH, maxV),
              "image-size", kScreenSizeAt, 2));
    return;
  }
  if (checked && !faults)
    findings.push_back(Passed(0, Format("%d detailed timings match the display size", checked), "image-size",
                              kScreenSizeAt, 2));
}

// A decoded CEA-861 block with its index in the image, which findings name and which
// CheckItOverscan uses to fetch the raw bytes again.
struct CeaBlock {
  int block = 0;
  CeaInfo info;
};

// A data block's bytes for a finding: those it claims, up to the checksum.
int BytesOf(const CeaDataBlock& db) { return std::min(1 + db.length, 127 - db.offset); }

// Starts at 1 to pass over the base block and keeps image order; the checks rely on that when they
// take front() as the first CEA-861 block.
std::vector<CeaBlock> CeaBlocks(const Bytes& image) {
  std::vector<CeaBlock> out;
  for (std::size_t n = 1; n < BlockCount(image); ++n)
    if (KindOf(image, n).kind == BlockKind::Cea861)
      out.push_back({static_cast<int>(n), DecodeCea(ParseCtaBlock(Block(image, n)))});
  return out;
}

// The sink's natives (the native DTDs and the VICs marked native) should be
// one resolution, progressive, and no smaller than its preferred timings.
void CheckNativeTimings(const BaseInfo& base, const std::vector<CeaBlock>& ceas,
                        const std::vector<ListedMode>& modes, std::vector<CheckFinding>& findings) {
  if (ceas.empty()) return;
  // Progressive and interlaced timings are tallied apart, so a 1080i native is never held against
  // a 1080p one. A maxPreferred left at 0x0 means no preferred timing of that kind, and never
  // exceeds a native size.
  struct Kind {
    int count = 0;
    std::optional<std::pair<int, int>> first;  // width, frame height
    bool mixed = false;
    std::pair<int, int> maxPreferred{0, 0};
  } kinds[2];  // progressive, interlaced
  for (const ListedMode& m : modes) {
    const bool source =
        m.source == ModeSource::Dtd || m.source == ModeSource::Vic || m.source == ModeSource::Y420Vic;
    if (!m.native || !source) continue;
    Kind& k = kinds[m.mode.interlaced ? 1 : 0];
    ++k.count;
    const std::pair<int, int> size{m.mode.hActive, m.mode.vActive};
    // Comparing with the first size is enough: if any two sizes differ, at least one differs from
    // the first.
    if (!k.first)
      k.first = size;
    else if (*k.first != size)
      k.mixed = true;
  }

  // The preferred timings: the base block's first detailed timing and the
  // first VIC. A video format preference block names others, which this
  // check does not weigh.
  bool vfpdb = false;
  for (const CeaBlock& c : ceas)
    for (const CeaDataBlock& db : c.info.dataBlocks)
      vfpdb = vfpdb || (db.tag == kDbExtended && db.extTag == kExtVideoFormatPreference);
  std::vector<VideoMode> preferred;
  if (!base.detailedTimings.empty()) preferred.push_back(ModeOf(base.detailedTimings.front().timing));
  // Takes the first VIC that has a mode, in the first block that has such a VIC; VICs without one
  // are passed over. The pointer reaches into ceas, which outlives its use here.
  const CeaVic* firstVic = nullptr;
  for (const CeaBlock& c : ceas) {
    const auto vic =
        std::find_if(c.info.vics.begin(), c.info.vics.end(), [](const CeaVic& v) { return v.mode; });
    if (vic == c.info.vics.end()) continue;
    firstVic = &*vic;
    preferred.push_back(*vic->mode);
    break;
  }
  // Keeps the largest preferred size of each scan kind. Between 2560x1080 and 1920x1200 the second
  // wins, as height is compared before width.
  for (const VideoMode& p : preferred) {
    std::pair<int, int>& best = kinds[p.interlaced ? 1 : 0].maxPreferred;
    // Taller wins; of the same height, wider.
    if (p.vActive > best.second || (p.vActive == best.second && p.hActive >= best.first))
      best = {p.hActive, p.vActive};
  }

  // All findings of this check point at byte 3 of the first CEA-861 block, whichever block or mode
  // gave rise to them.
  const int block = ceas.front().block;
  int raised = 0;
  const auto raise = [&](Severity severity, const std::string& text) {
    ++raised;
    findings.push_back(Fault(block, severity, text, "native-timings", 3, 1));
  };
  const char* const names[2] = {"progressive", "interlaced"};
  for (int i = 0; i < 2; ++i) {
    const Kind& k = kinds[i];
    // A mix is reported in place of the plain count, not along with it. Several natives of one
    // size still warn, by their number.
    if (k.mixed)
      raise(Severity::Warning, Format("native %s timings are a mix of several resolutions", names[i]));
    else if (k.count > 1)
      raise(Severity::Warning, Format("%d native %s timings", k.count, names[i]));
    // With mixed sizes, the first no longer stands for the natives, so the comparison is skipped.
    // A native 1920x1080 against a preferred 2560x1440 warns, as 1440 is above 1080; at equal
    // height the width decides.
    if (!k.mixed && k.first && !vfpdb &&
        (k.maxPreferred.second > k.first->second ||
         (k.maxPreferred.second == k.first->second && k.maxPreferred.first > k.first->first)))
      raise(Severity::Warning,
            Format("native %s resolution %dx%d is smaller than the preferred %dx%d", names[i], k.first->first,
                   k.first->second, k.maxPreferred.first, k.maxPreferred.second));
  }
  if (kinds[1].count && !kinds[0].count)
    raise(Severity::Warning, "a native interlaced timing, but no native progressive one");
  // With no native DTD counted and no preference block, the first VIC goes
  // before DTD 1 as the preferred timing.
  const std::optional<int>& nativeDtds = ceas.front().info.nativeDtds;
  // A missing count is not the same as a count of 0: only an explicit 0 leads here.
  if (nativeDtds && *nativeDtds == 0 && !vfpdb && firstVic && !base.detailedTimings.empty()) {
    const VideoMode& v = *firstVic->mode;
    const VideoMode d = ModeOf(base.detailedTimings.front().timing);
    // Equal size is not enough to be the same timing; clock and totals must match too. 1920x1080
    // at 148500 kHz and at 148352 kHz count as different, so the VIC is said to override.
    const bool same = v.hActive == d.hActive && v.vActive == d.vActive && v.interlaced == d.interlaced &&
                      v.pixelClockKHz == d.pixelClockKHz && v.hTotal == d.hTotal && v.vTotal == d.vTotal;
    raise(Severity::Warning,
          same ? Format("no native DTD counted, so VIC %d comes before DTD 1, its same timing, as preferred",
                        firstVic->vic)
               : Format("no native DTD counted, so VIC %d overrides DTD 1 as the preferred timing",
                        firstVic->vic));
  }
  // A native interlaced timing without a progressive one has already raised a warning, so here an
  // empty progressive entry means there are no natives of either kind.
  if (!raised)
    findings.push_back(Passed(
        block,
        kinds[0].first ? Format("native resolution %dx%d", kinds[0].first->first, kinds[0].first->second)
                       : std::string("no native timings named"),
        "native-timings", 3, 1));
}

// Underscanning is what IT content expects; byte 3 says what the sink does by
// default, and the video capability block may not contradict it.
void CheckItOverscan(const std::vector<CeaBlock>& ceas, const Bytes& image,
                     std::vector<CheckFinding>& findings) {
  int raised = 0, checked = 0;
  std::optional<bool> underscan;  // byte 3 of the first CEA-861 block
  for (const CeaBlock& c : ceas) {
    // Byte 3 is weighed only from revision 2 on and with a descriptor offset of at least 4. The
    // first block that meets this sets the default the second loop compares with, so this loop has
    // to finish first.
    if (c.info.revision < 2 || c.info.dtdOffset < 4) continue;
    ++checked;
    if (!underscan) underscan = c.info.underscan;
    if (!c.info.underscan) {
      ++raised;
      findings.push_back(Fault(c.block, Severity::Warning, "IT video formats are overscanned by default",
                               "it-overscan", 3, 1));
    }
  }
  for (const CeaBlock& c : ceas) {
    const CeaCapabilities caps =
        DecodeCeaCapabilities(Block(image, static_cast<std::size_t>(c.block)), c.info);
    if (!caps.videoCapability) continue;
    ++checked;
    const std::string& it = caps.videoCapability->itScan;
    const int at = caps.videoCapability->offset + 2;  // its one byte, after the two tags
    // An unset default contradicts nothing, so both comparisons require that some block above
    // supplied one.
    if (underscan && *underscan && it == "Always Overscanned") {
      ++raised;
      findings.push_back(
          Fault(c.block, Severity::Warning,
                "video capability: IT video formats always overscanned, but byte 3 says underscanned",
                "it-overscan", at, 1));
    } else if (underscan && !*underscan && it == "Always Underscanned") {
      ++raised;
      findings.push_back(
          Fault(c.block, Severity::Warning,
                "video capability: IT video formats always underscanned, but byte 3 says overscanned",
                "it-overscan", at, 1));
    }
    // Independent of the contradiction above: "Always Overscanned" against an underscanned byte 3
    // gives two findings, one for the conflict and one for the behavior itself.
    if (it != "Always Underscanned" && it != "Supports both over- and underscan") {
      ++raised;
      findings.push_back(Fault(c.block, Severity::Warning, "video capability: IT scan behavior: " + it,
                               "it-overscan", at, 1));
    }
  }
  // A non-zero count of checks implies at least one CEA-861 block, so front() has an element.
  if (checked && !raised)
    findings.push_back(Passed(ceas.front().block, "IT video formats underscanned", "it-overscan", 3, 1));
}

// The data blocks a sink may carry once, across all its CEA-861 blocks, as
// the table of kinds marks them.
bool OnlyOnce(const CeaDataBlock& db) {
  // A block of no known kind is never held to appear once; CheckDataBlockKinds reports it instead.
  const DataBlockKind* kind = FindDataBlockKind(db.tag, db.extTag, db.oui);
  return kind && kind->once;
}

void CheckDuplicateBlocks(const std::vector<CeaBlock>& ceas, std::vector<CheckFinding>& findings) {
  if (ceas.empty()) return;
  std::set<std::pair<int, int>> seen;
  // The HDMI Forum vendor block and the sink capability block carry the same kind of data, so one
  // of each is already a repeat. They differ in tag, which is why a flag tracks them beside the
  // set.
  bool hdmiForum = false;
  int raised = 0;
  for (const CeaBlock& c : ceas)
    for (const CeaDataBlock& db : c.info.dataBlocks) {
      const bool forum = (db.tag == kDbVendor && db.oui == kOuiHdmiForum) ||
                         (db.tag == kDbExtended && db.extTag == kExtSinkCapability);
      const bool again = (OnlyOnce(db) && !seen.insert({db.tag, db.extTag}).second) || (forum && hdmiForum);
      // Set only after the test above; otherwise the first such block would count as its own
      // repeat.
      hdmiForum = hdmiForum || forum;
      if (!again) continue;
      ++raised;
      // The span stops at the checksum: a block at offset 120 that claims 10 payload bytes is
      // marked for min(11, 7) = 7 bytes.
      findings.push_back(Fault(c.block, Severity::NotConformant,
                               DataBlockName(db) + " data block again: only one is allowed",
                               "duplicate-block", db.offset, BytesOf(db)));
    }
  if (!raised)
    findings.push_back(
        Passed(ceas.front().block, "no data block that must appear once appears twice", "duplicate-block"));
}

// A data block of a kind the table lacks is reserved: a source skips it.
void CheckDataBlockKinds(const std::vector<CeaBlock>& ceas, std::vector<CheckFinding>& findings) {
  // The tally restarts for each CEA-861 block, so one block can pass while another has faults. A
  // block without data blocks gets no finding.
  for (const CeaBlock& c : ceas) {
    int raised = 0;
    for (const CeaDataBlock& db : c.info.dataBlocks) {
      if (FindDataBlockKind(db.tag, db.extTag, db.oui)) continue;
      ++raised;
      findings.push_back(
          Fault(c.block, Severity::Warning,
                DataBlockName(db) + " data block at " + std::to_string(db.offset) + ": of no known kind",
                "unknown-data-block", db.offset, BytesOf(db)));
    }
    if (!raised && !c.info.dataBlocks.empty())
      findings.push_back(Passed(c.block, "every data block of a known kind", "unknown-data-block"));
  }
}

// What each extension is, by the one table of kinds.
void CheckExtensionKinds(const Bytes& image, std::vector<CheckFinding>& findings) {
  // Each extension yields exactly one finding, CEA-861 blocks included.
  for (std::size_t n = 1; n < BlockCount(image); ++n)
    findings.push_back(ExtensionStanding(Block(image, n), static_cast<int>(n)));
}

}  // namespace

void CheckConformance(const Bytes& image, std::vector<CheckFinding>& findings) {
  const EdidModel model = Parse(Image(image));
  // The header is tested here as well, so the checks below never run on a base block without the
  // pattern, whoever calls this.
  if (!BaseOf(model) || !HasHeaderPattern(BaseOf(model)->header.data())) return;
  const BaseInfo base = DecodeBase(model);
  const std::vector<ListedMode> modes = ListModes(model);
  // Decoded once and passed by reference to the four checks that use it; the order of the calls is
  // the order of the findings.
  const std::vector<CeaBlock> ceas = CeaBlocks(image);
  CheckSrgb(base, findings);
  CheckProductName(base, findings);
  CheckRangeLimitsPresent(base, findings);
  CheckGtf(base, findings);
  CheckImageSize(base, modes, findings);
  CheckNativeTimings(base, ceas, modes, findings);
  CheckItOverscan(ceas, image, findings);
  CheckDuplicateBlocks(ceas, findings);
  CheckDataBlockKinds(ceas, findings);
  CheckExtensionKinds(image, findings);
}

}  // namespace edid
