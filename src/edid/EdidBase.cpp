#include "EdidBase.h"

#include "Timings.h"

namespace edid {

namespace {

// Descriptor text: up to 13 characters, ended by a line feed, padded with
// spaces.
std::string DescriptorText(const std::uint8_t* descriptor) {
  std::string text;
  for (int i = 5; i < 18 && descriptor[i] != 0x0A; ++i) {
    const char c = static_cast<char>(descriptor[i]);
    text += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// Gives nullopt when the 18 bytes are no detailed timing, as with a display descriptor. The height
// is that of the whole frame, also for an interlaced mode.
std::optional<DetailedTiming> DecodeTiming(const std::uint8_t* d) {
  const std::optional<Timing> timing = DecodeDescriptor(d);
  if (!timing) return std::nullopt;
  DetailedTiming t;
  t.hActive = timing->hActive;
  t.vActive = timing->FrameHeight();
  t.interlaced = timing->interlaced;
  t.pixelClockMHz = timing->pixelClockKHz / 1000.0;
  t.refreshHz = timing->RefreshHz();
  return t;
}

BaseInfo DecodeBase(const std::uint8_t* b) {
  BaseInfo info;
  const unsigned id = (b[8] << 8) | b[9];
  for (int shift : {10, 5, 0}) {
    const unsigned letter = (id >> shift) & 0x1F;
    // 1 is A; codes past Z read as the characters that follow it ("MS_").
    info.manufacturer += static_cast<char>('@' + letter);
  }
  info.productCode = b[10] | (b[11] << 8);
  info.serialNumber = b[12] | (b[13] << 8) | (b[14] << 16) | (static_cast<std::uint32_t>(b[15]) << 24);
  info.week = b[16];
  info.year = 1990 + b[17];
  info.version = b[18];
  info.revision = b[19];
  info.digital = (b[20] & 0x80) != 0;
  info.extensionCount = b[126];
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t* d = b + 54 + 18 * k;
    if (d[0] != 0 || d[1] != 0) {
      if (k == 0) info.preferred = DecodeTiming(d);
      continue;
    }
    if (d[3] == 0xFC && info.monitorName.empty()) info.monitorName = DescriptorText(d);
    if (d[3] == 0xFF && info.serialText.empty()) info.serialText = DescriptorText(d);
  }
  return info;
}

std::string BaseFieldName(int i) {
  struct Range {
    int first, last;
    const char* name;
  };
  static const Range kRanges[] = {
      {0, 7, "header"},
      {8, 9, "manufacturer ID"},
      {10, 11, "product code"},
      {12, 15, "serial number"},
      {16, 16, "week"},
      {17, 17, "year"},
      {18, 18, "version"},
      {19, 19, "revision"},
      {20, 20, "video input"},
      {21, 21, "horizontal size"},
      {22, 22, "vertical size"},
      {23, 23, "gamma"},
      {24, 24, "features"},
      {25, 34, "colour characteristics"},
      {35, 37, "established timings"},
      {38, 53, "standard timings"},
      {54, 71, "descriptor 1"},
      {72, 89, "descriptor 2"},
      {90, 107, "descriptor 3"},
      {108, 125, "descriptor 4"},
      {126, 126, "extension count"},
      {127, 127, "checksum"},
  };
  // Both ends of a range are inclusive and the table covers 0 to 127 without gaps, so "?" comes
  // back only for an index outside the block.
  for (const Range& r : kRanges)
    if (i >= r.first && i <= r.last) return r.name;
  return "?";
}

}  // namespace edid
