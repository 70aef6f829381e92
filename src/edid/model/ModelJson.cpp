/*
 * Turns a decoded EDID model into a JSON document and back, and tells which document paths hold
 * stored data and which are derived. Writing enters at AddModelKeys, which picks a kind for each
 * block and lets that kind's writer add the block's keys; reading enters at Read, which does the
 * reverse and stops at the first error. The fixed field lists, such as DtdFields and BaseFields,
 * are visited by a writer in one direction and a reader in the other, so both sides agree on keys.
 * The readers share one error string, which must be empty on entry, and an optional list of the
 * paths they consume. StoredPaths runs the same readers just to collect that list, and RoleOf uses
 * it to explain derived paths.
 */
#include "model/ModelJson.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "cta/DataBlocks.h"
#include "model/Kinds.h"
#include "model/private/JsonFields.h"
#include "model/private/ModelFields.h"

namespace edid {

namespace {

// WriteBase writes the header key only when a block's bytes differ from these, and ReadBase falls
// back to them when the key is absent.
constexpr std::uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The text descriptors: a name, a serial, a data string.
bool IsTextTag(int tag) { return tag == 0xFC || tag == 0xFE || tag == 0xFF; }

}  // namespace

// The position in this array is the stored sync code: WriteDtd indexes by it and ReadDtd searches
// for the text to get it back, so the order is part of the format.
const char* const kSyncNames[4] = {"analog composite", "bipolar analog composite", "digital composite",
                                   "digital separate"};

// A detailed timing's object: the document's keys are the porches behind
// the sync and the frame height; the stored blanking comes from them.
// A digital input's code 00 means a panel driven by data enable alone.
constexpr const char* kDeOnly = "DE only";

// The cast is there because DtdFields takes one mutable reference for readers and writers alike.
void WriteDtd(const DetailedTimingDescriptor& d, JsonValue& object, bool digitalInput) {
  JsonWriter w{object};
  DtdFields(w, const_cast<DetailedTimingDescriptor&>(d));
  // Fills a key only while it is absent or null, so a value the document already shows is kept.
  auto put = [&](const char* key, JsonValue v) {
    JsonValue* slot = At(object, key, true);
    if (slot->kind == JsonValue::Null) *slot = std::move(v);
  };
  // Code 0 has two spellings, chosen by the input type, and both read back as 0. The mask keeps
  // the index within the four names.
  put("sync", Str(d.sync == 0 && digitalInput ? kDeOnly : kSyncNames[d.sync & 3]));
  // Keys the document always had, written here for a timing it lacked.
  put("vActive", NumberValue(d.interlaced ? 2 * d.vActive : d.vActive));
  // The border is counted twice because it lies on both sides of the picture. With hBlank 280,
  // hFront 88, hSync 44 and no border, hBack is 280 - 88 - 44 = 148. When porch and sync exceed
  // the blanking the result is negative, and ReadDtd accepts that as long as the total fits.
  put("hBack", NumberValue(d.hBlank - d.hFront - d.hSync - 2 * d.hBorder));
  put("vBack", NumberValue(d.vBlank - d.vFront - d.vSync - 2 * d.vBorder));
}

// Rebuilds the stored timing in a fixed order: sync, then the plain fields, then the totals. The
// totals need the porches, sync widths, borders and interlace flag, so DtdFields has to run before
// them. On failure d may be partly filled.
bool ReadDtd(const JsonValue& object, const std::string& prefix, DetailedTimingDescriptor& d,
             std::string& error, std::vector<std::string>* stored) {
  const JsonValue* sync = object.Find("sync");
  // -1 stands for no match, which covers a missing key, a value that is not a string and an
  // unknown text alike.
  d.sync = -1;
  for (int i = 0; i < 4; ++i)
    if (sync && sync->kind == JsonValue::String && sync->text == kSyncNames[i]) d.sync = i;
  if (sync && sync->kind == JsonValue::String && sync->text == kDeOnly) d.sync = 0;
  if (d.sync < 0) {
    error = prefix +
            "sync: one of \"analog composite\", \"bipolar analog composite\", \"digital composite\", "
            "\"digital separate\" (or \"DE only\")";
    return false;
  }
  if (stored) stored->push_back(prefix + "sync");
  JsonReader r{object, prefix, error, stored};
  DtdFields(r, d);
  // DtdFields reports trouble through the shared error string rather than a return value, which is
  // why the string must be empty when this function is entered.
  if (!error.empty()) return false;
  std::int64_t frame = 0, hBack = 0, vBack = 0;
  // These three are read as 64-bit numbers, not straight into d, because they need converting
  // first and the sums below must not overflow an int.
  for (auto [key, out] : {std::pair{"vActive", &frame}, {"hBack", &hBack}, {"vBack", &vBack}}) {
    if (stored) stored->push_back(prefix + key);
    const JsonValue* v = object.Find(key);
    const std::optional<std::int64_t> n = v ? v->AsInteger() : std::nullopt;
    if (!n) {
      error = prefix + key + (v ? ": not a whole number" : ": missing");
      return false;
    }
    *out = *n;
  }
  // The stored height is that of one field, half the frame, so an odd frame height could not be
  // halved without losing a line.
  if (d.interlaced && frame % 2) {
    error = prefix + "vActive: an interlaced frame has an even number of lines";
    return false;
  }
  // Undoes WriteDtd: an interlaced 1080 is stored as 540, and a back porch of 148 with front porch
  // 88 and sync 44 gives a blanking of 280 again.
  const std::int64_t lines = d.interlaced ? frame / 2 : frame;
  const std::int64_t hBlank = hBack + d.hFront + d.hSync + 2 * d.hBorder;
  const std::int64_t vBlank = vBack + d.vFront + d.vSync + 2 * d.vBorder;
  // The blanking totals are named by their back porch key, since the document has no key for the
  // total itself.
  const std::pair<const char*, std::int64_t> checks[] = {
      {"vActive", lines}, {"hBack", hBlank}, {"vBack", vBlank}};
  // The descriptor has 12 bits for each of these, so 4095 is the largest. The check must come
  // before the narrowing casts below.
  for (const auto& [key, value] : checks)
    if (value < 0 || value > 0xFFF) {
      error = prefix + key + ": the timing's totals do not fit a detailed timing descriptor";
      return false;
    }
  d.vActive = static_cast<int>(lines);
  d.hBlank = static_cast<int>(hBlank);
  d.vBlank = static_cast<int>(vBlank);
  // The clock counts units of 10 kHz, so 1000 is 10 MHz. ReadDisplay refuses reserved bytes that
  // reach the same value, which keeps the two descriptor kinds apart once they are bytes.
  if (d.clock < 1000) {
    error = prefix + "pixelClockKHz: a detailed timing runs at 10 MHz or more";
    return false;
  }
  return true;
}

namespace {

constexpr int kRangeLimitsTag = 0xFD;
// Bytes 11 to 17 when the timing support byte gives them no fields.
const std::uint8_t kLimitsPadding[7] = {0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};

// Lays a display descriptor out as its 18 bytes, with a short payload filled up with zeros. The
// reserved value is not carried over, so this suits descriptors whose d.zero is 0, which
// WriteDisplay checks before it gets here.
std::array<std::uint8_t, 18> DescriptorBytes(const DisplayDescriptor& d) {
  std::array<std::uint8_t, 18> b{};
  b[3] = static_cast<std::uint8_t>(d.tag);
  b[4] = static_cast<std::uint8_t>(d.byte4);
  for (std::size_t i = 0; i < 13 && i < d.payload.size(); ++i) b[5 + i] = d.payload[i];
  return b;
}

// A range-limits descriptor's fields, under "limits"; bytes 11 to 17 that
// no field names go to "limitsPadding" when they are not the usual ones.
void WriteRangeLimits(const DisplayDescriptor& d, JsonValue& object) {
  // The layout is defined on bytes, so the descriptor is flattened first. The same layout then
  // runs twice: once to take the fields out of the bytes, once to write them as JSON.
  std::array<std::uint8_t, 18> b = DescriptorBytes(d);
  RangeLimitsFields r;
  BitReader reader{b.data()};
  RangeLimitsLayout(reader, r);
  JsonValue* limits = At(object, "limits", true);
  *limits = Object();
  JsonWriter w{*limits};
  RangeLimitsLayout(w, r);
  // Support values 0x02 and 0x04 give bytes 11 to 17 fields of their own, so there is no padding
  // to report for them. ReadRangeLimits tests the same two values.
  if (r.support != 0x02 && r.support != 0x04 && !std::equal(b.begin() + 11, b.end(), kLimitsPadding))
    *At(object, "limitsPadding", true) = Str(Hex(Bytes(b.begin() + 11, b.end())));
}

// Goes from JSON to fields to bytes, then cuts byte 4 and the payload out of those bytes. That is
// why a range-limits descriptor needs no byte4 key of its own.
bool ReadRangeLimits(const JsonValue& object, const std::string& prefix, DisplayDescriptor& d,
                     std::string& error, std::vector<std::string>* stored) {
  const JsonValue* limits = object.Find("limits");
  if (!limits || limits->kind != JsonValue::Object) {
    error = prefix + "limits: missing";
    return false;
  }
  RangeLimitsFields r;
  JsonReader reader{*limits, prefix + "limits.", error, stored};
  RangeLimitsLayout(reader, r);
  if (!error.empty()) return false;
  std::array<std::uint8_t, 18> b{};
  // The padding goes in before the BitWriter runs; copied afterwards it would overwrite the fields
  // that some support values place in bytes 11 to 17.
  std::copy(std::begin(kLimitsPadding), std::end(kLimitsPadding), b.begin() + 11);
  Bytes padding;
  if (r.support != 0x02 && r.support != 0x04) {
    if (!ReadHex(object, prefix, "limitsPadding", 7, padding, true, error, stored)) return false;
    // The key is optional, so the length is checked only when it is present; without it the usual
    // padding stays.
    if (object.Find("limitsPadding")) {
      if (padding.size() != 7) {
        error = prefix + "limitsPadding: 7 bytes";
        return false;
      }
      std::copy(padding.begin(), padding.end(), b.begin() + 11);
    }
  }
  BitWriter writer{b.data()};
  RangeLimitsLayout(writer, r);
  d.byte4 = b[4];
  d.payload.assign(b.begin() + 5, b.end());
  return true;
}

void WriteDisplay(const DisplayDescriptor& d, JsonValue& object) {
  auto put = [&](const char* key, JsonValue v) {
    JsonValue* slot = At(object, key, true);
    if (slot->kind == JsonValue::Null) *slot = std::move(v);
  };
  put("tag", NumberValue(d.tag));
  if (d.zero) put("reserved", NumberValue(d.zero));
  // For a range-limits descriptor byte 4 belongs to the fields under "limits", so writing it here
  // too would state it twice.
  if (d.byte4 && !(d.tag == kRangeLimitsTag && d.zero == 0)) put("byte4", NumberValue(d.byte4));
  // A range-limits tag with a nonzero reserved value is not decoded: it falls through to the hex
  // payload below, and ReadDisplay makes the same choice.
  if (d.tag == kRangeLimitsTag && d.zero == 0) {
    WriteRangeLimits(d, object);
    return;
  }
  if (!IsTextTag(d.tag)) {
    put("payload", Str(Hex(d.payload)));
    return;
  }
  // Text runs to a line feed; what follows is spaces unless it says otherwise.
  std::size_t end = 0;
  while (end < d.payload.size() && d.payload[end] != 0x0A) ++end;
  // A payload of "ABC", a line feed and nine spaces becomes the text "ABC" with no textPadding. A
  // 13-character text has no line feed and leaves rest empty, which also counts as usual.
  put("text", Str(std::string(d.payload.begin(), d.payload.begin() + static_cast<std::ptrdiff_t>(end))));
  Bytes rest(d.payload.begin() + static_cast<std::ptrdiff_t>(end), d.payload.end());
  Bytes usual(rest.size(), 0x20);
  if (!usual.empty()) usual[0] = 0x0A;
  if (rest != usual) put("textPadding", Str(Hex(rest)));
}

bool ReadDisplay(const JsonValue& object, const std::string& prefix, DisplayDescriptor& d, std::string& error,
                 std::vector<std::string>* stored) {
  if (!ReadNumber(object, prefix, "tag", 0xFF, d.tag, false, error, stored) ||
      !ReadNumber(object, prefix, "reserved", 0xFFFFFF, d.zero, true, error, stored) ||
      !ReadNumber(object, prefix, "byte4", 0xFF, d.byte4, true, error, stored))
    return false;
  // The low 16 bits of the reserved value are bytes 0 and 1, where a detailed timing has its
  // clock. Up to 999 they cannot be taken for a timing that ReadDtd would accept.
  if ((d.zero & 0xFFFF) >= 1000) {
    error = prefix + "reserved: bytes 0 and 1 would read as a timing's clock";
    return false;
  }
  if (d.tag == kRangeLimitsTag && d.zero == 0) return ReadRangeLimits(object, prefix, d, error, stored);
  if (!IsTextTag(d.tag)) {
    if (!ReadHex(object, prefix, "payload", 13, d.payload, false, error, stored)) return false;
    // A shorter payload is filled with zeros, so the descriptor always leaves here with 13 bytes.
    d.payload.resize(13, 0);
    return true;
  }
  if (stored) stored->push_back(prefix + "text");
  const JsonValue* text = object.Find("text");
  if (!text || text->kind != JsonValue::String || text->text.size() > 13) {
    error = prefix + "text: a text of at most 13 characters";
    return false;
  }
  // The text goes in first because its length decides how much padding may follow: "ABC" leaves
  // room for 10 bytes.
  d.payload.assign(text->text.begin(), text->text.end());
  Bytes rest;
  if (!ReadHex(object, prefix, "textPadding", 13 - d.payload.size(), rest, true, error, stored)) return false;
  // Rebuilds the padding WriteDisplay leaves out: a line feed, then spaces. With 13 characters of
  // text nothing is left to pad.
  if (!object.Find("textPadding")) {
    rest.assign(13 - d.payload.size(), 0x20);
    if (!rest.empty()) rest[0] = 0x0A;
  }
  d.payload.insert(d.payload.end(), rest.begin(), rest.end());
  // Padding given explicitly must fill the descriptor exactly; it is refused rather than
  // stretched.
  if (d.payload.size() != 13) {
    error = prefix + "textPadding: text and padding make 13 bytes";
    return false;
  }
  return true;
}

// The descriptors of a block: the list of slots names each one's kind, and
// a detailed timing's fields sit in the block's `detailedTimings` list, in
// order.
void WriteDescriptors(const std::vector<const DescriptorValue*>& slots, JsonValue& block, bool kindsGiven,
                      bool digitalInput) {
  // Entries already in the document are completed in place, matched by position. With kindsGiven
  // they are expected to carry their "kind", which ReadDescriptors insists on; otherwise the kind
  // is set here, over any earlier value.
  JsonValue* list = At(block, "descriptors", true);
  if (list->kind == JsonValue::Null) list->kind = JsonValue::Array;
  JsonValue* timings = At(block, "detailedTimings", true);
  if (timings->kind == JsonValue::Null) timings->kind = JsonValue::Array;
  // Counts the detailed timings alone, apart from the slot number. Slots of timing, display,
  // timing fill detailedTimings 0 and 1, while the descriptors list keeps three entries.
  std::size_t timing = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // One push is enough, because i grows by one and the list already reaches up to it.
    if (list->items.size() <= i) list->items.push_back(Object());
    JsonValue& entry = list->items[i];
    if (const auto* t = std::get_if<DetailedTimingDescriptor>(&slots[i]->value)) {
      if (!kindsGiven) *At(entry, "kind", true) = Str("detailedTiming");
      if (timings->items.size() <= timing) timings->items.push_back(Object());
      WriteDtd(*t, timings->items[timing++], digitalInput);
    } else {
      if (!kindsGiven) *At(entry, "kind", true) = Str("display");
      WriteDisplay(std::get<DisplayDescriptor>(slots[i]->value), entry);
    }
  }
}

// Joins the two lists again into slots in their original order. A fixed of 0 accepts any number of
// descriptors; the base block passes 4. Results are appended to out, which is not cleared.
bool ReadDescriptors(const JsonValue& block, const std::string& prefix, std::size_t fixed,
                     std::vector<DescriptorValue>& out, std::string& error,
                     std::vector<std::string>* stored) {
  const JsonValue* list = block.Find("descriptors");
  const JsonValue* timings = block.Find("detailedTimings");
  if (!list || list->kind != JsonValue::Array || (fixed && list->items.size() != fixed)) {
    error = prefix + "descriptors: " + (fixed ? "a list of " + std::to_string(fixed) : std::string("a list"));
    return false;
  }
  std::size_t timing = 0;
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& entry = list->items[i];
    const std::string at = prefix + "descriptors." + std::to_string(i) + ".";
    if (stored) stored->push_back(at + "kind");
    const JsonValue* kind = entry.Find("kind");
    if (!kind || kind->kind != JsonValue::String) {
      error = at + "kind: missing";
      return false;
    }
    if (kind->text == "detailedTiming") {
      // Each timing entry takes the next item of detailedTimings, so the order of that list
      // matters and running out of items is an error.
      if (!timings || timings->kind != JsonValue::Array || timing >= timings->items.size()) {
        error = prefix + "detailedTimings: fewer timings than descriptors of kind \"detailedTiming\"";
        return false;
      }
      DetailedTimingDescriptor d;
      if (!ReadDtd(timings->items[timing], prefix + "detailedTimings." + std::to_string(timing) + ".", d,
                   error, stored))
        return false;
      ++timing;
      out.push_back({d});
    } else {
      DisplayDescriptor d;
      if (!ReadDisplay(entry, at, d, error, stored)) return false;
      out.push_back({d});
    }
  }
  // Leftover timings are refused too, since no slot would hold them and they would vanish from the
  // model without notice.
  if (timings && timings->kind == JsonValue::Array && timing != timings->items.size()) {
    error = prefix + "detailedTimings: more timings than descriptors of kind \"detailedTiming\"";
    return false;
  }
  return true;
}

void WriteBase(const BaseBlock& b, JsonValue& block) {
  auto put = [&](const char* key, JsonValue v) {
    JsonValue* slot = At(block, key, true);
    if (slot->kind == JsonValue::Null) *slot = std::move(v);
  };
  if (!std::equal(b.header.begin(), b.header.end(), kHeader))
    put("header", Str(Hex(Bytes(b.header.begin(), b.header.end()))));
  put("manufacturer", Str(b.manufacturer));
  if (b.manufacturerBit15) put("manufacturerReserved", FlagValue(true));
  JsonWriter w{block};
  BaseFields(w, const_cast<BaseBlock&>(b));
  JsonValue codes;
  codes.kind = JsonValue::Array;
  for (const BaseBlock::StandardCode& s : b.standardTimings) {
    JsonValue entry;
    // An unused pair stays in the list as null, so the others keep their positions among the
    // eight.
    if (!s.unused) {
      entry = Object();
      JsonWriter sw{entry};
      StandardFields(sw, const_cast<BaseBlock::StandardCode&>(s));
    }
    codes.items.push_back(entry);
  }
  put("standardTimingCodes", codes);
  std::vector<const DescriptorValue*> slots;
  for (const DescriptorValue& d : b.descriptors) slots.push_back(&d);
  // The input type is passed down because a timing's sync code 0 is worded differently for a
  // digital input.
  WriteDescriptors(slots, block, true, b.digital != 0);
}

bool ReadBase(const JsonValue& block, const std::string& prefix, BaseBlock& b, std::string& error,
              std::vector<std::string>* stored) {
  // Starts from the standard header, so a document without the key gets it; WriteBase omits the
  // key in just that case.
  Bytes header(kHeader, kHeader + 8);
  if (!ReadHex(block, prefix, "header", 8, header, true, error, stored)) return false;
  if (header.size() != 8) {
    error = prefix + "header: 8 bytes";
    return false;
  }
  std::copy(header.begin(), header.end(), b.header.begin());
  if (stored) stored->push_back(prefix + "manufacturer");
  const JsonValue* m = block.Find("manufacturer");
  // The 32 characters from '@' to '_' are what a 5-bit letter code can hold, 'A' being 1. The five
  // after 'Z' are accepted so that unusual codes survive a round trip.
  if (!m || m->kind != JsonValue::String || m->text.size() != 3 ||
      m->text.find_first_not_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_") != std::string::npos) {
    error = prefix + "manufacturer: three capital letters";
    return false;
  }
  b.manufacturer = m->text;
  if (stored) stored->push_back(prefix + "manufacturerReserved");
  const JsonValue* reserved = block.Find("manufacturerReserved");
  // A missing key, or a value that is not a boolean, counts as false; it is not an error.
  b.manufacturerBit15 = reserved && reserved->kind == JsonValue::Bool && reserved->boolean;
  JsonReader r{block, prefix, error, stored};
  BaseFields(r, b);
  if (!error.empty()) return false;
  if (stored) stored->push_back(prefix + "standardTimingCodes");
  const JsonValue* codes = block.Find("standardTimingCodes");
  if (!codes || codes->kind != JsonValue::Array || codes->items.size() != 8) {
    error = prefix + "standardTimingCodes: a list of 8";
    return false;
  }
  for (std::size_t k = 0; k < 8; ++k) {
    BaseBlock::StandardCode& s = b.standardTimings[k];
    s.unused = codes->items[k].kind == JsonValue::Null;
    if (s.unused) continue;
    JsonReader sr{codes->items[k], prefix + "standardTimingCodes." + std::to_string(k) + ".", error, stored};
    StandardFields(sr, s);
    if (!error.empty()) return false;
    // A pair with these values would be stored as the bytes that mark an unused one and would read
    // back as null, so the document must say null instead.
    if (s.hActive == 1 && s.aspect == 0 && s.refresh == 1) {
      error = prefix + "standardTimingCodes." + std::to_string(k) + ": 01 01 marks an unused pair: null";
      return false;
    }
  }
  std::vector<DescriptorValue> descriptors;
  // The fixed length of 4 guarantees that the copy below has one descriptor for each slot.
  if (!ReadDescriptors(block, prefix, 4, descriptors, error, stored)) return false;
  std::copy(descriptors.begin(), descriptors.end(), b.descriptors.begin());
  return true;
}

void WriteCta(const CtaBlock& c, JsonValue& block) {
  auto put = [&](JsonValue& object, const char* key, JsonValue v) {
    JsonValue* slot = At(object, key, true);
    if (slot->kind == JsonValue::Null) *slot = std::move(v);
  };
  put(block, "tag", NumberValue(2));
  JsonWriter w{block};
  CtaHeaderFields(w, const_cast<CtaBlock&>(c));
  JsonValue* list = At(block, "dataBlocks", true);
  if (list->kind == JsonValue::Null) list->kind = JsonValue::Array;
  // Data blocks and document entries are matched by position, so an existing list has to be in the
  // model's order.
  for (std::size_t i = 0; i < c.dataBlocks.size(); ++i) {
    if (list->items.size() <= i) list->items.push_back(Object());
    const CtaDataBlock& db = c.dataBlocks[i];
    put(list->items[i], "tag", NumberValue(db.tag));
    if (db.extendedTag >= 0) put(list->items[i], "extendedTag", NumberValue(db.extendedTag));
    const DataBlockKind* kind = KindOf(db);
    // The raw form is tested before the kind: a block kept as bytes is written as a payload even
    // if its kind has a codec. ReadCta likewise lets a payload win over typed fields.
    if (const auto* raw = std::get_if<RawDataBlock>(&db.value))
      put(list->items[i], "payload", Str(Hex(raw->bytes)));
    else if (kind && kind->codec && kind->codec->write)
      kind->codec->write(db.value, list->items[i]);
  }
  if (!c.dataBlockTail.empty()) put(block, "dataBlockTail", Str(Hex(c.dataBlockTail)));
  std::vector<const DescriptorValue*> slots;
  for (const DescriptorValue& d : c.descriptors) slots.push_back(&d);
  // The document's `descriptors` list of a CTA block is the model's own.
  WriteDescriptors(slots, block, false, false);
  // All-zero padding is left out because ReadCta can work out its length and fill it in again.
  if (!std::all_of(c.padding.begin(), c.padding.end(), [](std::uint8_t x) { return x == 0; }))
    put(block, "padding", Str(Hex(c.padding)));
}

// Whether a typed value read from the document is what its bytes give.
bool ReadsBack(const CtaDataBlock& db, const DataBlockKind& kind) {
  // Turns the value into payload bytes, parses them afresh and compares the JSON of both. The
  // variant index is compared first, because the codec's writer is only meaningful for a value of
  // its own type.
  const DataBlockValue again = ParseDataBlock(db.tag, db.extendedTag, DataBlockPayload(db));
  if (again.index() != db.value.index()) return false;
  JsonValue a = Object(), b = Object();
  kind.codec->write(db.value, a);
  kind.codec->write(again, b);
  return a.Dump() == b.Dump();
}

// Reads the header, the data blocks, the tail, the descriptors and the padding in turn while
// adding up their sizes. Missing padding is worked out last, once the rest is known.
bool ReadCta(const JsonValue& block, const std::string& prefix, CtaBlock& c, std::string& error,
             std::vector<std::string>* stored) {
  JsonReader r{block, prefix, error, stored};
  CtaHeaderFields(r, c);
  if (!error.empty()) return false;
  const JsonValue* list = block.Find("dataBlocks");
  if (!list || list->kind != JsonValue::Array) {
    error = prefix + "dataBlocks: a list";
    return false;
  }
  std::size_t bytes = 0;
  // An entry with none of the model's keys is one the collection's bytes
  // could not hold; the tail carries it.
  static const std::set<std::string> kDecoded = {"offset",      "name",   "tag",
                                                 "extendedTag", "length", "overruns"};
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& entry = list->items[i];
    // An entry without members passes this test as well, and is skipped without an error.
    if (std::all_of(entry.members.begin(), entry.members.end(),
                    [](const auto& m) { return kDecoded.count(m.first) != 0; }))
      continue;
    const std::string at = prefix + "dataBlocks." + std::to_string(i) + ".";
    CtaDataBlock db;
    if (!ReadNumber(entry, at, "tag", 7, db.tag, false, error, stored) ||
        !ReadNumber(entry, at, "extendedTag", 0xFF, db.extendedTag, true, error, stored))
      return false;
    // Tag 7 announces an extended tag. It may be absent only beside a payload, and the later check
    // then allows just an empty one: the first byte of a longer payload would read back as the
    // extended tag.
    if (db.tag == 7 && !entry.Find("extendedTag") && !entry.Find("payload")) {
      error = at + "extendedTag: missing";
      return false;
    }
    // Other tags have no extended tag, so a value given for one is dropped and takes no byte in
    // the size below.
    if (db.tag != 7) db.extendedTag = -1;
    // The kind is known from the tags and, for a vendor's block, its OUI.
    int oui = -1;
    if (const JsonValue* o = entry.Find("oui"); o && o->AsInteger()) oui = static_cast<int>(*o->AsInteger());
    const DataBlockKind* kind = FindDataBlockKind(db.tag, db.extendedTag, oui);
    // Raw bytes are used when the entry gives a payload, and also when no codec can read the kind.
    // In the second case the payload key is required.
    if (entry.Find("payload") || !kind || !kind->codec || !kind->codec->read) {
      RawDataBlock raw;
      if (!ReadHex(entry, at, "payload", 31, raw.bytes, false, error, stored)) return false;
      if (db.tag == 7 && db.extendedTag < 0 && !raw.bytes.empty()) {
        error = at + "extendedTag: missing";
        return false;
      }
      db.value = std::move(raw);
    } else if (!kind->codec->read(entry, at, db.value, error, stored)) {
      return false;
    } else if (!ReadsBack(db, *kind)) {
      // Flags that announce fields must agree with the fields given, or the
      // bytes would read back as something else.
      error = at.substr(0, at.size() - 1) + ": the fields and the flags that announce them disagree";
      return false;
    }
    // The extended tag takes one byte of the block's own length: a 10-byte payload with an
    // extended tag has size 11. With the header byte added below, it uses 12 bytes of the
    // collection.
    const std::size_t size = DataBlockPayload(db).size() + (db.extendedTag >= 0);
    if (size > 31) {
      error = at + (entry.Find("payload") ? "payload" : "tag") + ": a data block holds at most 31 bytes";
      return false;
    }
    bytes += 1 + size;
    c.dataBlocks.push_back(std::move(db));
  }
  if (!ReadHex(block, prefix, "dataBlockTail", 123, c.dataBlockTail, true, error, stored)) return false;
  if (!ReadDescriptors(block, prefix, 0, c.descriptors, error, stored)) return false;
  if (!ReadHex(block, prefix, "padding", 123, c.padding, true, error, stored)) return false;
  // A descriptor takes 18 bytes. Data blocks of 20 bytes in total and two descriptors make 56,
  // which leaves 67 bytes of padding.
  bytes += c.dataBlockTail.size() + 18 * c.descriptors.size() + c.padding.size();
  if (bytes > 123) {
    error = prefix + "dataBlocks: the data blocks and descriptors take " + std::to_string(bytes) +
            " bytes; a block holds 123";
    return false;
  }
  // The limit check above keeps this unsigned subtraction from wrapping around.
  if (!block.Find("padding")) c.padding.assign(123 - bytes, 0);
  return true;
}

}  // namespace

// Adds the model's keys to a document that may already describe the same blocks: existing block
// objects are extended, and missing ones are created with their index.
void AddModelKeys(const EdidModel& model, JsonValue& document) {
  JsonValue* blocks = At(document, "blocks", true);
  if (blocks->kind == JsonValue::Null) blocks->kind = JsonValue::Array;
  for (std::size_t n = 0; n < model.blocks.size(); ++n) {
    if (blocks->items.size() <= n) {
      JsonValue block = Object();
      block.members.push_back({"index", NumberValue(static_cast<std::int64_t>(n))});
      blocks->items.push_back(block);
    }
    KindOf(model.blocks[n], n).writeJson(model.blocks[n], blocks->items[n]);
  }
  if (!model.trailing.empty()) *At(document, "trailing", true) = Str(Hex(model.trailing));
}

// A cheap guess that does not parse: the first character past white space must be a brace and the
// quoted word must occur somewhere. Text that passes can still fail in ReadModelJson.
bool LooksLikeModelJson(const std::string& content) {
  const std::size_t first = content.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || content[first] != '{') return false;
  return content.find("\"blocks\"") != std::string::npos;
}

namespace {

bool Read(const JsonValue& document, ModelReadResult& result, std::string& error,
          std::vector<std::string>* stored) {
  error.clear();
  const JsonValue* blocks = document.Find("blocks");
  if (!blocks || blocks->kind != JsonValue::Array || blocks->items.empty()) {
    error = "blocks: a list of at least one block";
    return false;
  }
  EdidModel& model = result.model;
  // The model is emptied first, so after a failure it holds just the blocks read before the error,
  // not remains of an earlier result.
  model = {};
  for (std::size_t n = 0; n < blocks->items.size(); ++n) {
    const JsonValue& block = blocks->items[n];
    const std::string prefix = "blocks." + std::to_string(n) + ".";
    if (block.kind != JsonValue::Object) {
      error = "blocks." + std::to_string(n) + ": an object";
      return false;
    }
    // The first block is a base block by position and needs no tag; each later one is dispatched
    // on its tag.
    int tag = -1;
    if (n > 0 && !ReadNumber(block, prefix, "tag", 0xFF, tag, false, error, stored)) return false;
    ModelBlock value;
    if (!(n == 0 ? KindOf(value, 0) : KindOfTag(tag)).readJson(block, prefix, value, error, stored))
      return false;
    model.blocks.push_back(std::move(value));
  }
  if (stored) stored->push_back("trailing");
  Bytes trailing;
  // At most one byte less than a block, since a full block's worth of bytes would be a block of
  // its own.
  if (!ReadHex(document, "", "trailing", kBlockSize - 1, trailing, true, error, stored)) return false;
  model.trailing = trailing;
  return true;
}

}  // namespace

bool ReadModelJson(const JsonValue& document, ModelReadResult& result, std::string& error) {
  return Read(document, result, error, nullptr);
}

bool ReadModelJson(const std::string& text, ModelReadResult& result, std::string& error) {
  const std::optional<JsonValue> document = JsonValue::Parse(text, error);
  if (!document) {
    error = "not JSON (" + error + ")";
    return false;
  }
  return ReadModelJson(*document, result, error);
}

// Walks a dotted path one part at a time: "blocks.0.tag" takes the member "blocks", its item 0,
// then the member "tag". The result points into the document, so it lives no longer than that
// does, and is null when a step finds nothing.
const JsonValue* Lookup(const JsonValue& document, const std::string& path) {
  const JsonValue* at = &document;
  std::size_t from = 0;
  while (at) {
    const std::size_t dot = path.find('.', from);
    const std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    if (at->kind == JsonValue::Array) {
      // Accepting digits alone, and at most six, keeps std::stoul from throwing on the key.
      if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos || key.size() > 6)
        return nullptr;
      const std::size_t i = std::stoul(key);
      at = i < at->items.size() ? &at->items[i] : nullptr;
    } else {
      at = at->Find(key);
    }
    if (dot == std::string::npos) return at;
    from = dot + 1;
  }
  return nullptr;
}

// The model and the error are thrown away; only the paths matter. For a document that does not
// read, the list ends about where reading stopped.
std::vector<std::string> StoredPaths(const JsonValue& document) {
  std::vector<std::string> stored;
  ModelReadResult scratch;
  std::string error;
  Read(document, scratch, error, &stored);
  return stored;
}

// Tells whether a path exists, whether it is stored and, for an existing path that is not stored,
// which stored keys determine it. In that last case setBy is never empty.
PathRole RoleOf(const JsonValue& document, const std::string& path) {
  PathRole role;
  role.exists = Lookup(document, path) != nullptr;
  const std::vector<std::string> stored = StoredPaths(document);
  // A path is stored if it was read itself or lies above one that was. Comparing with the dot
  // included keeps "blocks.1" from matching "blocks.10.tag".
  for (const std::string& k : stored)
    if (k == path || k.compare(0, path.size() + 1, path + ".") == 0) role.stored = true;
  if (role.stored || !role.exists) return role;
  // Adds the stored keys at or below a prefix, without duplicates. A prefix with no stored keys
  // adds nothing, so the branches below can name keys that exist in just some kinds of block.
  auto add = [&](const std::string& prefix) {
    for (const std::string& k : stored)
      if ((k == prefix || k.compare(0, prefix.size() + 1, prefix + ".") == 0) &&
          std::find(role.setBy.begin(), role.setBy.end(), k) == role.setBy.end())
        role.setBy.push_back(k);
  };
  // The keys a block's derived members come from, where they are not the
  // members beside them.
  const std::size_t blockEnd = path.compare(0, 7, "blocks.") == 0 ? path.find('.', 7) : std::string::npos;
  // For "blocks.1.detailedTimings.0.hBack", block is "blocks.1", rest is "detailedTimings.0.hBack"
  // and first is "detailedTimings".
  if (blockEnd != std::string::npos) {
    const std::string block = path.substr(0, blockEnd);
    const std::string rest = path.substr(blockEnd + 1);
    const std::string first = rest.substr(0, rest.find('.'));
    auto descriptorWithTag = [&](int tag) {
      const JsonValue* list = Lookup(document, block + ".descriptors");
      if (!list || list->kind != JsonValue::Array) return;
      for (std::size_t i = 0; i < list->items.size(); ++i)
        if (const JsonValue* t = list->items[i].Find("tag"); t && t->AsInteger() == tag)
          add(block + ".descriptors." + std::to_string(i));
    };
    static const char* const kTiming[] = {"pixelClockKHz", "hActive", "hFront",  "hSync",
                                          "hBack",         "hBorder", "vActive", "vFront",
                                          "vSync",         "vBack",   "vBorder", "interlaced"};
    static const std::set<std::string> kDisplayIdDerived = {
        "detailedTimings",   "shortTimings",    "tiledDisplay", "productIdentification", "rangeLimits",
        "interfaceFeatures", "vesaVendorBlock", "adaptiveSync", "ctaDataBlocks",         "sectionChecksumOk"};
    if (Lookup(document, block + ".sectionVersion") && kDisplayIdDerived.count(first)) {
      // A DisplayID block's decoded lists come from its data blocks: a
      // timing from its entry, the others from the blocks of their tags.
      static const std::map<std::string, std::vector<int>> kTags = {
          {"tiledDisplay", {0x12, 0x28}}, {"productIdentification", {0x00, 0x20}},
          {"rangeLimits", {0x09, 0x25}},  {"interfaceFeatures", {0x26}},
          {"vesaVendorBlock", {0x7E}},    {"adaptiveSync", {0x2B}},
          {"ctaDataBlocks", {0x81}}};
      const JsonValue* list = Lookup(document, block + ".dataBlocks");
      // The index is the second part of rest: "detailedTimings.2.hActive" gives "2". Without a
      // usable number, wanted is -1, which the countdown below never matches.
      const std::size_t dot = rest.find('.');
      const std::string index =
          dot == std::string::npos ? "" : rest.substr(dot + 1, rest.find('.', dot + 1) - dot - 1);
      long wanted =
          index.empty() || index.find_first_not_of("0123456789") != std::string::npos || index.size() > 6
              ? -1
              : std::stol(index);
      for (std::size_t i = 0; list && list->kind == JsonValue::Array && i < list->items.size(); ++i) {
        const JsonValue* tag = list->items[i].Find("tag");
        const std::optional<std::int64_t> t = tag ? tag->AsInteger() : std::nullopt;
        const std::string entry = block + ".dataBlocks." + std::to_string(i);
        if (first == "detailedTimings" || first == "shortTimings") {
          const JsonValue* timings = list->items[i].Find("timings");
          if (!t || !timings || timings->kind != JsonValue::Array) continue;
          const bool detailed = *t == 0x03 || *t == 0x04 || *t == 0x22;
          if (detailed != (first == "detailedTimings")) continue;
          // Counts down across the data blocks, because the decoded list joins their timings. For
          // index 2 with two timings in the first matching block, wanted drops to 0 there and the
          // next block's first timing is the source.
          for (std::size_t j = 0; j < timings->items.size(); ++j)
            if (wanted-- == 0) add(entry + ".timings." + std::to_string(j));
        } else if (const auto k = kTags.find(first);
                   k != kTags.end() && t && std::count(k->second.begin(), k->second.end(), *t)) {
          // Only the first block with a fitting tag is named.
          add(entry);
          break;
        }
      }
      if (first == "sectionChecksumOk") add(block + ".sectionChecksum");
      // When no single source was found, the whole list of data blocks is named.
      if (role.setBy.empty()) add(block + ".dataBlocks");
    } else if (first == "preferred") {
      // Needs both the kind of the first descriptor, which decides whether it is a timing at all,
      // and the fields of the first timing.
      add(block + ".descriptors.0.kind");
      for (const char* k : kTiming) add(block + ".detailedTimings.0." + k);
    } else if (first == "checksumOk") {
      add(block + ".checksum");
    } else if (first == "screenSizeCm") {
      add(block + ".screenSize");
    } else if (first == "established") {
      add(block + ".establishedMask");
    } else if (first == "standardTimings") {
      add(block + ".standardTimingCodes");
    } else if (first == "monitorName") {
      descriptorWithTag(0xFC);
    } else if (first == "serialText") {
      descriptorWithTag(0xFF);
    } else if (first == "rangeLimits") {
      descriptorWithTag(0xFD);
    } else if (first == "type" || first == "version" || first == "productType") {
      add(block + ".tag");
      add(block + ".payload");
      add(block + ".sectionVersion");
      add(block + ".productTypeCode");
    } else if (rest.size() > 9 && rest.compare(rest.size() - 9, 9, "refreshHz") == 0 &&
               first == "detailedTimings") {
      // Cuts the last part off the path, leaving the timing that the rate belongs to.
      const std::string timing = path.substr(0, path.rfind('.'));
      for (const char* k : kTiming) add(timing + "." + k);
    } else if (first != "detailedTimings" && first != "descriptors" && first != "dataBlocks" &&
               !Lookup(document, block + ".tag")) {
      // Base block lists named by their bits.
    } else if (first != "detailedTimings" && first != "descriptors" && first != "dataBlocks") {
      // A CTA-861 block's decoded lists come from its data blocks; any other
      // extension's from its bytes.
      add(block + ".dataBlocks");
      add(block + ".payload");
    }
  }
  std::string parent = path;
  // Runs when no rule above named a source. It climbs from the path to the nearest ancestor that
  // has stored keys directly below it and takes those, leaving out keys nested deeper.
  while (role.setBy.empty()) {
    const std::size_t dot = parent.rfind('.');
    if (dot == std::string::npos) break;
    parent = parent.substr(0, dot);
    for (const std::string& k : stored)
      if (k.compare(0, parent.size() + 1, parent + ".") == 0 &&
          k.find('.', parent.size() + 1) == std::string::npos)
        role.setBy.push_back(k);
  }
  if (role.setBy.empty()) role.setBy.push_back("blocks");
  return role;
}

// The base block's, a CTA-861 block's and a block of a kind without fields
// of its own, for the table of kinds.
void WriteBaseJson(const ModelBlock& value, JsonValue& object) {
  // std::get throws if the block holds another type, so the kind must have been chosen from this
  // same value.
  WriteBase(std::get<BaseBlock>(value.value), object);
}

bool ReadBaseJson(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                  std::vector<std::string>* stored) {
  // Reads into a local block, so value stays untouched when reading fails.
  BaseBlock base;
  if (!ReadBase(object, prefix, base, error, stored)) return false;
  value.value = std::move(base);
  return true;
}

void WriteCtaJson(const ModelBlock& value, JsonValue& object) {
  WriteCta(std::get<CtaBlock>(value.value), object);
}

bool ReadCtaJson(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                 std::vector<std::string>* stored) {
  CtaBlock cta;
  if (!ReadCta(object, prefix, cta, error, stored)) return false;
  value.value = std::move(cta);
  return true;
}

void WriteRawJson(const ModelBlock& value, JsonValue& object) {
  // A block kept as bytes has its checksum written as stored, not computed from the payload.
  const auto& other = std::get<OtherBlock>(value.value);
  Put(object, "tag", NumberValue(other.tag));
  Put(object, "payload", Str(Hex(other.payload)));
  Put(object, "checksum", NumberValue(other.checksum));
}

bool ReadRawJson(const JsonValue& object, const std::string& prefix, ModelBlock& value, std::string& error,
                 std::vector<std::string>* stored) {
  OtherBlock other;
  // Read has already taken the tag to choose this reader and passed the stored list then; nullptr
  // here keeps the path from being recorded a second time.
  if (!ReadNumber(object, prefix, "tag", 0xFF, other.tag, false, error, nullptr) ||
      !ReadHex(object, prefix, "payload", 126, other.payload, false, error, stored) ||
      !ReadNumber(object, prefix, "checksum", 0xFF, other.checksum, false, error, stored))
    return false;
  // The number passed to ReadHex is an upper limit, so a short payload has to be caught here. The
  // tag, 126 bytes and the checksum make up the 128 bytes of a block.
  if (other.payload.size() != 126) {
    error = prefix + "payload: 126 bytes";
    return false;
  }
  value.value = std::move(other);
  return true;
}

}  // namespace edid
