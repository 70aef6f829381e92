#include "model/Kinds.h"

#include <algorithm>

#include "base/Base.h"
#include "cta/Cea.h"
#include "displayid/private/Blocks.h"
#include "displayid/private/DisplayId.h"
#include "other/private/Vtb.h"
#include "report/Json.h"
#include "report/private/JsonWriter.h"

namespace edid {

namespace {

std::string BaseField(const std::uint8_t*, int i) { return BaseFieldName(i); }

std::string CeaJson(const Bytes& image, std::size_t n) { return CeaBlockJson(Block(image, n)); }
std::string DisplayIdBlockJson(const Bytes& image, std::size_t n) { return DisplayIdJson(Block(image, n)); }

// A kind without a JSON form of its own gives its name.
std::string OpaqueJson(const Bytes& image, std::size_t n) {
  return ", \"type\": " + JsonString(ExtensionName(Block(image, n)));
}

// A block map's entries name the kind of each block they list.
std::string BlockMapJson(const Bytes& image, std::size_t n) {
  const std::uint8_t* b = Block(image, n);
  std::string out = ", \"type\": " + JsonString(ExtensionName(b)) + ", \"blockMap\": [";
  std::uint8_t named[128] = {};
  bool first = true;
  for (int i = 1; i < 127; ++i) {
    if (!b[i]) continue;
    named[0] = b[i];
    out += std::string(first ? "" : ", ") + "{\"block\": " + std::to_string(n + static_cast<std::size_t>(i)) +
           ", \"tag\": " + std::to_string(b[i]) + ", \"name\": " + JsonString(ExtensionName(named)) + "}";
    first = false;
  }
  return out + "]";
}

// A block of a kind without a field map: its tag, its checksum and its data.
std::string OpaqueField(const std::uint8_t* block, int i) {
  if (i == 0) return "extension tag";
  if (i == 127) return "checksum";
  return ExtensionName(block) + " data";
}

// A block of a kind this library does not decode: named, shown in hex.
void OpaqueDecode(const std::uint8_t* block, DecodedBlock& out) {
  const BlockKindInfo& kind = KindOf(block, out.index);
  out.kind = kind.kind;
  out.title = "Block " + std::to_string(out.index) + ": " + ExtensionName(block);
  DecodedSection data{"Data (not decoded)", 0, 127, {}};
  data.fields.push_back({"Tag", Hex2(block[0]), 0, 1, {}});
  for (int row = 1; row < 127; row += 16) {
    std::string hex;
    const int end = std::min(row + 16, 127);
    for (int i = row; i < end; ++i)
      hex += std::string(i > row ? " " : "") + HexDigit(block[i] >> 4) + HexDigit(block[i]);
    data.fields.push_back(
        {"Bytes " + std::to_string(row) + "-" + std::to_string(end - 1), hex, row, end - row, {}});
  }
  out.sections.push_back(std::move(data));
  DecodedSection tail{"Checksum", 127, 1, {}};
  tail.fields.push_back({"Checksum", ChecksumVerdict(block), 127, 1, {}});
  out.sections.push_back(std::move(tail));
}

// A block map names the tag of each block after it, one a byte: the first
// map's byte 1 names block 2, a second map's (at block 128) block 129.
void BlockMapDecode(const std::uint8_t* block, DecodedBlock& out) {
  out.kind = BlockKind::BlockMap;
  out.title = "Block " + std::to_string(out.index) + ": Block Map";
  DecodedSection map{"Blocks", 1, 126, {}};
  std::uint8_t named[128] = {};
  for (int i = 1; i < 127; ++i) {
    if (!block[i]) continue;
    named[0] = block[i];
    map.fields.push_back({"Block " + std::to_string(out.index + static_cast<std::size_t>(i)),
                          ExtensionName(named) + " (" + Hex2(block[i]) + ")",
                          i,
                          1,
                          {}});
  }
  if (map.fields.empty()) map.fields.push_back({"Blocks", "none named", 1, 126, {}});
  out.sections.push_back(std::move(map));
  DecodedSection tail{"Checksum", 127, 1, {}};
  tail.fields.push_back({"Checksum", ChecksumVerdict(block), 127, 1, {}});
  out.sections.push_back(std::move(tail));
}

std::string BlockMapField(const std::uint8_t*, int i) {
  if (i == 0) return "extension tag";
  if (i == 127) return "checksum";
  return "tag of the block " + std::to_string(i) + " after the map";
}

const BlockKindInfo kBase = {BlockKind::Base,
                             -1,
                             "base",
                             DecodeBaseFields,
                             CheckBase,
                             BaseField,
                             [](const Bytes& image, std::size_t) { return BaseBlockJson(image); },
                             Severity::None,
                             ""};
const BlockKindInfo kUnknown = {BlockKind::Other,  -1,          "unknown",  OpaqueDecode,
                                nullptr,           OpaqueField, OpaqueJson, Severity::NotConformant,
                                "of no known kind"};

// Every tag a standard gives a block. EDID 2.0's extension is deprecated;
// DPVL-EXT is defined, but no source reads it; a manufacturer's own block
// is allowed, though only its maker can read it.
const BlockKindInfo kExtensions[] = {
    {BlockKind::Cea861, kCeaTag, "CEA-861", DecodeCeaFields, CheckCea, CeaFieldName, CeaJson, Severity::None,
     ""},
    {BlockKind::Other, kVtbTag, "VTB-EXT", OpaqueDecode, nullptr, OpaqueField, OpaqueJson, Severity::None,
     ""},
    {BlockKind::Other, 0x20, "EDID 2.0", OpaqueDecode, nullptr, OpaqueField, OpaqueJson,
     Severity::NotConformant, "deprecated, not to be used"},
    {BlockKind::Other, 0x40, "DI-EXT", OpaqueDecode, nullptr, OpaqueField, OpaqueJson, Severity::None, ""},
    {BlockKind::Other, 0x50, "LS-EXT", OpaqueDecode, nullptr, OpaqueField, OpaqueJson, Severity::None, ""},
    {BlockKind::Other, 0x60, "DPVL-EXT", OpaqueDecode, nullptr, OpaqueField, OpaqueJson,
     Severity::NotConformant, "a kind no source reads"},
    {BlockKind::DisplayId, kDisplayIdTag, "DisplayID", DecodeDisplayIdFields, CheckDisplayId,
     DisplayIdFieldName, DisplayIdBlockJson, Severity::None, ""},
    {BlockKind::BlockMap, 0xF0, "Block Map", BlockMapDecode, nullptr, BlockMapField, BlockMapJson,
     Severity::None, ""},
    {BlockKind::Other, 0xFF, "manufacturer-specific", OpaqueDecode, nullptr, OpaqueField, OpaqueJson,
     Severity::Warning, "only its maker can read it"},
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

bool IsCeaBlock(const std::uint8_t* block) { return KindOf(block, 1).kind == BlockKind::Cea861; }

std::string ExtensionName(const std::uint8_t* block) {
  if (HasHeaderPattern(block)) return "copy of a base block";
  const BlockKindInfo& kind = KindOf(block, 1);
  return &kind == &kUnknown ? "unknown tag " + Hex2(block[0]) : kind.name;
}

CheckFinding ExtensionStanding(const std::uint8_t* block, int index) {
  // A copy of the base block is no extension, whatever its first byte says.
  const BlockKindInfo& kind = HasHeaderPattern(block) ? kUnknown : KindOf(block, 1);
  const std::string name = ExtensionName(block);
  if (kind.severity == Severity::None) return Passed(index, "extension " + name, "unknown-extension", 0, 1);
  const std::string text =
      &kind == &kUnknown ? "extension of no known kind: " + name : "extension " + name + ": " + kind.standing;
  return Fault(index, kind.severity, text, "unknown-extension", 0, 1);
}

}  // namespace edid
