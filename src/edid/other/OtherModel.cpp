/*
 * Converts two kinds of 128-byte extension block, tags 0x10 and 0xF0, between raw bytes, a typed
 * value held in a ModelBlock, and JSON. For the first kind, parser, encoder, JSON writer and JSON
 * reader walk shared field lists with different visitors, so a field's key, bits and form are
 * stated once; the second kind is a plain list of tags and is copied directly. The encoders and
 * writers take the value out with std::get, so it must already hold the matching type. The readers
 * assign `value` only once everything has been accepted, and otherwise return false with the key
 * path in `error`.
 */
#include <algorithm>

#include "model/private/JsonFields.h"
#include "model/private/ModelFields.h"
#include "model/private/ModelKinds.h"
#include "other/private/Fields.h"
#include "other/private/Kinds.h"

namespace edid {

namespace {

constexpr int kVtbTag = 0x10;
constexpr int kBlockMapTag = 0xF0;
// Also the end of the entry area: entries and padding share bytes 5 to 126, which is 122 bytes.
constexpr int kChecksum = 127;

// Takes a non-const block because the reading visitors assign to it. The encoder and the JSON
// writer cast const away to use the same list; their visitors only read the members.
template <class V>
void VtbHeaderFields(V& v, VtbExtBlock& t) {
  v.Num("version", t.version, {{1, 0, 8}});
  v.Num("dtdCount", t.dtdCount, {{2, 0, 8}});
  v.Num("cvtCount", t.cvtCount, {{3, 0, 8}});
  v.Num("standardCount", t.standardCount, {{4, 0, 8}});
  v.Num("checksum", t.checksum, {{127, 0, 8}});
}

// A list of the entries of one kind: each an object, or null for a standard
// timing's unused pair.
template <class T, class Write>
void PutList(JsonValue& object, const char* key, const std::vector<T>& items, Write write) {
  // An empty vector still gives an empty list, not a missing key, since ListAt refuses a document
  // without the key.
  JsonValue list;
  list.kind = JsonValue::Array;
  for (const T& item : items) list.items.push_back(write(item));
  Put(object, key, std::move(list));
}

// A missing key, a value that is not a list and a list that is too long all give nullptr and the
// same message.
const JsonValue* ListAt(const JsonValue& object, const std::string& prefix, const char* key, std::size_t max,
                        std::string& error, std::vector<std::string>* stored) {
  if (stored) stored->push_back(prefix + key);
  const JsonValue* list = object.Find(key);
  if (!list || list->kind != JsonValue::Array || list->items.size() > max) {
    error = prefix + key + ": a list of at most " + std::to_string(max);
    return nullptr;
  }
  return list;
}

}  // namespace

ModelBlock ParseVtbExtBlock(const std::uint8_t* b) {
  VtbExtBlock t;
  BitReader r{b};
  VtbHeaderFields(r, t);
  // One cursor runs through all three lists, so each starts where the one before it stopped.
  int at = 5;
  // The count byte can claim more than fits. With a count of 10 the loop stops after 6 entries, as
  // 5 + 6 * 18 = 113 and a seventh would end at 131, past the checksum. `dtdCount` itself stays
  // 10.
  for (int k = 0; k < t.dtdCount && at + 18 <= kChecksum; ++k, at += 18)
    t.dtds.push_back(ParseDescriptor(b + at));
  for (int k = 0; k < t.cvtCount && at + 3 <= kChecksum; ++k, at += 3) {
    CvtCodeValue c;
    BitReader cr{b + at};
    CvtCodeLayout(cr, c);
    t.cvtCodes.push_back(c);
  }
  for (int k = 0; k < t.standardCount && at + 2 <= kChecksum; ++k, at += 2) {
    BaseBlock::StandardCode s;
    // The pair 01 01 marks an unused slot. It is kept in the list, undecoded, so that later
    // entries hold their positions.
    s.unused = b[at] == 0x01 && b[at + 1] == 0x01;
    if (!s.unused) {
      BitReader sr{b + at};
      StandardFields(sr, s);
    }
    t.standards.push_back(s);
  }
  // Whatever follows the last entry is kept, so encoding can give it back. One entry of each kind
  // ends at 5 + 18 + 3 + 2 = 28 and leaves 99 bytes here.
  t.padding.assign(b + at, b + kChecksum);
  return {t};
}

void EncodeVtbExtBlock(const ModelBlock& value, std::uint8_t* b) {
  const auto& t = std::get<VtbExtBlock>(value.value);
  // BitWriter changes only the bits of its own runs, so the block is cleared first to leave
  // nothing of the caller's buffer behind.
  std::fill(b, b + 128, 0);
  b[0] = kVtbTag;
  BitWriter w{b};
  VtbHeaderFields(w, const_cast<VtbExtBlock&>(t));
  // Entries past the checksum are not written: the reader checks they fit.
  std::uint8_t scratch[kChecksum + 18] = {};
  std::size_t at = 5;
  for (const DescriptorValue& d : t.dtds) {
    EncodeDescriptor(d, scratch + at);
    at += 18;
  }
  for (const CvtCodeValue& c : t.cvtCodes) {
    BitWriter cw{scratch + at};
    CvtCodeLayout(cw, const_cast<CvtCodeValue&>(c));
    at += 3;
  }
  for (const BaseBlock::StandardCode& s : t.standards) {
    if (s.unused) {
      scratch[at] = scratch[at + 1] = 0x01;
    } else {
      BitWriter sw{scratch + at};
      StandardFields(sw, const_cast<BaseBlock::StandardCode&>(s));
    }
    at += 2;
  }
  for (std::uint8_t c : t.padding)
    if (at < kChecksum) scratch[at++] = c;
  // Copies bytes 5 to 126 only: the header and the checksum are already in place from the field
  // list. The checksum is the stored one, not one computed from these bytes.
  std::copy(scratch + 5, scratch + kChecksum, b + 5);
}

void WriteVtbExtJson(const ModelBlock& value, JsonValue& object) {
  const auto& t = std::get<VtbExtBlock>(value.value);
  Put(object, "tag", NumberValue(kVtbTag));
  JsonWriter w{object};
  VtbHeaderFields(w, const_cast<VtbExtBlock&>(t));
  PutList(object, "vtbTimings", t.dtds, [](const DescriptorValue& d) {
    JsonValue entry = Object();
    if (const auto* timing = std::get_if<DetailedTimingDescriptor>(&d.value)) {
      WriteDtd(*timing, entry, false);
    } else {
      // A descriptor that is not a timing is written as its 18 bytes in hex. ReadVtbExtJson tells
      // the two sorts of entry apart by the presence of "bytes".
      std::uint8_t bytes[18] = {};
      EncodeDescriptor(d, bytes);
      Put(entry, "bytes", Str(Hex(Bytes(bytes, bytes + 18))));
    }
    return entry;
  });
  PutList(object, "cvtCodes", t.cvtCodes, [](const CvtCodeValue& c) {
    JsonValue entry = Object();
    JsonWriter cw{entry};
    CvtCodeLayout(cw, const_cast<CvtCodeValue&>(c));
    return entry;
  });
  PutList(object, "standardTimingCodes", t.standards, [](const BaseBlock::StandardCode& s) {
    JsonValue entry;
    if (!s.unused) {
      entry = Object();
      JsonWriter sw{entry};
      StandardFields(sw, const_cast<BaseBlock::StandardCode&>(s));
    }
    return entry;
  });
  // Padding of zeros alone is left out; the reader fills it in again when the key is absent.
  if (std::any_of(t.padding.begin(), t.padding.end(), [](std::uint8_t c) { return c != 0; }))
    Put(object, "padding", Str(Hex(t.padding)));
}

bool ReadVtbExtJson(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                    std::vector<std::string>* stored) {
  VtbExtBlock t;
  JsonReader r{object, prefix, error, stored};
  VtbHeaderFields(r, t);
  if (!error.empty()) return false;
  // Each limit is what 122 bytes hold of that kind alone: 6 of 18, 40 of 3 or 61 of 2. The mix is
  // checked further down. A later list is looked up only if the earlier one was found, so the
  // first error is the one reported.
  const JsonValue* dtds = ListAt(object, prefix, "vtbTimings", 6, error, stored);
  const JsonValue* cvts = dtds ? ListAt(object, prefix, "cvtCodes", 40, error, stored) : nullptr;
  const JsonValue* standards =
      cvts ? ListAt(object, prefix, "standardTimingCodes", 61, error, stored) : nullptr;
  if (!standards) return false;
  for (std::size_t k = 0; k < dtds->items.size(); ++k) {
    const JsonValue& entry = dtds->items[k];
    const std::string at = prefix + "vtbTimings." + std::to_string(k) + ".";
    if (entry.Find("bytes")) {
      Bytes bytes;
      if (!ReadHex(entry, at, "bytes", 18, bytes, false, error, stored)) return false;
      // The first two bytes are read low byte first, and values below 1000 count as no clock: e7
      // 03 (999) passes, e8 03 (1000) is refused.
      if (bytes.size() != 18 || (bytes[0] | (bytes[1] << 8)) >= 1000) {
        error = at + "bytes: 18 bytes whose first two give no clock";
        return false;
      }
      t.dtds.push_back(ParseDescriptor(bytes.data()));
      continue;
    }
    DetailedTimingDescriptor d;
    if (!ReadDtd(entry, at, d, error, stored)) return false;
    t.dtds.push_back({d});
  }
  for (std::size_t k = 0; k < cvts->items.size(); ++k) {
    CvtCodeValue c;
    JsonReader cr{cvts->items[k], prefix + "cvtCodes." + std::to_string(k) + ".", error, stored};
    CvtCodeLayout(cr, c);
    if (!error.empty()) return false;
    t.cvtCodes.push_back(c);
  }
  for (std::size_t k = 0; k < standards->items.size(); ++k) {
    BaseBlock::StandardCode s;
    s.unused = standards->items[k].kind == JsonValue::Null;
    if (!s.unused) {
      JsonReader sr{standards->items[k], prefix + "standardTimingCodes." + std::to_string(k) + ".", error,
                    stored};
      StandardFields(sr, s);
      if (!error.empty()) return false;
    }
    t.standards.push_back(s);
  }
  // Six timings, four CVT codes and one standard timing take 108 + 12 + 2 = 122 bytes and fill the
  // block, leaving no room for padding.
  const std::size_t bytes = 18 * t.dtds.size() + 3 * t.cvtCodes.size() + 2 * t.standards.size();
  if (!ReadHex(object, prefix, "padding", 122, t.padding, true, error, stored)) return false;
  if (bytes + t.padding.size() > 122) {
    error = prefix + "vtbTimings: the entries take " + std::to_string(bytes + t.padding.size()) +
            " bytes; a block holds 122";
    return false;
  }
  // The check above has already refused entries over 122 bytes, so the subtraction cannot wrap. A
  // single timing gets 104 zeros. Padding that was given keeps its own length, and the encoder
  // leaves zeros after it.
  if (!object.Find("padding")) t.padding.assign(122 - bytes, 0);
  value.value = std::move(t);
  return true;
}

ModelBlock ParseBlockMapBlock(const std::uint8_t* b) {
  BlockMapBlock m;
  std::copy(b + 1, b + kChecksum, m.tags.begin());
  m.checksum = b[kChecksum];
  return {m};
}

void EncodeBlockMapBlock(const ModelBlock& value, std::uint8_t* b) {
  const auto& m = std::get<BlockMapBlock>(value.value);
  // No clearing is needed here: the tag, the 126 entries and the checksum cover all 128 bytes.
  b[0] = kBlockMapTag;
  for (std::size_t i = 0; i < m.tags.size(); ++i) b[1 + i] = static_cast<std::uint8_t>(m.tags[i]);
  b[kChecksum] = static_cast<std::uint8_t>(m.checksum);
}

void WriteBlockMapJson(const ModelBlock& value, JsonValue& object) {
  const auto& m = std::get<BlockMapBlock>(value.value);
  Put(object, "tag", NumberValue(kBlockMapTag));
  JsonValue tags;
  tags.kind = JsonValue::Array;
  for (int tag : m.tags) tags.items.push_back(NumberValue(tag));
  Put(object, "blockTags", std::move(tags));
  Put(object, "checksum", NumberValue(m.checksum));
}

bool ReadBlockMapJson(const JsonValue& object, const std::string& prefix, ModelBlock& value,
                      std::string& error, std::vector<std::string>* stored) {
  BlockMapBlock m;
  if (stored) stored->push_back(prefix + "blockTags");
  const JsonValue* tags = object.Find("blockTags");
  // The length must match exactly, because an entry's position is its meaning: entry i is byte 1 +
  // i of the block.
  if (!tags || tags->kind != JsonValue::Array || tags->items.size() != m.tags.size()) {
    error = prefix + "blockTags: a list of 126 tags";
    return false;
  }
  for (std::size_t i = 0; i < m.tags.size(); ++i) {
    const std::optional<std::int64_t> tag = tags->items[i].AsInteger();
    if (!tag || *tag < 0 || *tag > 0xFF) {
      error = prefix + "blockTags." + std::to_string(i) + ": a tag from 0 to 255";
      return false;
    }
    m.tags[i] = static_cast<int>(*tag);
  }
  if (!ReadNumber(object, prefix, "checksum", 0xFF, m.checksum, false, error, stored)) return false;
  value.value = m;
  return true;
}

}  // namespace edid
