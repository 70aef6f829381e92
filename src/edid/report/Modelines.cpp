#include "report/Modelines.h"

#include <cstdio>
#include <optional>

#include "base/Base.h"
#include "model/Blocks.h"
#include "timings/ModeList.h"
#include "timings/Modes.h"

namespace edid {

std::string FormatModeline(const Timing& t, const VideoMode* mode) {
  // The frame's lines with the porches of a field, borders taken into the
  // porches, and a line more when interlaced: the numbers edid-decode gives.
  const int vActive = t.FrameHeight();
  const int hss = t.hActive + t.hBorder + t.hFront, hse = hss + t.hSync, htot = hse + t.hBack + t.hBorder;
  const int vss = vActive + t.vBorder + t.vFront, vse = vss + t.vSync;
  // A mode whose frame has no half line (VIC 39) says so by its even total.
  const bool halfLine = t.interlaced && (!mode || (mode->vTotal - mode->vActive) % 2 == 1);
  const int vtot = vse + t.vBack + t.vBorder + (halfLine ? 1 : 0);
  const double rate = mode ? mode->RefreshHz() : t.RefreshHz();
  char line[256];
  std::snprintf(line, sizeof line,
                "Modeline \"%dx%d_%.2f%s\" %.3f  %d %d %d %d  %d %d %d %d  %cHSync %cVSync%s", t.hActive,
                vActive, rate, t.interlaced ? "i" : "", t.pixelClockKHz / 1000.0, t.hActive, hss, hse, htot,
                vActive, vss, vse, vtot, t.hSyncPositive ? '+' : '-', t.vSyncPositive ? '+' : '-',
                t.interlaced ? " Interlace" : "");
  return line;
}

namespace {

// The timing an established timing bit names.
const Timing* EstablishedTiming(const VideoMode& mode) {
  for (const auto table : {EstablishedTimings(), EstablishedTimingsIII()})
    for (const EstablishedMode& e : table) {
      const VideoMode& m = e.mode;
      if (m.hActive == mode.hActive && m.vActive == mode.vActive && m.refreshHz == mode.refreshHz &&
          m.interlaced == mode.interlaced)
        return &e.timing;
    }
  return nullptr;
}

}  // namespace

std::string Modelines(const Image& image) {
  std::string text;
  const EdidModel model = Parse(image);
  const BaseInfo base = DecodeBase(model);
  for (const ListedMode& m : ListModes(model)) {
    std::optional<Timing> timing = m.timing;
    const VideoMode* mode = nullptr;
    const auto at = static_cast<std::size_t>(m.offset);
    switch (m.source) {
      case ModeSource::Standard:
      case ModeSource::StandardId:
        // The two bytes of the code, in the base block or a VTB-EXT block.
        if (const Bytes block = BlockBytes(model, static_cast<std::size_t>(m.block)); at + 1 < block.size())
          if (const auto st = DecodeStandardMode(block[at], block[at + 1], base.version, base.revision))
            timing = st->timing;
        break;
      case ModeSource::Established:
      case ModeSource::EstablishedIII:
        if (const Timing* t = EstablishedTiming(m.mode)) timing = *t;
        break;
      case ModeSource::Vic:
      case ModeSource::Y420Vic:
        if (const Vic* v = FindVicEntry(m.number)) {
          timing = v->timing;
          mode = &v->mode;
        }
        break;
      case ModeSource::CvtCode:
        // The list keeps the rate's clock: it tells standard from reduced blanking.
        for (const TimingStandard blanking : {TimingStandard::Cvt, TimingStandard::CvtRb})
          if (const auto t = CalculateCvt(m.mode.hActive, m.mode.vActive, m.mode.refreshHz, false, blanking))
            if (!timing && t->pixelClockKHz == m.mode.pixelClockKHz) timing = t;
        break;
      case ModeSource::HdmiVic:
        if (const Vic* v = FindHdmiVicEntry(m.number)) timing = v->timing;
        break;
      default:
        break;
    }
    if (!timing) continue;
    text += "# " + m.where + "\n" + FormatModeline(*timing, mode) + "\n";
  }
  return text;
}

}  // namespace edid
