// The modes an EDID names by number or by bit rather than by timing: the
// CTA-861 video identification codes (VICs) and the established timings
// (bytes 35 to 37 of the base block, and the established timings III
// descriptor). Each entry carries the totals and the clock, so a rate or a
// clock can be checked against a monitor's range limits.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "timings/Timings.h"

namespace edid {

struct VideoMode {
  int hActive = 0;
  int vActive = 0;  // lines of the frame, both fields when interlaced
  bool interlaced = false;
  int refreshHz = 0;        // the nominal whole rate the code or bit names (fields per second)
  const char* aspect = "";  // "16:9", "4:3", "64:27", "256:135", ...
  std::uint32_t pixelClockKHz = 0;
  int hTotal = 0;
  int vTotal = 0;  // lines of the frame

  // Frames (fields when interlaced) per second and lines per second, from the
  // totals: 59.94 for a "60 Hz" mode of 27 MHz.
  double RefreshHz() const;
  double HorizontalKHz() const;
};

// The one table of CTA-861 timings: every decoder, the mode list, the range
// check and the modelines read it.
struct Vic {
  int vic = 0;
  VideoMode mode;
  Timing timing;  // the whole timing, vertical values per field
};

// The codes 1 to 127 and 193 to 219; the finders give null for any other.
std::span<const Vic> VicTable();
const Vic* FindVicEntry(int vic);
const VideoMode* FindVic(int vic);
// HDMI VICs 1 to 4 (the HDMI vendor block's 4K modes).
std::span<const Vic> HdmiVicTable();
const Vic* FindHdmiVicEntry(int hdmiVic);

struct EstablishedMode {
  int byte = 0;  // of the block, or of the descriptor for the third set
  int bit = 0;   // 7 is the most significant
  VideoMode mode;
  std::string origin;  // "DMT 0x04", "IBM", "Apple"
  Timing timing;       // the DMT mode's, or the IBM and Apple modes' own
};

// Established timings I and II: bytes 35 to 37 of the base block (bits 6 to 0
// of byte 37 are the manufacturer's and are not listed).
std::span<const EstablishedMode> EstablishedTimings();
// Established timings III: bytes 6 to 11 of the 0xF7 display descriptor.
std::span<const EstablishedMode> EstablishedTimingsIII();

}  // namespace edid
