// The edits of the base block's lists: established, standard and detailed
// timings, CVT codes and the display range limits, and where a detailed
// timing goes among the descriptors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "edit/ListEdit.h"
#include "edit/private/ByteEdits.h"
#include "edit/private/Layout.h"
#include "edit/private/Shared.h"
#include "timings/ModeList.h"
#include "timings/Modes.h"

namespace edid {

namespace {

// What range limits bound: the vertical and horizontal rates and the clock.
struct Rates {
  double vHz = 0, hKHz = 0;
  std::uint32_t clockKHz = 0;
};

double HRateKHz(const Timing& t) {
  return t.HTotal() > 0 ? t.pixelClockKHz / static_cast<double>(t.HTotal()) : 0;
}

Rates RatesOf(const Timing& t) { return {t.RefreshHz(), HRateKHz(t), t.pixelClockKHz}; }

Rates RatesOf(const VideoMode& m) { return {m.RefreshHz(), m.HorizontalKHz(), m.pixelClockKHz}; }

// Every mode of the image's one list, with its rates.
void ForEachTiming(const Bytes& image, const std::function<void(const Rates&)>& fn) {
  for (const ListedMode& m : ListModes(Image(image)))
    if (m.mode.pixelClockKHz) fn(m.timing ? RatesOf(*m.timing) : RatesOf(m.mode));
}

int ClockCeil10(std::uint32_t kHz) { return static_cast<int>((kHz + 9999) / 10000 * 10); }

// Rates a hair past a whole number (59.9999996 from rounding) stay on it.
int Floor(double v) { return static_cast<int>(std::floor(v + 1e-6)); }

int Ceil(double v) { return static_cast<int>(std::ceil(v - 1e-6)); }

RangeLimits Widened(const RangeLimits& limits, const Rates& t) {
  RangeLimits r = limits;
  r.minVHz = std::min(r.minVHz, Floor(t.vHz));
  r.maxVHz = std::max(r.maxVHz, Ceil(t.vHz));
  r.minHKHz = std::min(r.minHKHz, Floor(t.hKHz));
  r.maxHKHz = std::max(r.maxHKHz, Ceil(t.hKHz));
  r.maxPixelClockMHz = std::max(r.maxPixelClockMHz, static_cast<double>(ClockCeil10(t.clockKHz)));
  return r;
}

}  // namespace

// A CVT 3-byte code without the rates dropped, the removals counted.
std::optional<CvtCode> TrimCvtCodeCounted(const CvtCode& code, const ModePredicate& drop, Tally& tally) {
  return TrimCvtCode(code, [&](const StandardTiming& st) {
    const bool dropped = drop(ModeOfVideo(st.mode));
    if (dropped) ++tally.removed;
    return dropped;
  });
}

// Established timings I, II and III.
void FilterEstablished(Bytes& image, const ModePredicate& drop, Tally& tally) {
  const BaseInfo base = DecodeBase(Parse(Image(image)));
  for (const auto* list : {&base.established, &base.establishedIII})
    for (const EstablishedMode& e : *list)
      if (drop(ModeOfVideo(e.mode))) {
        ClearEstablished(image.data(), e);
        ++tally.removed;
      }
}

// The eight standard timings and the standard timing identifier
// descriptors; a removed one becomes the unused code 01 01.
void FilterStandard(Bytes& image, const ModePredicate& drop, Tally& tally) {
  const BaseInfo base = DecodeBase(Parse(Image(image)));
  for (const auto* list : {&base.standardTimings, &base.standardTimingIds})
    for (const StandardTiming& st : *list)
      if (drop(ModeOfVideo(st.mode))) {
        ClearStandardTiming(image.data() + st.offset);
        ++tally.removed;
      }
}

// The CVT 3-byte codes of the 0xF8 descriptors: a code loses the rates
// dropped, a code with none left goes and the later ones move up, and a
// descriptor with no code left becomes a dummy.
void FilterCvtCodes(Bytes& image, const ModePredicate& drop, Tally& tally) {
  for (const DescriptorSlot& slot : DecodeBase(Parse(Image(image))).descriptors) {
    if (slot.kind != "cvtCodes") continue;
    std::uint8_t* d = image.data() + slot.offset;
    std::vector<CvtCode> kept;
    for (int k = 0; k < 4; ++k) {
      const CvtCode code = {d[6 + 3 * k], d[7 + 3 * k], d[8 + 3 * k]};
      if (const std::optional<CvtCode> trimmed = TrimCvtCodeCounted(code, drop, tally))
        kept.push_back(*trimmed);
    }
    WriteCvtCodes(d, kept);
  }
}

// Detailed timings of the base block: descriptors 2 to 4 become dummies;
// descriptor 1 is reported, its fate decided by the caller.
void FilterBaseDetailed(Bytes& image, const ModePredicate& drop, Tally& tally) {
  for (const TimingSlot& s : DecodeBase(Parse(Image(image))).detailedTimings) {
    if (!drop(Mode(s.timing))) continue;
    ++tally.removed;
    if (s.slot == 1)
      tally.removedFirstDtd = true;
    else
      WriteDummyDescriptor(image.data() + s.offset);
  }
}

namespace {

// Descriptors `first` to 4 laid out again: the timings, `added` when given
// (in place of the first free slot), then the rest, free slots last when
// one was taken.
bool LayOut(Bytes& image, int first, const Descriptor* added) {
  std::vector<Descriptor> timings, displays, free;
  for (const DescriptorSlot& slot : DecodeBase(Parse(Image(image))).descriptors) {
    if (slot.slot < first) continue;
    Descriptor bytes;
    std::copy_n(image.data() + slot.offset, kDescriptorSize, bytes.begin());
    (slot.tag < 0 ? timings : added && slot.Free() ? free : displays).push_back(bytes);
  }
  if (added) {
    if (free.empty()) return false;
    free.erase(free.begin());
    timings.push_back(*added);
  }
  std::uint8_t* at = image.data() + kFirstDescriptor + kDescriptorSize * (first - 1);
  for (const auto* group : {&timings, &displays, &free})
    for (const Descriptor& d : *group) at = std::copy(d.begin(), d.end(), at);
  return true;
}

}  // namespace

// A timing behind a display descriptor is out of order: descriptors 2 to 4
// take the new one after their timings. While descriptor 1 holds no timing
// it takes descriptor 1, the preferred timing's place, and the rest move
// down.
bool PlaceInBase(Bytes& image, const Descriptor& dtd) {
  return LayOut(image, DecodeBase(Parse(Image(image))).descriptors.front().tag < 0 ? 2 : 1, &dtd);
}

void TimingsFirst(Bytes& image) { LayOut(image, 2, nullptr); }

std::optional<RangeLimits> ParseRangeLimits(const std::string& text, std::string& error) {
  RangeLimits r;
  int clock = 0;
  // Digits only, read to the end: a number too long for any limit is out of
  // range, never wrapped into one.
  std::size_t at = 0;
  auto number = [&](int& value, char after) {
    const std::size_t first = at;
    long long v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      v = std::min(v * 10 + (text[at] - '0'), 1000000LL);
      ++at;
    }
    if (at == first || (after ? at >= text.size() || text[at] != after : at != text.size())) return false;
    ++at;
    value = static_cast<int>(v);
    return true;
  };
  if (!number(r.minVHz, '-') || !number(r.maxVHz, ',') || !number(r.minHKHz, '-') ||
      !number(r.maxHKHz, ',') || !number(clock, 0)) {
    error = "'" + text + "': range limits are VMIN-VMAX,HMIN-HMAX,CLOCK (Hz, kHz, MHz) or auto";
    return std::nullopt;
  }
  if (r.minVHz < 1 || r.minVHz > r.maxVHz || r.maxVHz > 510 || r.minHKHz < 1 || r.minHKHz > r.maxHKHz ||
      r.maxHKHz > 510) {
    error = "'" + text + "': each rate range runs from 1 up to at most 510, the smaller first";
    return std::nullopt;
  }
  if (clock < 10 || clock > 2550 || clock % 10) {
    error = "'" + text + "': the maximum clock is a multiple of 10 MHz from 10 to 2550";
    return std::nullopt;
  }
  r.maxPixelClockMHz = clock;
  return r;
}

std::string FormatRangeLimits(const RangeLimits& r) {
  char clock[32];
  std::snprintf(clock, sizeof clock, "%g", r.maxPixelClockMHz);
  return std::to_string(r.minVHz) + "-" + std::to_string(r.maxVHz) + "," + std::to_string(r.minHKHz) + "-" +
         std::to_string(r.maxHKHz) + "," + clock;
}

std::optional<RangeLimits> ReadRangeLimits(const Bytes& image) {
  if (image.size() < kBlockSize) return std::nullopt;
  return DecodeBase(Parse(Image(image))).rangeLimits;
}

std::optional<RangeLimits> ComputeRangeLimits(const Bytes& image, std::string& error) {
  std::optional<RangeLimits> r;
  ForEachTiming(image, [&](const Rates& t) {
    r = r ? Widened(*r, t)
          : RangeLimits{.minVHz = Floor(t.vHz),
                        .maxVHz = Ceil(t.vHz),
                        .minHKHz = Floor(t.hKHz),
                        .maxHKHz = Ceil(t.hKHz),
                        .maxPixelClockMHz = static_cast<double>(ClockCeil10(t.clockKHz)),
                        .kind = {}};
  });
  if (!r) error = "range limits: the image lists no timing to compute them from";
  return r;
}

RangeLimits WidenedFor(const RangeLimits& limits, const Timing& t) { return Widened(limits, RatesOf(t)); }

RangeLimits WidenedFor(const RangeLimits& limits, const VideoMode& m) { return Widened(limits, RatesOf(m)); }

bool SetRangeLimits(Bytes& image, const RangeLimits& r, std::string& error) {
  const BaseInfo base = DecodeBase(Parse(Image(image)));
  const bool offsets = base.version == 1 && base.revision >= 4;
  const int top = offsets ? 510 : 255;
  if (r.minVHz < 1 || r.minVHz > r.maxVHz || r.maxVHz > top || r.minHKHz < 1 || r.minHKHz > r.maxHKHz ||
      r.maxHKHz > top || r.maxPixelClockMHz < 1 || r.maxPixelClockMHz > 2550) {
    error = "range limits " + FormatRangeLimits(r) + " do not fit the descriptor (rates 1 to " +
            std::to_string(top) + (offsets ? "" : " before EDID 1.4") + ", clock 10 to 2550 MHz)";
    return false;
  }
  const std::optional<int> at = base.rangeLimits ? base.rangeLimits->offset : base.FreeDescriptor();
  if (!at) {
    error = "range limits: no descriptor slot is free (descriptors 2 to 4 are in use)";
    return false;
  }
  WriteRangeLimits(image.data() + *at, r, !base.rangeLimits, offsets);
  return true;
}

bool SetAutoRangeLimits(Bytes& image, std::string& error) {
  const std::optional<RangeLimits> r = ComputeRangeLimits(image, error);
  return r && SetRangeLimits(image, *r, error);
}

std::string TimingPreview(const Timing& t, const std::optional<RangeLimits>& limits) {
  char line[200];
  std::string text;
  const double h = HRateKHz(t), v = t.RefreshHz();
  std::snprintf(line, sizeof line, "%dx%d%s: pixel clock %.3f MHz, %.3f kHz horizontal, %.3f Hz vertical%s\n",
                t.hActive, t.FrameHeight(), t.interlaced ? "i" : "", t.pixelClockKHz / 1000.0, h, v,
                t.interlaced ? " (per field)" : "");
  text += line;
  std::snprintf(line, sizeof line,
                "  horizontal: %5d active  front %4d  sync %4d  back %4d  total %5d  sync %c\n", t.hActive,
                t.hFront, t.hSync, t.hBack, t.HTotal(), t.hSyncPositive ? '+' : '-');
  text += line;
  std::snprintf(line, sizeof line,
                "  vertical:   %5d active  front %4d  sync %4d  back %4d  total %5g  sync %c\n", t.vActive,
                t.vFront, t.vSync, t.vBack, t.VTotal(), t.vSyncPositive ? '+' : '-');
  text += line;
  if (!limits) {
    text += "  range limits: the image has none\n";
    return text;
  }
  std::vector<std::string> crossed;
  const auto cross = [&](const char* what, double value, const char* unit, double low, double high) {
    char c[120];
    if (value < low)
      std::snprintf(c, sizeof c, "%s %.3f %s is below the minimum %g %s", what, value, unit, low, unit);
    else if (value > high)
      std::snprintf(c, sizeof c, "%s %.3f %s is above the maximum %g %s", what, value, unit, high, unit);
    else
      return;
    crossed.push_back(c);
  };
  cross("vertical rate", v, "Hz", limits->minVHz, limits->maxVHz);
  cross("horizontal rate", h, "kHz", limits->minHKHz, limits->maxHKHz);
  cross("pixel clock", t.pixelClockKHz / 1000.0, "MHz", 0, limits->maxPixelClockMHz);
  text +=
      "  range limits " + FormatRangeLimits(*limits) + (crossed.empty() ? ": within them\n" : ": crossed\n");
  for (const std::string& c : crossed) text += "    " + c + "\n";
  return text;
}

}  // namespace edid
