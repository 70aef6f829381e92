/*
 * Turns a VTB-EXT block into lists of raw entry bytes and writes such lists back. DecodeVtb parses
 * the block into its model and VtbOf encodes each entry again, so an edit can drop entries and
 * hand the lists to EncodeVtb. The model's stored counts are not taken over.
 */
#include "other/private/Vtb.h"

#include <algorithm>

#include "model/private/ModelKinds.h"
#include "other/private/Fields.h"
#include "other/private/Kinds.h"

namespace edid {

namespace {
constexpr int kEnd = 127;  // the checksum
}  // namespace

VtbBlock VtbOf(const VtbExtBlock& model) {
  VtbBlock vtb;
  vtb.version = model.version;
  for (const DescriptorValue& d : model.dtds) {
    Descriptor bytes{};
    EncodeDescriptor(d, bytes.data());
    vtb.dtds.push_back(bytes);
  }
  for (const CvtCodeValue& c : model.cvtCodes) {
    CvtCode bytes{};
    BitWriter w{bytes.data()};
    CvtCodeLayout(w, const_cast<CvtCodeValue&>(c));
    vtb.cvtCodes.push_back(bytes);
  }
  for (const BaseBlock::StandardCode& s : model.standards) {
    // An unused standard timing keeps the filler pair 01 01.
    StandardCode bytes{0x01, 0x01};
    if (!s.unused) {
      BitWriter w{bytes.data()};
      StandardFields(w, const_cast<BaseBlock::StandardCode&>(s));
    }
    vtb.standards.push_back(bytes);
  }
  return vtb;
}

VtbBlock DecodeVtb(const std::uint8_t* b) { return VtbOf(std::get<VtbExtBlock>(ParseVtbExtBlock(b).value)); }

void EncodeVtb(const VtbBlock& vtb, std::uint8_t* b) {
  b[0] = kVtbTag;
  b[1] = static_cast<std::uint8_t>(vtb.version);
  // Counts come from the list lengths. With 2, 1 and 3 entries the lists end at 5 + 36 + 3 + 6 =
  // 50, and bytes 50 to 126 become zero.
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
