#include "EdidBlocks.h"

#include "EdidBase.h"
#include "EdidCea.h"

namespace edid {

namespace {

std::string BaseField(const std::uint8_t*, int i) { return BaseFieldName(i); }

// A block of a kind without a field map: its tag, its checksum and its data.
std::string OpaqueField(const std::uint8_t* block, int i) {
  if (i == 0) return "extension tag";
  if (i == 127) return "checksum";
  return ExtensionName(block) + " data";
}

const BlockKindInfo kBase = {BlockKind::Base, -1, "base", nullptr, BaseField};
const BlockKindInfo kUnknown = {BlockKind::Other, -1, "unknown", nullptr, OpaqueField};

const BlockKindInfo kExtensions[] = {
    {BlockKind::Cea861, kCeaTag, "CEA-861", CheckCea, CeaFieldName},
    {BlockKind::Other, 0x10, "VTB-EXT", nullptr, OpaqueField},
    {BlockKind::Other, 0x40, "DI-EXT", nullptr, OpaqueField},
    {BlockKind::Other, 0x50, "LS-EXT", nullptr, OpaqueField},
    {BlockKind::Other, 0x60, "DPVL-EXT", nullptr, OpaqueField},
    {BlockKind::DisplayId, 0x70, "DisplayID", nullptr, OpaqueField},
    {BlockKind::BlockMap, 0xF0, "Block Map", nullptr, OpaqueField},
    {BlockKind::Other, 0xFF, "manufacturer-specific", nullptr, OpaqueField},
};

}  // namespace

const BlockKindInfo& KindOf(const std::uint8_t* block, std::size_t index) {
  if (index == 0) return kBase;
  for (const BlockKindInfo& k : kExtensions)
    if (block[0] == k.tag) return k;
  return kUnknown;
}

const BlockKindInfo& KindOf(const Bytes& image, std::size_t index) {
  return KindOf(Block(image, index), index);
}

// Passing index 1 forces the lookup by tag; with 0 the answer would be the base row.
bool IsCeaBlock(const std::uint8_t* block) { return KindOf(block, 1).kind == BlockKind::Cea861; }

std::string ExtensionName(const std::uint8_t* block) {
  // Tested before the tag, since a copied base block starts with 0x00 and would otherwise be
  // reported as an unknown tag.
  if (HasHeaderPattern(block)) return "copy of a base block";
  const BlockKindInfo& kind = KindOf(block, 1);
  // Compares addresses, which works because KindOf returns references to the table rows, not
  // copies.
  return &kind == &kUnknown ? "unknown tag " + Hex2(block[0]) : kind.name;
}

}  // namespace edid
