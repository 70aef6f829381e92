// The base block (block 0) as its readers see it: identity, input, the
// preferred timing and the display descriptors, read from the parsed block
// (model/Model.h), so damaged data decodes to odd values, never to a read
// out of bounds.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Frame.h"
#include "model/Model.h"
#include "report/Fields.h"
#include "timings/Modes.h"
#include "timings/Timings.h"

namespace edid {

struct DetailedTiming {
  int hActive = 0;
  int vActive = 0;  // lines per frame (both fields when interlaced)
  bool interlaced = false;
  double pixelClockMHz = 0;
  double refreshHz = 0;
};

struct Chromaticity {
  double redX = 0, redY = 0, greenX = 0, greenY = 0, blueX = 0, blueY = 0, whiteX = 0, whiteY = 0;
};

// A mode named by two bytes of the standard timings (or of a 0xFA
// descriptor): its size and whole rate, and the timing it stands for, from
// the DMT list or else the formula the EDID version implies.
struct StandardTiming {
  int offset = 0;  // of the two bytes, within the block
  VideoMode mode;
  std::string origin;  // "DMT 0x52", "CVT", "GTF"
};

// One of the four 18-byte descriptors of the base block, or a detailed timing
// of an extension.
struct DescriptorSlot {
  int slot = 0;      // 1 to 4 in the base block; in order in an extension
  int offset = 0;    // within the block
  int tag = -1;      // byte 3 of a display descriptor; -1 for a detailed timing
  std::string kind;  // "detailedTiming", "rangeLimits", "productName", ...
  // A display descriptor: not a timing, nor invalid data.
  bool Display() const { return tag >= 0 && kind != "invalid"; }
  bool Holds(int t) const { return Display() && tag == t; }
  // Nothing in it: a dummy descriptor or eighteen zeros.
  bool Free() const { return kind == "dummy" || kind == "empty"; }
};

struct TimingSlot {
  int slot = 0;
  int offset = 0;
  Timing timing;
  std::uint8_t flags = 0;     // byte 17: interlace, stereo and the sync kind
  bool digitalInput = false;  // of the base block's video input: sync code 00 then means DE only
  bool DigitalSeparateSync() const { return (flags & 0x18) == 0x18; }
};

struct RangeLimits {
  int offset = 0;
  int minVHz = 0, maxVHz = 0, minHKHz = 0, maxHKHz = 0;
  double maxPixelClockMHz = 0;  // 0: not given (clock byte 0)
  std::string kind;             // "bare limits", "default GTF", "secondary GTF", "CVT"
  bool operator==(const RangeLimits&) const = default;
};

struct BaseInfo {
  std::string manufacturer;  // three letters
  unsigned productCode = 0;
  std::uint32_t serialNumber = 0;
  int week = 0;  // 0 when not given, 0xFF marks a model year
  int year = 0;  // 1990 + byte 17
  int version = 0;
  int revision = 0;
  bool digital = false;
  // Byte 24: bit 2 names sRGB the default colour space; bit 0 promises
  // continuous frequencies (1.4) or GTF timings within the ranges (1.3).
  bool srgbDefault = false;
  bool continuousFrequency = false;
  std::optional<DetailedTiming> preferred;  // descriptor 1 when it is a timing
  std::string monitorName;                  // descriptor tag 0xFC
  std::string serialText;                   // descriptor tag 0xFF
  // The same as stored, each byte as it is (for JSON, which escapes them).
  std::string monitorNameBytes, serialTextBytes;
  int extensionCount = 0;  // byte 126

  // Basic display parameters.
  std::optional<std::pair<int, int>> screenSizeCm;  // width, height; none when either is 0
  std::optional<double> gamma;                      // none when byte 23 is 0xFF
  Chromaticity chromaticity;
  std::vector<EstablishedMode> established;     // bytes 35 to 37 as set
  int manufacturerTimings = 0;                  // bits 6 to 0 of byte 37
  std::vector<StandardTiming> standardTimings;  // of bytes 38 to 53, unused pairs left out
  std::vector<DescriptorSlot> descriptors;      // the four slots
  std::vector<TimingSlot> detailedTimings;
  std::optional<RangeLimits> rangeLimits;
  std::vector<EstablishedMode> establishedIII;    // of every 0xF7 descriptor, bytes within the block
  std::vector<StandardTiming> standardTimingIds;  // of 0xFA descriptors, offsets within the block
  std::vector<StandardTiming> cvtCodes;           // each rate of each 0xF8 code, offsets of the 3 bytes

  // The offset of the first of descriptors 2 to 4 that is free (the first
  // belongs to the preferred timing).
  std::optional<int> FreeDescriptor() const;
};

BaseInfo DecodeBase(const BaseBlock& block);
// Block 0 of the model; nothing for an image without one.
BaseInfo DecodeBase(const EdidModel& model);

// A detailed timing descriptor's timing: the porches behind the sync from
// the blanking, the polarities where its sync kind defines them.
Timing TimingOf(const DetailedTimingDescriptor& descriptor);
// Its byte 17: interlace, stereo, the sync kind and the two bits after it.
std::uint8_t FlagsOf(const DetailedTimingDescriptor& descriptor);
DetailedTiming DecodeTiming(const DetailedTimingDescriptor& descriptor);

// Name of the base block's field at byte `i` ("product code", "descriptor 2").
std::string BaseFieldName(int i);

// A standard timing's two bytes; empty for an unused pair (01 01, 00 00).
// The EDID version decides the 16:10 / 1:1 meaning of aspect code 0 and the
// formula of a mode the DMT list lacks.
std::optional<StandardTiming> DecodeStandardTiming(const std::uint8_t* pair, int version, int revision);
std::optional<StandardTiming> DecodeStandardTiming(const BaseBlock::StandardCode& code, int version,
                                                   int revision);
// The detailed timing at `descriptor`, as `show` prints it on one line.
std::string DescribeTimingSlot(const TimingSlot& slot);
// The range-limits descriptor (tag 0xFD); `revision` of the EDID decides
// the 1.4 offsets.
RangeLimits DecodeRangeLimits(const DisplayDescriptor& descriptor, int revision);

// The base block's sections for the decode tree.
void DecodeBaseFields(const BaseBlock& block, DecodedBlock& out);
// The base block's own checks: the preferred-timing flag and the texts of
// the name and serial descriptors.
void CheckBase(const BaseBlock& block, int index, std::vector<CheckFinding>& findings);
// The same for the kinds table, which hands every kind its block's bytes.
void DecodeBaseFields(const std::uint8_t* block, DecodedBlock& out);
void CheckBase(const std::uint8_t* block, int index, std::vector<CheckFinding>& findings);
// A CVT 3-byte code's fields: the mode's size, the rates it marks (bits 4
// to 0: 50, 60, 75, 85 Hz, 60 Hz reduced blanking) and the preferred rate.
// Empty for an all-zero code.
struct CvtCodeFields {
  int width = 0, lines = 0;
  std::uint8_t rates = 0;
  int preferredHz = 0;
};
std::optional<CvtCodeFields> ReadCvtCode(const std::uint8_t* code);
// The modes of one CVT 3-byte code (a descriptor's bytes 6 to 17 hold four):
// one for each rate it marks, with the offset `at` of its bytes.
std::vector<StandardTiming> DecodeCvtCode(const std::uint8_t* code, int at);
// The code without the rates `drop` names, its preferred rate moved to one
// that stays; empty when no rate stays.
using CvtCode = std::array<std::uint8_t, 3>;
std::optional<CvtCode> TrimCvtCode(const CvtCode& code,
                                   const std::function<bool(const StandardTiming&)>& drop);
// "1920x1080 @ 60 Hz"
std::string ModeText(const VideoMode& mode);
// The mode of a detailed timing.
VideoMode ModeOf(const Timing& timing);

}  // namespace edid
