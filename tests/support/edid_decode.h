// Debian's edid-decode as an oracle: running it, and reading the timings it
// prints (for --cvt, --gtf, --dmt and each detailed timing of a decoded EDID).
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "timings/Timings.h"

// Its standard output; the exit status tells conformance, not success.
inline std::string RunEdidDecode(const std::string& arguments) {
  std::string text;
  if (FILE* pipe = ::popen(("edid-decode " + arguments + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

struct OracleTiming {
  std::string label;  // "CVT", "GTF", "DMT 0x52", "DTD 1", ...
  edid::Timing timing;
};

// Three lines per timing:
//   DTD 1:  1920x1080   60.000000 Hz  16:9     67.500 kHz    148.500000 MHz (527 mm x 296 mm)
//                Hfront   88 Hsync  44 Hback  148 Hpol P [Hborder 8]
//                Vfront    4 Vsync   5 Vback   36 Vpol P [Vborder 8] [Vfront +0.5 Odd Field]
inline std::vector<OracleTiming> ParseOracleTimings(const std::string& text) {
  static const std::regex kHead(
      R"(^\s*(CVT|GTF|DMT 0x[0-9a-f]+|DTD \d+|VIC\s+\d+):\s+(\d+)x(\d+)(i?)\s.*?([\d.]+) MHz(?: .*?\((\d+) mm x (\d+) mm\))?)");
  static const std::regex kSide(
      R"(^\s+([HV])front\s+(\d+) [HV]sync\s+(\d+) [HV]back\s+(\d+) [HV]pol ([PN])(?: [HV]border (\d+))?)");
  std::vector<OracleTiming> timings;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, kHead)) {
      OracleTiming o;
      o.label = m[1];
      edid::Timing& t = o.timing;
      t.hActive = std::stoi(m[2]);
      t.interlaced = m[4].length() > 0;
      t.vActive = t.interlaced ? std::stoi(m[3]) / 2 : std::stoi(m[3]);
      t.pixelClockKHz = static_cast<std::uint32_t>(std::llround(std::stod(m[5]) * 1000));
      if (m[6].matched) {
        t.hImageMm = std::stoi(m[6]);
        t.vImageMm = std::stoi(m[7]);
      }
      timings.push_back(o);
    } else if (!timings.empty() && std::regex_search(line, m, kSide)) {
      edid::Timing& t = timings.back().timing;
      const bool h = m[1] == "H";
      (h ? t.hFront : t.vFront) = std::stoi(m[2]);
      (h ? t.hSync : t.vSync) = std::stoi(m[3]);
      (h ? t.hBack : t.vBack) = std::stoi(m[4]);
      (h ? t.hSyncPositive : t.vSyncPositive) = m[5] == "P";
      (h ? t.hBorder : t.vBorder) = m[6].matched ? std::stoi(m[6]) : 0;
    }
  }
  return timings;
}

// Field by field, so a failure names the field.
#define EXPECT_SAME_TIMING(ours, oracle)                      \
  do {                                                        \
    const edid::Timing& o_ = (ours);                          \
    const edid::Timing& e_ = (oracle);                        \
    EXPECT_EQ(o_.pixelClockKHz, e_.pixelClockKHz) << "clock"; \
    EXPECT_EQ(o_.hActive, e_.hActive) << "h active";          \
    EXPECT_EQ(o_.hFront, e_.hFront) << "h front";             \
    EXPECT_EQ(o_.hSync, e_.hSync) << "h sync";                \
    EXPECT_EQ(o_.hBack, e_.hBack) << "h back";                \
    EXPECT_EQ(o_.hBorder, e_.hBorder) << "h border";          \
    EXPECT_EQ(o_.hSyncPositive, e_.hSyncPositive) << "h pol"; \
    EXPECT_EQ(o_.vActive, e_.vActive) << "v active";          \
    EXPECT_EQ(o_.vFront, e_.vFront) << "v front";             \
    EXPECT_EQ(o_.vSync, e_.vSync) << "v sync";                \
    EXPECT_EQ(o_.vBack, e_.vBack) << "v back";                \
    EXPECT_EQ(o_.vBorder, e_.vBorder) << "v border";          \
    EXPECT_EQ(o_.vSyncPositive, e_.vSyncPositive) << "v pol"; \
    EXPECT_EQ(o_.interlaced, e_.interlaced) << "interlaced";  \
  } while (0)
