// The base block (block 0): identity, input, the preferred timing and the
// display descriptors. Every read stays inside the block, so damaged data
// decodes to odd values, never to a read out of bounds.
#pragma once

#include <optional>
#include <string>

#include "EdidFrame.h"

namespace edid {

struct DetailedTiming {
  int hActive = 0;
  int vActive = 0;  // lines per frame (both fields when interlaced)
  bool interlaced = false;
  double pixelClockMHz = 0;
  double refreshHz = 0;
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
  std::optional<DetailedTiming> preferred;  // descriptor 1 when it is a timing
  std::string monitorName;                  // descriptor tag 0xFC
  std::string serialText;                   // descriptor tag 0xFF
  int extensionCount = 0;                   // byte 126
};

BaseInfo DecodeBase(const std::uint8_t* block);
std::optional<DetailedTiming> DecodeTiming(const std::uint8_t* descriptor);

// Name of the base block's field at byte `i` ("product code", "descriptor 2").
std::string BaseFieldName(int i);

}  // namespace edid
