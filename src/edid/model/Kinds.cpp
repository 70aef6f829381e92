/*
 * Joins each kind of block to the functions that parse, encode, print, check and name it, and
 * looks the kinds up. Raw bytes are looked up by place and first byte, a parsed value by the
 * variant alternative it holds; either way the answer is kBase or what KindOfTag finds. Thin
 * adapters turn a BlockView into what a row's reader takes: the typed value where the reader works
 * on the model, else the encoded bytes. Rows are shared constants, and kUnknown is recognised by
 * its address, so they must travel by reference and never as copies.
 */
#include "model/Kinds.h"

#include <algorithm>
#include <type_traits>

#include "base/Base.h"
#include "cta/Cea.h"
#include "displayid/private/Blocks.h"
#include "displayid/private/DisplayId.h"
#include "displayid/private/Kind.h"
#include "model/Blocks.h"
#include "model/private/ImageBytes.h"
#include "model/private/ModelKinds.h"
#include "other/private/Kinds.h"
#include "other/private/Vtb.h"
#include "report/Json.h"
#include "report/private/JsonWriter.h"

namespace edid {

namespace {

// The readers of the kinds that still lay out the block's bytes.
const BaseBlock& BaseValue(const BlockView& v) { return std::get<BaseBlock>(v.Value().value); }
// Reach these readers through the kind KindOf gives for the same value: std::get throws
// std::bad_variant_access when the block holds another alternative.
void BaseDecode(const BlockView& v, DecodedBlock& out) { DecodeBaseFields(BaseValue(v), out); }
void BaseCheck(const BlockView& v, std::vector<CheckFinding>& f) {
  CheckBase(BaseValue(v), static_cast<int>(v.index), f);
}
std::string BaseField(const BlockView&, int i) { return BaseFieldName(i); }
// The base block's JSON is made from the whole model encoded as an image, not from block 0 alone.
std::string BaseJson(const BlockView& v) { return BaseBlockJson(Encode(v.model)); }

// Encoded() returns a temporary that lives until the end of the full expression, so its data()
// pointer is good for the call but must not be kept.
void CeaDecode(const BlockView& v, DecodedBlock& out) { DecodeCeaFields(v.Encoded().data(), out); }
void CeaCheck(const BlockView& v, std::vector<CheckFinding>& f) {
  CheckCea(v.Encoded().data(), static_cast<int>(v.index), f);
}
std::string CeaField(const BlockView& v, int i) { return CeaFieldName(v.Encoded().data(), i); }
std::string CeaJson(const BlockView& v) { return CeaBlockJson(v.Encoded().data()); }

// DisplayID's readers read its model.
const DisplayIdBlock& DisplayIdOf(const BlockView& v) { return std::get<DisplayIdBlock>(v.Value().value); }
void DisplayIdDecode(const BlockView& v, DecodedBlock& out) { DecodeDisplayIdFields(DisplayIdOf(v), out); }
void DisplayIdCheck(const BlockView& v, std::vector<CheckFinding>& f) {
  CheckDisplayId(DisplayIdOf(v), static_cast<int>(v.index), f);
}
std::string DisplayIdField(const BlockView& v, int i) { return DisplayIdFieldName(DisplayIdOf(v), i); }
std::string DisplayIdBlockJson(const BlockView& v) { return DisplayIdJson(DisplayIdOf(v)); }

// A kind without a JSON form of its own gives its name.
std::string OpaqueJson(const BlockView& v) {
  return ", \"type\": " + JsonString(ExtensionName(v.Encoded().data()));
}

// A block map's entries name the kind of each block they list.
std::string BlockMapJson(const BlockView& v) {
  // Works from two forms of the block: the typed tags for the list, and the encoded bytes because
  // ExtensionName takes a block.
  const auto& map = std::get<BlockMapBlock>(v.Value().value);
  std::string out = ", \"type\": " + JsonString(ExtensionName(v.Encoded().data())) + ", \"blockMap\": [";
  // ExtensionName wants a block, not a tag, so a zeroed dummy block gets each tag in byte 0 and is
  // named in its place.
  std::uint8_t named[128] = {};
  // The index cannot tell which entry comes first, since zero tags are skipped and the first one
  // listed may be anywhere.
  bool first = true;
  for (std::size_t i = 0; i < map.tags.size(); ++i) {
    // A zero tag names no block, yet it still counts as a position: a map at block 1 with tags
    // 0x02, 0, 0x40 lists blocks 2 and 4.
    if (!map.tags[i]) continue;
    named[0] = static_cast<std::uint8_t>(map.tags[i]);
    out += std::string(first ? "" : ", ") + "{\"block\": " + std::to_string(v.index + i + 1) +
           ", \"tag\": " + std::to_string(map.tags[i]) + ", \"name\": " + JsonString(ExtensionName(named)) +
           "}";
    first = false;
  }
  return out + "]";
}

// A block of a kind without a field map: its tag, its checksum and its data.
std::string OpaqueField(const BlockView& v, int i) {
  if (i == 0) return "extension tag";
  if (i == 127) return "checksum";
  return ExtensionName(v.Encoded().data()) + " data";
}

// A block of a kind this library does not decode: named, shown in hex.
void OpaqueDecode(const BlockView& v, DecodedBlock& out) {
  // Kept in a local because `block` points into it for the rest of the function.
  const Bytes bytes = v.Encoded();
  const std::uint8_t* block = bytes.data();
  // The index must be set in `out` before this runs; at 0 the lookup would give the base block's
  // kind.
  const BlockKindInfo& kind = KindOf(block, out.index);
  out.kind = kind.kind;
  out.title = "Block " + std::to_string(out.index) + ": " + ExtensionName(block);
  DecodedSection data{"Data (not decoded)", 0, 127, {}};
  data.fields.push_back({"Tag", Hex2(block[0]), 0, 1, {}});
  // Rows of 16 bytes start at 1, since byte 0 is shown as the tag, and stop before the checksum:
  // 1-16, 17-32 and so on, with 113-126 as a last row of 14.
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
void BlockMapDecode(const BlockView& v, DecodedBlock& out) {
  // The kind and title are set directly, as only the block map's row leads here.
  const auto& m = std::get<BlockMapBlock>(v.Value().value);
  out.kind = BlockKind::BlockMap;
  out.title = "Block " + std::to_string(out.index) + ": Block Map";
  DecodedSection map{"Blocks", 1, 126, {}};
  std::uint8_t named[128] = {};
  for (std::size_t i = 0; i < m.tags.size(); ++i) {
    if (!m.tags[i]) continue;
    named[0] = static_cast<std::uint8_t>(m.tags[i]);
    // Tag i sits in byte i + 1, after the map's own tag. In a map at block 1, tag 2 is byte 3 and
    // names block 4.
    const int at = static_cast<int>(i) + 1;
    map.fields.push_back({"Block " + std::to_string(out.index + i + 1),
                          ExtensionName(named) + " (" + Hex2(m.tags[i]) + ")",
                          at,
                          1,
                          {}});
  }
  // A map full of zeros still gets one row, spanning all 126 tag bytes, so the section is not
  // empty.
  if (map.fields.empty()) map.fields.push_back({"Blocks", "none named", 1, 126, {}});
  out.sections.push_back(std::move(map));
  DecodedSection tail{"Checksum", 127, 1, {}};
  tail.fields.push_back({"Checksum", ChecksumVerdict(v.Encoded().data()), 127, 1, {}});
  out.sections.push_back(std::move(tail));
}

// Counts relative to the map, so the view is not needed: byte 3 is the third block after it,
// wherever the map stands.
std::string BlockMapField(const BlockView&, int i) {
  if (i == 0) return "extension tag";
  if (i == 127) return "checksum";
  return "tag of the block " + std::to_string(i) + " after the map";
}

// Stands for four members of BlockKindInfo in their declared order: parse, encode, writeJson,
// readJson. Reordering the struct means reordering this too.
#define RAW_MODEL ParseRawBlock, EncodeRawBlock, WriteRawJson, ReadRawJson
// Fills decode, check, fieldName and json, in that order; the null is the check, so callers must
// test it before calling.
#define OPAQUE_READERS OpaqueDecode, nullptr, OpaqueField, OpaqueJson

// Chosen by place or by a BaseBlock value, never by tag: KindOfTag does not return this row.
const BlockKindInfo kBase = {BlockKind::Base,
                             -1,
                             "base",
                             ParseBaseBlock,
                             EncodeBaseBlock,
                             WriteBaseJson,
                             ReadBaseJson,
                             BaseDecode,
                             BaseCheck,
                             BaseField,
                             BaseJson,
                             Severity::None,
                             ""};
// The one row for every tag the table below lacks. Callers compare its address to tell an unknown
// kind, so there must be a single instance.
const BlockKindInfo kUnknown = {
    BlockKind::Other, -1, "unknown", RAW_MODEL, OPAQUE_READERS, Severity::NotConformant, "of no known kind"};

// Every tag a standard gives a block. EDID 2.0's extension is deprecated;
// DPVL-EXT is defined, but no source reads it; a manufacturer's own block
// is allowed, though only its maker can read it.
const BlockKindInfo kExtensions[] = {
    {BlockKind::Cea861, kCeaTag, "CEA-861", ParseCtaValue, EncodeCtaValue, WriteCtaJson, ReadCtaJson,
     CeaDecode, CeaCheck, CeaField, CeaJson, Severity::None, ""},
    {BlockKind::Other, kVtbTag, "VTB-EXT", ParseVtbExtBlock, EncodeVtbExtBlock, WriteVtbExtJson,
     ReadVtbExtJson, OPAQUE_READERS, Severity::None, ""},
    {BlockKind::Other, 0x20, "EDID 2.0", RAW_MODEL, OPAQUE_READERS, Severity::NotConformant,
     "deprecated, not to be used"},
    {BlockKind::Other, 0x40, "DI-EXT", RAW_MODEL, OPAQUE_READERS, Severity::None, ""},
    {BlockKind::Other, 0x50, "LS-EXT", RAW_MODEL, OPAQUE_READERS, Severity::None, ""},
    {BlockKind::Other, 0x60, "DPVL-EXT", RAW_MODEL, OPAQUE_READERS, Severity::NotConformant,
     "a kind no source reads"},
    {BlockKind::DisplayId, kDisplayIdTag, "DisplayID", ParseDisplayIdBlock, EncodeDisplayIdBlock,
     WriteDisplayIdJson, ReadDisplayIdJson, DisplayIdDecode, DisplayIdCheck, DisplayIdField,
     DisplayIdBlockJson, Severity::None, ""},
    {BlockKind::BlockMap, 0xF0, "Block Map", ParseBlockMapBlock, EncodeBlockMapBlock, WriteBlockMapJson,
     ReadBlockMapJson, BlockMapDecode, nullptr, BlockMapField, BlockMapJson, Severity::None, ""},
    {BlockKind::Other, 0xFF, "manufacturer-specific", RAW_MODEL, OPAQUE_READERS, Severity::Warning,
     "only its maker can read it"},
};

#undef RAW_MODEL
#undef OPAQUE_READERS

}  // namespace

// Returned by value: a caller that needs a pointer into the bytes beyond one statement has to hold
// on to the result.
Bytes BlockView::Encoded() const { return BlockBytes(model, index); }

// The first match wins, so a tag may have one row only. Anything unlisted, -1 included, falls
// through to kUnknown, so there is always a row to refer to.
const BlockKindInfo& KindOfTag(int tag) {
  for (const BlockKindInfo& k : kExtensions)
    if (tag == k.tag) return k;
  return kUnknown;
}

const BlockKindInfo& KindOf(const ModelBlock& value, std::size_t) {
  // The value names its kind: a block encoded alone is block 0 of its own.
  if (std::holds_alternative<BaseBlock>(value.value)) return kBase;
  // std::visit needs the same return type from every alternative, hence the casts to int beside
  // the plain -1.
  const int tag = std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, CtaBlock>) return static_cast<int>(kCeaTag);
        if constexpr (std::is_same_v<T, DisplayIdBlock>) return kDisplayIdTag;
        if constexpr (std::is_same_v<T, VtbExtBlock>) return static_cast<int>(kVtbTag);
        if constexpr (std::is_same_v<T, BlockMapBlock>) return 0xF0;
        if constexpr (std::is_same_v<T, OtherBlock>) return v.tag;
        return -1;
      },
      value.value);
  // An OtherBlock keeps the row of a raw kind, so tag 0x40 is still DI-EXT. Under kCeaTag it must
  // not keep the row found: EncodeCtaValue would ask the variant for a CtaBlock and throw.
  // kUnknown's raw encoder writes its bytes back instead.
  const BlockKindInfo& kind = KindOfTag(tag);
  // A block carried as its bytes stays so, whatever kind its tag names.
  if (std::holds_alternative<OtherBlock>(value.value) && kind.parse != ParseRawBlock) return kUnknown;
  return kind;
}

const BlockKindInfo& KindOf(const std::uint8_t* block, std::size_t index) {
  return index == 0 ? kBase : KindOfTag(block[0]);
}

const BlockKindInfo& KindOf(const Bytes& image, std::size_t index) {
  return KindOf(Block(image, index), index);
}

// Index 1 stands for any extension, so that the tag decides; with 0 the answer would be the base
// kind whatever the bytes.
bool IsCeaBlock(const std::uint8_t* block) { return KindOf(block, 1).kind == BlockKind::Cea861; }

// The header test comes before the tag lookup, as a base block's first byte would otherwise be
// taken for a tag. An unknown kind is named with its tag, so two different unknown tags stay
// distinguishable.
std::string ExtensionName(const std::uint8_t* block) {
  if (HasHeaderPattern(block)) return "copy of a base block";
  const BlockKindInfo& kind = KindOf(block, 1);
  return &kind == &kUnknown ? "unknown tag " + Hex2(block[0]) : kind.name;
}

CheckFinding ExtensionStanding(const std::uint8_t* block, int index) {
  // A copy of the base block is no extension, whatever its first byte says.
  const BlockKindInfo& kind = HasHeaderPattern(block) ? kUnknown : KindOf(block, 1);
  // Agrees with the kind chosen above because ExtensionName makes the same header test first.
  const std::string name = ExtensionName(block);
  // Tag 0x40 passes as "extension DI-EXT", while 0x20 goes on to give "extension EDID 2.0:
  // deprecated, not to be used". A copied base block gives "extension of no known kind: copy of a
  // base block".
  if (kind.severity == Severity::None) return Passed(index, "extension " + name, "unknown-extension", 0, 1);
  const std::string text =
      &kind == &kUnknown ? "extension of no known kind: " + name : "extension " + name + ": " + kind.standing;
  return Fault(index, kind.severity, text, "unknown-extension", 0, 1);
}

}  // namespace edid
