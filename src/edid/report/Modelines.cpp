#include "report/Modelines.h"

#include <cstdio>
#include <optional>

#include "timings/ModeList.h"
#include "timings/Modes.h"

namespace edid {

std::string FormatModeline(const Timing& t) {
  // The frame's lines with the porches of a field, borders taken into the
  // porches, and a line more when interlaced: the numbers edid-decode gives.
  const int vActive = t.FrameHeight();
  const int hss = t.hActive + t.hBorder + t.hFront, hse = hss + t.hSync, htot = hse + t.hBack + t.hBorder;
  const int vss = vActive + t.vBorder + t.vFront, vse = vss + t.vSync;
  const int vtot = vse + t.vBack + t.vBorder + (t.interlaced ? 1 : 0);
  char line[256];
  std::snprintf(line, sizeof line,
                "Modeline \"%dx%d_%.2f%s\" %.3f  %d %d %d %d  %d %d %d %d  %cHSync %cVSync%s", t.hActive,
                vActive, t.RefreshHz(), t.interlaced ? "i" : "", t.pixelClockKHz / 1000.0, t.hActive, hss,
                hse, htot, vActive, vss, vse, vtot, t.hSyncPositive ? '+' : '-', t.vSyncPositive ? '+' : '-',
                t.interlaced ? " Interlace" : "");
  return line;
}

namespace {

// The DMT mode an established timing bit names, if it names one.
const DmtMode* EstablishedDmt(const VideoMode& mode) {
  for (const auto table : {EstablishedTimings(), EstablishedTimingsIII()})
    for (const EstablishedMode& e : table) {
      const VideoMode& m = e.mode;
      if (m.hActive != mode.hActive || m.vActive != mode.vActive || m.refreshHz != mode.refreshHz ||
          m.interlaced != mode.interlaced || e.origin.rfind("DMT 0x", 0) != 0)
        continue;
      return FindDmt(static_cast<int>(std::stoul(e.origin.substr(6), nullptr, 16)));
    }
  return nullptr;
}

}  // namespace

std::string Modelines(const Bytes& image) {
  std::string text;
  for (const ListedMode& m : ListModes(image)) {
    std::optional<Timing> timing = m.timing;
    const std::size_t at =
        static_cast<std::size_t>(m.block) * kBlockSize + static_cast<std::size_t>(m.offset);
    if (!timing && (m.source == ModeSource::Standard || m.source == ModeSource::StandardId) &&
        at + 1 < image.size()) {
      if (const DmtMode* dmt = FindDmtByCode(image[at], image[at + 1])) timing = dmt->ToTiming();
    } else if (!timing && (m.source == ModeSource::Established || m.source == ModeSource::EstablishedIII)) {
      if (const DmtMode* dmt = EstablishedDmt(m.mode)) timing = dmt->ToTiming();
    }
    if (!timing) continue;
    text += "# " + m.where + "\n" + FormatModeline(*timing) + "\n";
  }
  return text;
}

}  // namespace edid
