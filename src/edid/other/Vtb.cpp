#include "other/private/Vtb.h"

#include <algorithm>

namespace edid {

namespace {
constexpr int kEnd = 127;  // the checksum
}

VtbBlock DecodeVtb(const std::uint8_t* b) {
  VtbBlock vtb;
  vtb.version = b[1];
  int at = 5;
  for (int k = 0; k < b[2] && at + 18 <= kEnd; ++k, at += 18) {
    Descriptor d;
    std::copy(b + at, b + at + 18, d.begin());
    vtb.dtds.push_back(d);
  }
  for (int k = 0; k < b[3] && at + 3 <= kEnd; ++k, at += 3)
    vtb.cvtCodes.push_back({b[at], b[at + 1], b[at + 2]});
  for (int k = 0; k < b[4] && at + 2 <= kEnd; ++k, at += 2) vtb.standards.push_back({b[at], b[at + 1]});
  return vtb;
}

void EncodeVtb(const VtbBlock& vtb, std::uint8_t* b) {
  b[0] = kVtbTag;
  b[1] = static_cast<std::uint8_t>(vtb.version);
  b[2] = static_cast<std::uint8_t>(vtb.dtds.size());
  b[3] = static_cast<std::uint8_t>(vtb.cvtCodes.size());
  b[4] = static_cast<std::uint8_t>(vtb.standards.size());
  std::uint8_t* at = b + 5;
  for (const Descriptor& d : vtb.dtds) at = std::copy(d.begin(), d.end(), at);
  for (const CvtCode& c : vtb.cvtCodes) at = std::copy(c.begin(), c.end(), at);
  for (const StandardCode& s : vtb.standards) at = std::copy(s.begin(), s.end(), at);
  std::fill(at, b + kEnd, 0);
}

}  // namespace edid
