// Video timings from their formulas and tables: the VESA DMT list, CVT 1.2
// (standard blanking, reduced blanking v1 and v2) and GTF, and the 18-byte
// detailed timing descriptor that carries one timing in an EDID.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace edid {

enum class TimingStandard { Dmt, Cvt, CvtRb, CvtRb2, Gtf };

// One timing as a descriptor holds it. Vertical values of an interlaced
// timing count the lines of one field; the half line between the fields is
// implied.
struct Timing {
  std::uint32_t pixelClockKHz = 0;
  int hActive = 0, hFront = 0, hSync = 0, hBack = 0, hBorder = 0;
  int vActive = 0, vFront = 0, vSync = 0, vBack = 0, vBorder = 0;
  bool interlaced = false;
  bool hSyncPositive = false, vSyncPositive = false;
  int hImageMm = 0, vImageMm = 0;

  // A descriptor's blanking takes in both borders; its porches do not.
  int HBlank() const { return hFront + hSync + hBack + 2 * hBorder; }
  int VBlank() const { return vFront + vSync + vBack + 2 * vBorder; }
  int HTotal() const { return hActive + HBlank(); }
  double VTotal() const { return vActive + VBlank() + (interlaced ? 0.5 : 0.0); }
  int FrameHeight() const { return interlaced ? 2 * vActive : vActive; }
  // Fields per second for an interlaced timing, frames per second otherwise.
  double RefreshHz() const;
  bool operator==(const Timing&) const = default;
};

struct DmtMode {
  int id;
  int width, height;  // height of the frame
  bool interlaced;
  bool reducedBlanking;
  std::uint32_t pixelClockKHz;
  struct Side {
    int front, sync, back;
    bool positive;
    int border;
  } h, v;  // vertical values per field

  Timing ToTiming() const;
};

std::span<const DmtMode> DmtModes();
const DmtMode* FindDmt(int id);
// The mode the DMT list gives a standard timing's two-byte code; null for a
// code it lists none for.
const DmtMode* FindDmtByCode(std::uint8_t first, std::uint8_t second);
// The listed mode of this size and rate: a whole rate is the one the mode's
// rounds to, a fractional one is within 0.05 % of it; a mode with standard blanking comes
// before a reduced one of the same rate.
const DmtMode* FindDmt(int width, int height, double refreshHz, bool interlaced);

// How far a typed rate may lie from an exact 1000/1001 one: 59.94 and 23.98
// are read as 60000/1001 and 24000/1001.
constexpr double kNtscSlackHz = 0.005;
// The whole rate a fractional one is 1000/1001 of (60 for 59.94); none for
// a whole rate or any other.
std::optional<int> NtscWholeRate(double refreshHz);

// Height is that of the frame; the rate is per field for an interlaced mode.
// Empty for sizes or rates the formulas cannot work with.
std::optional<Timing> CalculateCvt(int width, int height, double refreshHz, bool interlaced,
                                   TimingStandard blanking = TimingStandard::Cvt);
std::optional<Timing> CalculateGtf(int width, int height, double refreshHz, bool interlaced);
// What the GTF formula gives, as a standard timing names it: a small mode's
// front porch comes out negative, which no descriptor can hold, but its
// clock and rates stand.
std::optional<Timing> GtfFormula(int width, int height, double refreshHz, bool interlaced);

// The mode a standard timing's two bytes name: the DMT mode of its code,
// else (the code names none) what CVT gives it in a 1.4 EDID and GTF in an
// earlier one. Empty for an unused pair.
struct StandardMode {
  int width = 0, height = 0, refreshHz = 0;
  std::optional<Timing> timing;  // empty where the formula cannot work with the size
  const DmtMode* dmt = nullptr;
  TimingStandard standard = TimingStandard::Dmt;
};
std::optional<StandardMode> DecodeStandardMode(std::uint8_t first, std::uint8_t second, int version,
                                               int revision);

// What a user asks for: "1920x1080@60", "1920x1080i@60,gtf", "2560x1440@59.95,rb".
struct ModeRequest {
  int width = 0, height = 0;
  double refreshHz = 0;
  bool interlaced = false;
  // Without a standard a listed DMT mode is taken, else CVT; a 1000/1001
  // rate (59.94) takes the CTA or DMT timing of the whole rate with its clock
  // scaled when no mode is listed at the rate itself.
  std::optional<TimingStandard> standard;
};

std::optional<ModeRequest> ParseModeRequest(const std::string& text, std::string& error);
std::optional<Timing> CalculateTiming(const ModeRequest& request, std::string& error);

const char* StandardName(TimingStandard standard);
// "cvt", "rb", "rb2", "gtf", "dmt"
const char* StandardSuffix(TimingStandard standard);

using Descriptor = std::array<std::uint8_t, 18>;

// Empty, with the reason, when a field does not fit its bits (the pixel clock
// is held in 10 kHz units, at most 655.35 MHz). The clock is rounded to the
// nearest 10 kHz; sync is digital separate.
std::optional<Descriptor> EncodeDescriptor(const Timing& timing, std::string& error);
// In 10 kHz units: a descriptor with a lower clock holds no timing.
constexpr int kMinDescriptorClock = 1000;
// Empty for a descriptor with a zero pixel clock (a display descriptor), or
// one under 10 MHz (invalid data).
std::optional<Timing> DecodeDescriptor(const std::uint8_t* descriptor);

// "2560x1440 @ 59.95 Hz, 241.50 MHz"
std::string Describe(const Timing& timing);

}  // namespace edid
