/*
 * Turns modes into Timing values and Timing values into 18-byte descriptors and back. A typed mode
 * passes through ParseModeRequest and then CalculateTiming, which tries the DMT table first, then
 * a whole-rate timing with its clock slowed, then the CVT or GTF formula. Standard-timing bytes
 * take a similar path in DecodeStandardMode: code lookup first, formula second. Requests and
 * tables give the height of the frame while a Timing counts the lines of one field, so the height
 * is halved on the way in for interlaced modes. The functions share nothing but constant tables,
 * and report failure by an empty optional or a null pointer, some with an error text.
 */
#include "timings/Timings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "timings/Modes.h"

namespace edid {

namespace {

// The VESA DMT list: id, size, interlaced, reduced blanking, pixel clock in
// kHz, then front porch, sync, back porch, sync polarity and border for each
// direction.
constexpr DmtMode kDmtModes[] = {
    {0x01, 640, 350, false, false, 31500, {32, 64, 96, true, 0}, {32, 3, 60, false, 0}},
    {0x02, 640, 400, false, false, 31500, {32, 64, 96, false, 0}, {1, 3, 41, true, 0}},
    {0x03, 720, 400, false, false, 35500, {36, 72, 108, false, 0}, {1, 3, 42, true, 0}},
    {0x04, 640, 480, false, false, 25175, {8, 96, 40, false, 8}, {2, 2, 25, false, 8}},
    {0x05, 640, 480, false, false, 31500, {16, 40, 120, false, 8}, {1, 3, 20, false, 8}},
    {0x06, 640, 480, false, false, 31500, {16, 64, 120, false, 0}, {1, 3, 16, false, 0}},
    {0x07, 640, 480, false, false, 36000, {56, 56, 80, false, 0}, {1, 3, 25, false, 0}},
    {0x08, 800, 600, false, false, 36000, {24, 72, 128, true, 0}, {1, 2, 22, true, 0}},
    {0x09, 800, 600, false, false, 40000, {40, 128, 88, true, 0}, {1, 4, 23, true, 0}},
    {0x0A, 800, 600, false, false, 50000, {56, 120, 64, true, 0}, {37, 6, 23, true, 0}},
    {0x0B, 800, 600, false, false, 49500, {16, 80, 160, true, 0}, {1, 3, 21, true, 0}},
    {0x0C, 800, 600, false, false, 56250, {32, 64, 152, true, 0}, {1, 3, 27, true, 0}},
    {0x0D, 800, 600, false, true, 73250, {48, 32, 80, true, 0}, {3, 4, 29, false, 0}},
    {0x0E, 848, 480, false, false, 33750, {16, 112, 112, true, 0}, {6, 8, 23, true, 0}},
    {0x0F, 1024, 768, true, false, 44900, {8, 176, 56, true, 0}, {0, 4, 20, true, 0}},
    {0x10, 1024, 768, false, false, 65000, {24, 136, 160, false, 0}, {3, 6, 29, false, 0}},
    {0x11, 1024, 768, false, false, 75000, {24, 136, 144, false, 0}, {3, 6, 29, false, 0}},
    {0x12, 1024, 768, false, false, 78750, {16, 96, 176, true, 0}, {1, 3, 28, true, 0}},
    {0x13, 1024, 768, false, false, 94500, {48, 96, 208, true, 0}, {1, 3, 36, true, 0}},
    {0x14, 1024, 768, false, true, 115500, {48, 32, 80, true, 0}, {3, 4, 38, false, 0}},
    {0x15, 1152, 864, false, false, 108000, {64, 128, 256, true, 0}, {1, 3, 32, true, 0}},
    {0x16, 1280, 768, false, true, 68250, {48, 32, 80, true, 0}, {3, 7, 12, false, 0}},
    {0x17, 1280, 768, false, false, 79500, {64, 128, 192, false, 0}, {3, 7, 20, true, 0}},
    {0x18, 1280, 768, false, false, 102250, {80, 128, 208, false, 0}, {3, 7, 27, true, 0}},
    {0x19, 1280, 768, false, false, 117500, {80, 136, 216, false, 0}, {3, 7, 31, true, 0}},
    {0x1A, 1280, 768, false, false, 140250, {48, 32, 80, true, 0}, {3, 7, 35, false, 0}},
    {0x1B, 1280, 800, false, true, 71000, {48, 32, 80, true, 0}, {3, 6, 14, false, 0}},
    {0x1C, 1280, 800, false, false, 83500, {72, 128, 200, false, 0}, {3, 6, 22, true, 0}},
    {0x1D, 1280, 800, false, false, 106500, {80, 128, 208, false, 0}, {3, 6, 29, true, 0}},
    {0x1E, 1280, 800, false, false, 122500, {80, 136, 216, false, 0}, {3, 6, 34, true, 0}},
    {0x1F, 1280, 800, false, true, 146250, {48, 32, 80, true, 0}, {3, 6, 38, false, 0}},
    {0x20, 1280, 960, false, false, 108000, {96, 112, 312, true, 0}, {1, 3, 36, true, 0}},
    {0x21, 1280, 960, false, false, 148500, {64, 160, 224, true, 0}, {1, 3, 47, true, 0}},
    {0x22, 1280, 960, false, true, 175500, {48, 32, 80, true, 0}, {3, 4, 50, false, 0}},
    {0x23, 1280, 1024, false, false, 108000, {48, 112, 248, true, 0}, {1, 3, 38, true, 0}},
    {0x24, 1280, 1024, false, false, 135000, {16, 144, 248, true, 0}, {1, 3, 38, true, 0}},
    {0x25, 1280, 1024, false, false, 157500, {64, 160, 224, true, 0}, {1, 3, 44, true, 0}},
    {0x26, 1280, 1024, false, true, 187250, {48, 32, 80, true, 0}, {3, 7, 50, false, 0}},
    {0x27, 1360, 768, false, false, 85500, {64, 112, 256, true, 0}, {3, 6, 18, true, 0}},
    {0x28, 1360, 768, false, true, 148250, {48, 32, 80, true, 0}, {3, 5, 37, false, 0}},
    {0x29, 1400, 1050, false, true, 101000, {48, 32, 80, true, 0}, {3, 4, 23, false, 0}},
    {0x2A, 1400, 1050, false, false, 121750, {88, 144, 232, false, 0}, {3, 4, 32, true, 0}},
    {0x2B, 1400, 1050, false, false, 156000, {104, 144, 248, false, 0}, {3, 4, 42, true, 0}},
    {0x2C, 1400, 1050, false, false, 179500, {104, 152, 256, false, 0}, {3, 4, 48, true, 0}},
    {0x2D, 1400, 1050, false, true, 208000, {48, 32, 80, true, 0}, {3, 4, 55, false, 0}},
    {0x2E, 1440, 900, false, true, 88750, {48, 32, 80, true, 0}, {3, 6, 17, false, 0}},
    {0x2F, 1440, 900, false, false, 106500, {80, 152, 232, false, 0}, {3, 6, 25, true, 0}},
    {0x30, 1440, 900, false, false, 136750, {96, 152, 248, false, 0}, {3, 6, 33, true, 0}},
    {0x31, 1440, 900, false, false, 157000, {104, 152, 256, false, 0}, {3, 6, 39, true, 0}},
    {0x32, 1440, 900, false, true, 182750, {48, 32, 80, true, 0}, {3, 6, 44, false, 0}},
    {0x33, 1600, 1200, false, false, 162000, {64, 192, 304, true, 0}, {1, 3, 46, true, 0}},
    {0x34, 1600, 1200, false, false, 175500, {64, 192, 304, true, 0}, {1, 3, 46, true, 0}},
    {0x35, 1600, 1200, false, false, 189000, {64, 192, 304, true, 0}, {1, 3, 46, true, 0}},
    {0x36, 1600, 1200, false, false, 202500, {64, 192, 304, true, 0}, {1, 3, 46, true, 0}},
    {0x37, 1600, 1200, false, false, 229500, {64, 192, 304, true, 0}, {1, 3, 46, true, 0}},
    {0x38, 1600, 1200, false, true, 268250, {48, 32, 80, true, 0}, {3, 4, 64, false, 0}},
    {0x39, 1680, 1050, false, true, 119000, {48, 32, 80, true, 0}, {3, 6, 21, false, 0}},
    {0x3A, 1680, 1050, false, false, 146250, {104, 176, 280, false, 0}, {3, 6, 30, true, 0}},
    {0x3B, 1680, 1050, false, false, 187000, {120, 176, 296, false, 0}, {3, 6, 40, true, 0}},
    {0x3C, 1680, 1050, false, false, 214750, {128, 176, 304, false, 0}, {3, 6, 46, true, 0}},
    {0x3D, 1680, 1050, false, true, 245500, {48, 32, 80, true, 0}, {3, 6, 53, false, 0}},
    {0x3E, 1792, 1344, false, false, 204750, {128, 200, 328, false, 0}, {1, 3, 46, true, 0}},
    {0x3F, 1792, 1344, false, false, 261000, {96, 216, 352, false, 0}, {1, 3, 69, true, 0}},
    {0x40, 1792, 1344, false, true, 333250, {48, 32, 80, true, 0}, {3, 4, 72, false, 0}},
    {0x41, 1856, 1392, false, false, 218250, {96, 224, 352, false, 0}, {1, 3, 43, true, 0}},
    {0x42, 1856, 1392, false, false, 288000, {128, 224, 352, false, 0}, {1, 3, 104, true, 0}},
    {0x43, 1856, 1392, false, true, 356500, {48, 32, 80, true, 0}, {3, 4, 74, false, 0}},
    {0x44, 1920, 1200, false, true, 154000, {48, 32, 80, true, 0}, {3, 6, 26, false, 0}},
    {0x45, 1920, 1200, false, false, 193250, {136, 200, 336, false, 0}, {3, 6, 36, true, 0}},
    {0x46, 1920, 1200, false, false, 245250, {136, 208, 344, false, 0}, {3, 6, 46, true, 0}},
    {0x47, 1920, 1200, false, false, 281250, {144, 208, 352, false, 0}, {3, 6, 53, true, 0}},
    {0x48, 1920, 1200, false, true, 317000, {48, 32, 80, true, 0}, {3, 6, 62, false, 0}},
    {0x49, 1920, 1440, false, false, 234000, {128, 208, 344, false, 0}, {1, 3, 56, true, 0}},
    {0x4A, 1920, 1440, false, false, 297000, {144, 224, 352, false, 0}, {1, 3, 56, true, 0}},
    {0x4B, 1920, 1440, false, true, 380500, {48, 32, 80, true, 0}, {2, 3, 78, false, 0}},
    {0x4C, 2560, 1600, false, true, 268500, {48, 32, 80, true, 0}, {3, 6, 37, false, 0}},
    {0x4D, 2560, 1600, false, false, 348500, {192, 280, 472, false, 0}, {3, 6, 49, true, 0}},
    {0x4E, 2560, 1600, false, false, 443250, {208, 280, 488, false, 0}, {3, 6, 63, true, 0}},
    {0x4F, 2560, 1600, false, false, 505250, {208, 280, 488, false, 0}, {3, 6, 73, true, 0}},
    {0x50, 2560, 1600, false, true, 552750, {48, 32, 80, true, 0}, {3, 6, 85, false, 0}},
    {0x51, 1366, 768, false, false, 85500, {70, 143, 213, true, 0}, {3, 3, 24, true, 0}},
    {0x52, 1920, 1080, false, false, 148500, {88, 44, 148, true, 0}, {4, 5, 36, true, 0}},
    {0x53, 1600, 900, false, true, 108000, {24, 80, 96, true, 0}, {1, 3, 96, true, 0}},
    {0x54, 2048, 1152, false, true, 162000, {26, 80, 96, true, 0}, {1, 3, 44, true, 0}},
    {0x55, 1280, 720, false, false, 74250, {110, 40, 220, true, 0}, {5, 5, 20, true, 0}},
    {0x56, 1366, 768, false, true, 72000, {14, 56, 64, true, 0}, {1, 3, 28, true, 0}},
    {0x57, 4096, 2160, false, true, 556744, {8, 32, 40, true, 0}, {48, 8, 6, false, 0}},
    {0x58, 4096, 2160, false, true, 556188, {8, 32, 40, true, 0}, {48, 8, 6, false, 0}},
};

// Rounding after a division may land a hair below a whole step; a relative
// slack far under any step keeps such values on the step.
double FloorTo(double value, double step) { return step * std::floor(value / step + 1e-9); }

// CVT tells the aspect ratio by the vertical sync width.
int CvtVsyncForAspect(int width, int height) {
  // The ratios are compared by cross-multiplying, so a near miss does not count: 1920x1080 gives
  // 17280 on both sides and a sync of 5 lines, while 1366x768 gives 12288 against 12294 and falls
  // through to 10.
  const long w = width, h = height;
  if (h * 4 == w * 3) return 4;
  if (h * 16 == w * 9) return 5;
  if (h * 16 == w * 10) return 6;
  if (h * 5 == w * 4 || h * 15 == w * 9) return 7;
  return 10;
}

// Bounds what the formulas divide by and multiply. The width holds at least one 8-pixel cell, and
// a height of 2 still leaves one line per field when interlaced. A NaN rate fails the comparisons
// and is refused too.
bool Plausible(int width, int height, double refreshHz) {
  return width >= 8 && width <= 16384 && height >= 2 && height <= 16384 && refreshHz >= 1 &&
         refreshHz <= 1000;
}

// Rounds instead of truncating, so a product that lands just under a whole kHz is not cut to the
// one below.
std::uint32_t ToKHz(double mhz) { return static_cast<std::uint32_t>(std::llround(mhz * 1000.0)); }

}  // namespace

// VTotal is a double with the half line of an interlaced field, so the result is fields per second
// there. DMT 0x0F has 1264 pixels by 408.5 lines at 44900 kHz, which is 86.96 Hz. An empty Timing
// gives 0, not a division by zero.
double Timing::RefreshHz() const {
  const double total = HTotal() * VTotal();
  return total > 0 ? pixelClockKHz * 1000.0 / total : 0;
}

// The image size stays 0, since the table has none; whoever encodes the result must fill it in if
// it is wanted.
Timing DmtMode::ToTiming() const {
  Timing t;
  t.pixelClockKHz = pixelClockKHz;
  t.hActive = width;
  t.hFront = h.front;
  t.hSync = h.sync;
  t.hBack = h.back;
  t.hBorder = h.border;
  t.hSyncPositive = h.positive;
  // Only the height is halved: the table keeps it per frame but keeps porches and sync per field.
  // 1024x768 interlaced becomes 384 active lines.
  t.vActive = interlaced ? height / 2 : height;
  t.vFront = v.front;
  t.vSync = v.sync;
  t.vBack = v.back;
  t.vBorder = v.border;
  t.vSyncPositive = v.positive;
  t.interlaced = interlaced;
  return t;
}

std::span<const DmtMode> DmtModes() { return kDmtModes; }

// Maps the code to an id and looks that up in the main table, so the timing itself is written down
// once. 61 4C leads to id 0x11, the 1024x768 mode of 75000 kHz.
const DmtMode* FindDmtByCode(std::uint8_t first, std::uint8_t second) {
  // The DMT list's "STD 2 byte code" column: code, then the mode's id.
  static constexpr std::uint8_t kCodes[][3] = {
      {0x31, 0x19, 0x02}, {0x31, 0x40, 0x04}, {0x31, 0x4c, 0x05}, {0x31, 0x4f, 0x06}, {0x31, 0x59, 0x07},
      {0x45, 0x40, 0x09}, {0x45, 0x4c, 0x0a}, {0x45, 0x4f, 0x0b}, {0x45, 0x59, 0x0c}, {0x61, 0x40, 0x10},
      {0x61, 0x4c, 0x11}, {0x61, 0x4f, 0x12}, {0x61, 0x59, 0x13}, {0x71, 0x4f, 0x15}, {0x81, 0xc0, 0x55},
      {0x81, 0x00, 0x1c}, {0x81, 0x0f, 0x1d}, {0x81, 0x19, 0x1e}, {0x81, 0x40, 0x20}, {0x81, 0x59, 0x21},
      {0x81, 0x80, 0x23}, {0x81, 0x8f, 0x24}, {0x81, 0x99, 0x25}, {0x90, 0x40, 0x2a}, {0x90, 0x4f, 0x2b},
      {0x90, 0x59, 0x2c}, {0x95, 0x00, 0x2f}, {0x95, 0x0f, 0x30}, {0x95, 0x19, 0x31}, {0xa9, 0xc0, 0x53},
      {0xa9, 0x40, 0x33}, {0xa9, 0x45, 0x34}, {0xa9, 0x4a, 0x35}, {0xa9, 0x4f, 0x36}, {0xa9, 0x59, 0x37},
      {0xb3, 0x00, 0x3a}, {0xb3, 0x0f, 0x3b}, {0xb3, 0x19, 0x3c}, {0xc1, 0x40, 0x3e}, {0xc1, 0x4f, 0x3f},
      {0xc9, 0x40, 0x41}, {0xc9, 0x4f, 0x42}, {0xd1, 0xc0, 0x52}, {0xd1, 0x00, 0x45}, {0xd1, 0x0f, 0x46},
      {0xd1, 0x19, 0x47}, {0xd1, 0x40, 0x49}, {0xd1, 0x4f, 0x4a}, {0xe1, 0xc0, 0x54},
  };
  for (const auto& c : kCodes)
    if (c[0] == first && c[1] == second) return FindDmt(c[2]);
  return nullptr;
}

// The pointer leads into the constant table, so it stays valid for the whole run and is not to be
// freed.
const DmtMode* FindDmt(int id) {
  for (const DmtMode& mode : kDmtModes)
    if (mode.id == id) return &mode;
  return nullptr;
}

namespace {

// A whole rate names a listed mode by its nominal rate, the one it rounds
// to: 60 is the 60.32 Hz 800x600 mode. A fractional rate asks for that rate
// (within 0.05 %): 59.94 is the 640x480 mode of 59.94 Hz, not the 1920x1080
// one of 60.00 Hz.
bool SameRate(double listed, double asked) {
  // Both sides are rounded for a whole rate. A fractional one gets a narrow window: for 59.94 it
  // is about 0.03 Hz, so a mode of 60.00 Hz, 0.06 away, is left out.
  if (asked == std::floor(asked)) return std::lround(listed) == std::lround(asked);
  return std::abs(listed - asked) <= 0.0005 * asked;
}

}  // namespace

const DmtMode* FindDmt(int width, int height, double refreshHz, bool interlaced) {
  const DmtMode* found = nullptr;
  // The whole table is walked even after a hit, because a reduced-blanking mode may stand before
  // the standard one of the same size and rate.
  for (const DmtMode& mode : kDmtModes) {
    if (mode.width != width || mode.height != height || mode.interlaced != interlaced) continue;
    if (!SameRate(mode.ToTiming().RefreshHz(), refreshHz)) continue;
    // For 1920x1200 at 60, id 0x44 (reduced, 59.95 Hz) is found first and then replaced by 0x45
    // (59.88 Hz). Asked for 59.95, 0x45 lies outside the window and 0x44 stays.
    if (!found || (found->reducedBlanking && !mode.reducedBlanking)) found = &mode;
  }
  return found;
}

// Both branches estimate the line period from the field time less a minimum blanking time, turn
// that time into whole lines, then fix the horizontal blanking and the clock. The clock is rounded
// down to its step last, so the resulting rate can lie a little under the one asked for.
std::optional<Timing> CalculateCvt(int width, int height, double refreshHz, bool interlaced,
                                   TimingStandard blanking) {
  if (!Plausible(width, height, refreshHz)) return std::nullopt;
  const bool rb2 = blanking == TimingStandard::CvtRb2;
  const bool reduced = rb2 || blanking == TimingStandard::CvtRb;
  // Blanking is worked out on whole character cells; an odd width such as
  // 1366 keeps its own active pixels and adds them to the total.
  const int cell = rb2 ? 1 : 8;
  // Integer division drops the part of a cell: 1366 gives 170 cells, 1360 pixels. With CVT RB v2 a
  // cell is one pixel and nothing is dropped.
  const int cellWidth = width / cell * cell;
  // From here on the lines are those of one field, matching refreshHz, which counts fields for an
  // interlaced mode.
  const int lines = interlaced ? height / 2 : height;
  const double halfLine = interlaced ? 0.5 : 0.0;
  const double fieldUs = 1e6 / refreshHz;

  Timing t;
  t.hActive = width;
  t.vActive = lines;
  t.interlaced = interlaced;
  t.vSync = rb2 ? 8 : CvtVsyncForAspect(width, height);
  if (!reduced) {
    constexpr double kMinVsyncBp = 550;  // us
    constexpr int kVFront = 3, kMinVBack = 7;
    // The 550 us cover sync and back porch, so just the active lines, the front porch and the half
    // line share the rest. 1920x1080 at 60 gives 16116.7 us over 1083 lines, about 14.88 us a
    // line.
    const double hPeriod = (fieldUs - kMinVsyncBp) / (lines + kVFront + halfLine);
    // The 1000 Hz cap in Plausible leaves a field at least 1000 us, more than the 550 taken off.
    // If that cap were raised past about 1818 Hz, this check would be what keeps a zero or
    // negative period out of the divisions below.
    if (hPeriod <= 0) return std::nullopt;
    // One line more than the whole ones in 550 us, so the time is reached: 550 / 14.88 is 36.96,
    // hence 37 lines. The other bound keeps at least 7 lines of back porch after the sync.
    const int vSyncBp =
        std::max(static_cast<int>(std::floor(kMinVsyncBp / hPeriod)) + 1, t.vSync + kMinVBack);
    // Share of the line spent blanking, in percent, never under 20. At 14.88 us it is about 25.5;
    // a line longer than about 33.3 us, as with 480 lines at 60 Hz, is held at 20.
    const double duty = std::max(30.0 - 300.0 * hPeriod / 1000.0, 20.0);
    // Rounded down to two cells (16 pixels) so that half of it, the back porch, is still whole
    // cells. For 1920 pixels the 658 or so become 656.
    const int hBlank =
        static_cast<int>(std::floor(cellWidth * duty / (100.0 - duty) / (2 * cell))) * 2 * cell;
    const int total = cellWidth + hBlank;
    // Rounded down to a quarter MHz: 2576 pixels in 14.88 us need about 173.10 MHz and get 173.00.
    t.pixelClockKHz = ToKHz(FloorTo(total / hPeriod, 0.25));
    // Sync is 8 % of the line, cut to whole cells, and the front porch takes what the back porch
    // and sync leave. With a total of 2576 that is sync 200, back porch 328 and front porch 128,
    // adding up to the 656 of blanking.
    t.hSync = static_cast<int>(std::floor(0.08 * total / cell)) * cell;
    t.hBack = hBlank / 2;
    t.hFront = hBlank - t.hBack - t.hSync;
    t.vFront = kVFront;
    t.vBack = vSyncBp - t.vSync;
    t.hSyncPositive = false;
    t.vSyncPositive = true;
  } else {
    constexpr double kMinVBlank = 460;  // us
    const int vFront = rb2 ? 1 : 3;
    const int minVBack = rb2 ? 6 : 7;
    // Unlike the branch above, the 460 us stand for the whole vertical blanking, front porch
    // included, so the remaining time is divided among the active lines alone.
    const double hPeriod = (fieldUs - kMinVBlank) / lines;
    if (hPeriod <= 0) return std::nullopt;
    // For 1920x1080 at 60 a line takes about 15.01 us, so 460 us come to 30.65 and are raised to
    // 31 lines. Short modes are held by the sum of the smallest porches and the sync instead.
    const int vbi =
        std::max(static_cast<int>(std::floor(kMinVBlank / hPeriod)) + 1, vFront + t.vSync + minVBack);
    const int hBlank = rb2 ? 80 : 160;
    const double totalLines = lines + vbi + halfLine;
    // The clock comes from the asked rate times the full frame, not from the estimated period.
    // 1920x1080 at 60 needs 60 x 1111 x 2080, or 138.65 MHz, and gets 138.50; in v2, with a line
    // of 2000 pixels, 133.32 MHz is kept as it is.
    const double mhz = refreshHz * totalLines * (cellWidth + hBlank) / 1e6;
    t.pixelClockKHz = ToKHz(FloorTo(mhz, rb2 ? 0.001 : 0.25));
    t.hFront = rb2 ? 8 : 48;
    t.hSync = 32;
    t.hBack = hBlank - t.hFront - t.hSync;
    // The two versions put spare lines at opposite ends. Of 31 blanking lines with 1080 active, v2
    // fixes the back porch at 6 and gives the front 17, while v1 fixes the front at 3 and gives
    // the back 23.
    if (rb2) {
      t.vBack = minVBack;
      t.vFront = vbi - t.vSync - t.vBack;
    } else {
      t.vFront = vFront;
      t.vBack = vbi - vFront - t.vSync;
    }
    // The polarities are the reverse of standard blanking, which is negative horizontal and
    // positive vertical.
    t.hSyncPositive = true;
    t.vSyncPositive = false;
  }
  // Rounding down to the clock step can leave nothing: 8x2 at 1 Hz with reduced blanking needs
  // about 0.004 MHz, which falls to 0.
  if (t.pixelClockKHz == 0) return std::nullopt;
  return t;
}

// Rounds to nearest where CVT rounds down, and first estimates the line period, then corrects it
// once the number of lines is whole. For 1024x768 at 60 it gives 795 lines of 1344 pixels at 64109
// kHz.
std::optional<Timing> GtfFormula(int width, int height, double refreshHz, bool interlaced) {
  if (!Plausible(width, height, refreshHz)) return std::nullopt;
  constexpr int kCell = 8, kVFront = 1, kVSync = 3;
  constexpr double kMinVsyncBp = 550;  // us
  // The active width itself is moved to whole cells, so 1366 becomes 1368 in the result, while
  // CalculateCvt keeps 1366.
  const int cellWidth = static_cast<int>(std::lround(width / double(kCell))) * kCell;
  const int lines = interlaced ? static_cast<int>(std::lround(height / 2.0)) : height;
  const double halfLine = interlaced ? 0.5 : 0.0;
  const double hPeriodEst = (1e6 / refreshHz - kMinVsyncBp) / (lines + kVFront + halfLine);
  if (hPeriodEst <= 0) return std::nullopt;
  const int vSyncBp = static_cast<int>(std::lround(kMinVsyncBp / hPeriodEst));
  const double totalLines = lines + vSyncBp + halfLine + kVFront;
  // Taken from the final line count so that the rate asked for comes out: 795 lines at 60 Hz are
  // 20.96 us each. Using the estimate below would let the rate drift by the rounding of vSyncBp.
  const double hPeriod = 1e6 / (refreshHz * totalLines);
  const double duty = 30.0 - 300.0 * hPeriod / 1000.0;
  // Lines of 100 us or more leave no share for blanking. 640x100 at 60 Hz has lines of about 160
  // us, a share of -18 %, and is refused; CVT has a floor of 20 % instead.
  if (duty <= 0) return std::nullopt;
  const int hBlank =
      static_cast<int>(std::lround(cellWidth * duty / (100.0 - duty) / (2 * kCell))) * 2 * kCell;
  const int total = cellWidth + hBlank;

  Timing t;
  t.hActive = cellWidth;
  t.vActive = lines;
  t.interlaced = interlaced;
  t.pixelClockKHz = ToKHz(total / hPeriod);
  t.hSync = static_cast<int>(std::lround(0.08 * total / kCell)) * kCell;
  t.hBack = hBlank / 2;
  // Goes negative when sync is wider than half the blanking. 320x200 at 60 has 16 pixels of
  // blanking and a sync of 24, so the front porch is 8 - 24 = -16.
  t.hFront = hBlank / 2 - t.hSync;
  t.vFront = kVFront;
  t.vSync = kVSync;
  t.vBack = vSyncBp - kVSync;
  t.hSyncPositive = false;
  t.vSyncPositive = true;
  if (t.pixelClockKHz == 0) return std::nullopt;
  return t;
}

std::optional<Timing> CalculateGtf(int width, int height, double refreshHz, bool interlaced) {
  const std::optional<Timing> t = GtfFormula(width, height, refreshHz, interlaced);
  // The check the raw formula leaves out: results from here have no negative front porch or
  // vertical back porch, as a real signal needs.
  if (!t || t->hFront < 0 || t->vBack < 0) return std::nullopt;
  return t;
}

namespace {

// A hand-written scanner: std::regex matches recursively and runs out of
// stack on a long run of spaces.
struct ModeScanner {
  // A reference, not a copy: the scanned string must outlive the scanner.
  const std::string& text;
  std::size_t at = 0;

  void Spaces() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  // Moves on only when the character matches, so it serves for optional parts as well as required
  // ones.
  bool Take(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // 1 to `most` digits.
  bool Digits(std::size_t most, std::string& out) {
    const std::size_t from = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - from < most) ++at;
    // The digits are handed out and stepped over even when the result is false; the parser gives
    // up at once in that case.
    out = text.substr(from, at - from);
    // A further digit after the limit is a failure, not the start of the next part: 123456 with a
    // limit of 5 is refused instead of being read as 12345.
    return at > from && !(at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])));
  }
};

// The text as an error message quotes it: a long one is cut.
std::string Quoted(const std::string& text) {
  // Keeps an error to one short line however long the input is; the limit counts bytes.
  constexpr std::size_t kMost = 40;
  return "'" + (text.size() <= kMost ? text : text.substr(0, kMost) + "...") + "'";
}

}  // namespace

// Works in three stages, each with its own message: the shape of the text, the name of the
// standard, then the size and rate. The error is written only when nothing is returned.
std::optional<ModeRequest> ParseModeRequest(const std::string& text, std::string& error) {
  ModeScanner s{text};
  std::string width, height, whole, fraction, suffix;
  bool interlaced = false;
  const bool ok = [&] {
    s.Spaces();
    if (!s.Digits(5, width)) return false;
    s.Spaces();
    if (!s.Take('x') && !s.Take('X')) return false;
    s.Spaces();
    if (!s.Digits(5, height)) return false;
    // Tried before spaces are skipped, so the i must touch the height: 1080i is read, 1080 i is
    // not.
    interlaced = s.Take('i');
    s.Spaces();
    if (!s.Take('@')) return false;
    s.Spaces();
    if (!s.Digits(4, whole)) return false;
    // A point must be followed by 1 to 6 digits, so "60." is refused.
    if (s.Take('.') && !s.Digits(6, fraction)) return false;
    s.Spaces();
    // The unit may be left out, but an H without its z is an error.
    if (s.Take('H') && !s.Take('z')) return false;
    s.Spaces();
    if (s.Take(',')) {
      s.Spaces();
      while (s.at < text.size() && (std::islower(static_cast<unsigned char>(text[s.at])) ||
                                    std::isdigit(static_cast<unsigned char>(text[s.at]))))
        suffix += text[s.at++];
      // A comma promises a standard; an empty name after it is refused here instead of being taken
      // as none given.
      if (suffix.empty()) return false;
      s.Spaces();
    }
    // Anything left over makes the whole text invalid, so trailing characters are not silently
    // ignored.
    return s.at == text.size();
  }();
  if (!ok) {
    error = Quoted(text) +
            ": a mode is WIDTHxHEIGHT@HZ with an optional i after the height and ,cvt ,rb ,rb2 ,gtf or ,dmt";
    return std::nullopt;
  }
  ModeRequest r;
  // These conversions cannot throw: the scanner let through 1 to 5 digits for each size and at
  // most 4 before the point of the rate.
  r.width = std::stoi(width);
  r.height = std::stoi(height);
  r.interlaced = interlaced;
  r.refreshHz = std::stod(fraction.empty() ? whole : whole + "." + fraction);
  if (!suffix.empty()) {
    // A standard missing from this list cannot be typed, so a new enumerator needs an entry here
    // as well as in StandardSuffix.
    for (TimingStandard s : {TimingStandard::Cvt, TimingStandard::CvtRb, TimingStandard::CvtRb2,
                             TimingStandard::Gtf, TimingStandard::Dmt})
      if (suffix == StandardSuffix(s)) r.standard = s;
    if (!r.standard) {
      error = Quoted(suffix) + ": unknown timing standard (cvt, rb, rb2, gtf or dmt)";
      return std::nullopt;
    }
  }
  // The scanner limits the digits, not the values: 99999 gets this far and is stopped here.
  if (!Plausible(r.width, r.height, r.refreshHz)) {
    error = Quoted(text) + ": size or rate out of range";
    return std::nullopt;
  }
  return r;
}

std::optional<int> NtscWholeRate(double refreshHz) {
  // A whole rate is not slowed from anything, so it is turned away before the nearest whole number
  // is sought.
  if (refreshHz == std::floor(refreshHz)) return std::nullopt;
  // 23.98 times 1.001 rounds to 24, and 24000/1001 is 23.976, within the slack. 59.95 rounds to 60
  // but lies 0.01 from 59.94, so it yields none and keeps its own rate.
  const long whole = std::lround(refreshHz * 1001.0 / 1000.0);
  if (whole < 1 || std::abs(whole * 1000.0 / 1001.0 - refreshHz) > kNtscSlackHz) return std::nullopt;
  return static_cast<int>(whole);
}

namespace {

// 59.94 is 60 Hz slowed by 1000/1001: the mode of the whole rate, its clock
// scaled, so the lines and the blanking stay those every source sends. CTA
// first, since that is where the video rates come from.
std::optional<Timing> NtscTiming(const ModeRequest& r) {
  const std::optional<int> whole = NtscWholeRate(r.refreshHz);
  if (!whole) return std::nullopt;
  // The first fitting entry wins, since later ones are passed over once this is filled; entries of
  // the same size and rate therefore go by table order.
  std::optional<Timing> t;
  // Only a VIC that runs at the whole rate itself: 720x480 at "60" is
  // already the 1000/1001 rate.
  for (const Vic& v : VicTable())
    if (!t && v.mode.hActive == r.width && v.mode.vActive == r.height && v.mode.interlaced == r.interlaced &&
        v.mode.refreshHz == *whole && std::abs(v.timing.RefreshHz() - *whole) < 1e-6)
      t = v.timing;
  // A whole rate is passed, so FindDmt matches by rounding and prefers standard blanking.
  if (!t)
    if (const DmtMode* dmt = FindDmt(r.width, r.height, *whole, r.interlaced)) t = dmt->ToTiming();
  // Just the clock changes, which slows every rate by the same factor: 148500 kHz becomes 148352.
  if (t) t->pixelClockKHz = static_cast<std::uint32_t>(std::llround(t->pixelClockKHz * 1000.0 / 1001.0));
  return t;
}

}  // namespace

std::optional<Timing> CalculateTiming(const ModeRequest& r, std::string& error) {
  char mode[64];
  std::snprintf(mode, sizeof mode, "%dx%d%s@%g", r.width, r.height, r.interlaced ? "i" : "", r.refreshHz);
  // An open request and an explicit dmt both start with the table, but differ on a miss: the open
  // one goes on to the slowed timings and CVT, the explicit one ends in an error.
  if (!r.standard || *r.standard == TimingStandard::Dmt) {
    if (const DmtMode* dmt = FindDmt(r.width, r.height, r.refreshHz, r.interlaced)) return dmt->ToTiming();
    // Comes after the direct lookup, so a mode listed at the fractional rate itself, such as
    // 640x480 at 59.94, is used with its own clock.
    if (!r.standard)
      if (std::optional<Timing> ntsc = NtscTiming(r)) return ntsc;
    if (r.standard) {
      error = std::string(mode) + ": not a DMT mode";
      const DmtMode* nearest = nullptr;
      double distance = 0;
      for (const DmtMode& m : kDmtModes) {
        if (m.width != r.width || m.height != r.height || m.interlaced != r.interlaced) continue;
        const double d = std::abs(m.ToTiming().RefreshHz() - r.refreshHz);
        // On equal distances the earlier entry stays. For 1920x1200 at 70 with dmt the message
        // names the 74.93 Hz mode, 4.93 away, over the 59.95 Hz one, 10.05 away.
        if (!nearest || d < distance) {
          nearest = &m;
          distance = d;
        }
      }
      // Nothing is added to the message when the table has no mode of this size and scan.
      if (nearest) {
        char name[64];
        std::snprintf(name, sizeof name, " (the nearest is %dx%d%s@%.2f)", nearest->width, nearest->height,
                      nearest->interlaced ? "i" : "", nearest->ToTiming().RefreshHz());
        error += name;
      }
      return std::nullopt;
    }
  }
  const TimingStandard standard = r.standard.value_or(TimingStandard::Cvt);
  // Whatever is not GTF goes to CalculateCvt, with the standard choosing the blanking. Dmt cannot
  // arrive here, as the block above has returned for it.
  std::optional<Timing> t = standard == TimingStandard::Gtf
                                ? CalculateGtf(r.width, r.height, r.refreshHz, r.interlaced)
                                : CalculateCvt(r.width, r.height, r.refreshHz, r.interlaced, standard);
  if (!t) error = std::string(mode) + ": " + StandardName(standard) + " gives no timing for this mode";
  return t;
}

const char* StandardName(TimingStandard standard) {
  switch (standard) {
    case TimingStandard::Dmt:
      return "DMT";
    case TimingStandard::Cvt:
      return "CVT";
    case TimingStandard::CvtRb:
      return "CVT RB";
    case TimingStandard::CvtRb2:
      return "CVT RB v2";
    case TimingStandard::Gtf:
      return "GTF";
  }
  return "";
}

// ParseModeRequest compares typed names with these and collects only lower-case letters and
// digits, so a suffix with any other character could not be matched.
const char* StandardSuffix(TimingStandard standard) {
  switch (standard) {
    case TimingStandard::Dmt:
      return "dmt";
    case TimingStandard::Cvt:
      return "cvt";
    case TimingStandard::CvtRb:
      return "rb";
    case TimingStandard::CvtRb2:
      return "rb2";
    case TimingStandard::Gtf:
      return "gtf";
  }
  return "";
}

// Checks everything before writing a byte, since a value too large would otherwise be cut or spill
// into its neighbour's bits. The back porch is not stored itself but goes in as part of the
// blanking.
std::optional<Descriptor> EncodeDescriptor(const Timing& t, std::string& error) {
  // Adding 5 rounds to the nearest 10 kHz: 148352 becomes 14835, which reads back as 148350.
  const std::uint32_t clock = (t.pixelClockKHz + 5) / 10;
  struct Limit {
    const char* name;
    long value;
    long max;
  };
  // Each maximum is the room the packing below has: 12 bits for active, blanking and image size,
  // 10 and 6 for the horizontal and vertical porch and sync, 8 for a border. Vertical values are
  // per field when interlaced.
  const Limit limits[] = {
      {"horizontal active", t.hActive, 0xFFF},      {"horizontal blanking", t.HBlank(), 0xFFF},
      {"vertical active", t.vActive, 0xFFF},        {"vertical blanking", t.VBlank(), 0xFFF},
      {"horizontal front porch", t.hFront, 0x3FF},  {"horizontal sync", t.hSync, 0x3FF},
      {"vertical front porch", t.vFront, 0x3F},     {"vertical sync", t.vSync, 0x3F},
      {"horizontal image size", t.hImageMm, 0xFFF}, {"vertical image size", t.vImageMm, 0xFFF},
      {"horizontal border", t.hBorder, 0xFF},       {"vertical border", t.vBorder, 0xFF},
  };
  if (clock < kMinDescriptorClock) {
    error = "a pixel clock under 10 MHz reads as a display descriptor or invalid data";
    return std::nullopt;
  }
  if (clock > 0xFFFF) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "pixel clock %.2f MHz is above the 655.35 MHz a detailed timing can hold",
                  t.pixelClockKHz / 1000.0);
    error = text;
    return std::nullopt;
  }
  for (const Limit& limit : limits) {
    // The lower bound matters for timings from GtfFormula, whose front porch can be negative.
    if (limit.value < 0 || limit.value > limit.max) {
      error = std::string(limit.name) + " " + std::to_string(limit.value) +
              " does not fit a detailed timing (0 to " + std::to_string(limit.max) + ")";
      return std::nullopt;
    }
  }
  Descriptor d{};
  const int hBlank = t.HBlank(), vBlank = t.VBlank();
  // Low byte first: 148.5 MHz is 14850, or 0x3A02, stored as 02 3A.
  d[0] = clock & 0xFF;
  d[1] = clock >> 8;
  d[2] = t.hActive & 0xFF;
  d[3] = hBlank & 0xFF;
  // The top four bits of both values share a byte, active in the upper half. 1920 (0x780) with 280
  // (0x118) gives 80, 18 and 71 for bytes 2 to 4.
  d[4] = static_cast<std::uint8_t>(((t.hActive >> 8) << 4) | (hBlank >> 8));
  d[5] = t.vActive & 0xFF;
  d[6] = vBlank & 0xFF;
  d[7] = static_cast<std::uint8_t>(((t.vActive >> 8) << 4) | (vBlank >> 8));
  d[8] = t.hFront & 0xFF;
  d[9] = t.hSync & 0xFF;
  d[10] = static_cast<std::uint8_t>(((t.vFront & 0x0F) << 4) | (t.vSync & 0x0F));
  // Collects the two top bits of the four values whose lower bits are in bytes 8 to 10. A vertical
  // front porch of 48 (0x30) leaves 0 in byte 10 and adds 0x0C here.
  d[11] = static_cast<std::uint8_t>(((t.hFront >> 8) << 6) | ((t.hSync >> 8) << 4) | ((t.vFront >> 4) << 2) |
                                    (t.vSync >> 4));
  d[12] = t.hImageMm & 0xFF;
  d[13] = t.vImageMm & 0xFF;
  d[14] = static_cast<std::uint8_t>(((t.hImageMm >> 8) << 4) | (t.vImageMm >> 8));
  d[15] = static_cast<std::uint8_t>(t.hBorder);
  d[16] = static_cast<std::uint8_t>(t.vBorder);
  // 0x18 marks digital separate sync, which DecodeDescriptor looks for before it believes the
  // polarity bits. Both polarities positive give 0x1E, and an interlaced timing adds 0x80.
  d[17] = static_cast<std::uint8_t>((t.interlaced ? 0x80 : 0) | 0x18 | (t.vSyncPositive ? 0x04 : 0) |
                                    (t.hSyncPositive ? 0x02 : 0));
  return d;
}

// Reads 18 bytes from the pointer, which the caller must have. It undoes EncodeDescriptor field by
// field, except for what the clock lost in rounding to 10 kHz.
std::optional<Timing> DecodeDescriptor(const std::uint8_t* d) {
  const int clock = d[0] | (d[1] << 8);
  // Under 10 MHz no display runs: such bytes (01 01 ... fillers) are
  // taken for invalid data, not a 1x1 timing.
  if (clock < kMinDescriptorClock) return std::nullopt;
  Timing t;
  t.pixelClockKHz = clock * 10u;
  t.hActive = d[2] | ((d[4] >> 4) << 8);
  const int hBlank = d[3] | ((d[4] & 0x0F) << 8);
  t.vActive = d[5] | ((d[7] >> 4) << 8);
  const int vBlank = d[6] | ((d[7] & 0x0F) << 8);
  t.hFront = d[8] | (((d[11] >> 6) & 3) << 8);
  t.hSync = d[9] | (((d[11] >> 4) & 3) << 8);
  t.vFront = (d[10] >> 4) | (((d[11] >> 2) & 3) << 4);
  t.vSync = (d[10] & 0x0F) | ((d[11] & 3) << 4);
  t.hImageMm = d[12] | ((d[14] >> 4) << 8);
  t.vImageMm = d[13] | ((d[14] & 0x0F) << 8);
  t.hBorder = d[15];
  t.vBorder = d[16];
  // The back porch is what remains of the blanking: 280 - 88 - 44 with no border is 148. It comes
  // out negative if the bytes claim more porch, sync and border than blanking.
  t.hBack = hBlank - t.hFront - t.hSync - 2 * t.hBorder;
  t.vBack = vBlank - t.vFront - t.vSync - 2 * t.vBorder;
  t.interlaced = (d[17] & 0x80) != 0;
  // Polarities are only defined for digital separate sync; other kinds read
  // as negative.
  const bool separate = (d[17] & 0x18) == 0x18;
  t.vSyncPositive = separate && (d[17] & 0x04);
  // Asks for the 0x10 bit alone where the vertical polarity needs both: a flag byte of 0x12 reads
  // as positive horizontal and negative vertical.
  t.hSyncPositive = (d[17] & 0x10) && (d[17] & 0x02);
  return t;
}

// Shows the height of the frame and the rate of the fields: DMT 0x0F reads "1024x768i @ 86.96 Hz
// (44.90 MHz)".
std::string Describe(const Timing& t) {
  char text[96];
  std::snprintf(text, sizeof text, "%dx%d%s @ %.2f Hz (%.2f MHz)", t.hActive, t.FrameHeight(),
                t.interlaced ? "i" : "", t.RefreshHz(), t.pixelClockKHz / 1000.0);
  return text;
}

}  // namespace edid

namespace edid {

std::optional<StandardMode> DecodeStandardMode(std::uint8_t first, std::uint8_t second, int version,
                                               int revision) {
  // 01 01 marks an unused pair; a first byte of 00 or 01 (a width of 248 or
  // 256) is no mode either, only a misspelt mark.
  if (first <= 0x01) return std::nullopt;
  StandardMode m;
  // The byte counts steps of 8 pixels from 248: 0x61 is (97 + 31) x 8 = 1024, and 0xFF reaches
  // 2288.
  m.width = (first + 31) * 8;
  switch (second >> 6) {
    case 0:
      // The one ratio that depends on the EDID version: square before 1.3, 16:10 from then on.
      m.height = (version == 1 && revision < 3) ? m.width : m.width * 10 / 16;
      break;
    case 1:
      m.height = m.width * 3 / 4;
      break;
    case 2:
      m.height = m.width * 4 / 5;
      break;
    default:
      m.height = m.width * 9 / 16;
  }
  // The lower six bits reach from 60 to 123 Hz. This stays the rate the bits say even where the
  // DMT timing found below runs at another.
  m.refreshHz = (second & 0x3F) + 60;
  // The DMT list gives most of its modes a two-byte code, and the code
  // decides: 61 4C is 1024x768 at 70 Hz though its rate bits say 72. Aspect
  // code 0 means 1:1 before EDID 1.3, so those codes need 1.3 on.
  m.dmt = (second >> 6) || version > 1 || revision >= 3 ? FindDmtByCode(first, second) : nullptr;
  // The standard field keeps its default of Dmt on this path; it is set only when a formula is
  // used.
  if (m.dmt) {
    m.timing = m.dmt->ToTiming();
    return m;
  }
  // A DMT mode without a code (the reduced-blanking ones) is no standard
  // timing: a 1.4 EDID implies CVT for the rest, earlier ones GTF.
  const bool cvt = version == 1 && revision >= 4;
  m.standard = cvt ? TimingStandard::Cvt : TimingStandard::Gtf;
  // GtfFormula is used, not CalculateGtf, so a small mode with a negative front porch still gets
  // its clock and rates. The timing may be left empty while size and rate are still returned.
  m.timing = cvt ? CalculateCvt(m.width, m.height, m.refreshHz, false)
                 : GtfFormula(m.width, m.height, m.refreshHz, false);
  return m;
}

}  // namespace edid
