/*
 * Turns a 128-byte DisplayID extension block into a typed model and back, and the model into JSON
 * and back. Parsing walks the section's data blocks and picks a value type for each by tag; a
 * payload that fits no type stays as raw bytes. One field function per layout, such as DataFields,
 * serves bit reader, bit writer, JSON writer and JSON reader alike, so the four directions agree
 * on the fields. Leftover bytes are kept in members such as rest, extra and sectionTail, so that
 * encoding can reproduce them. Tag and revision must be set before a value is encoded or read,
 * since they decide entry sizes.
 */
#include <algorithm>
#include <type_traits>

#include "cta/DataBlocks.h"
#include "displayid/private/DisplayId.h"
#include "displayid/private/Fields.h"
#include "displayid/private/Kind.h"
#include "model/private/JsonFields.h"

namespace edid {

namespace {

constexpr int kTag = 0x70;
// Byte 0 is the tag and bytes 1 to 4 are the section header, so data blocks start at 5.
constexpr int kFirstDataBlock = 5;
// The block's own checksum is its last byte. Bytes 5 to 126, 122 in number, are left for data
// blocks, the section checksum and padding.
constexpr int kChecksum = 127;

constexpr int kContainerIdSize = 16;

// The null pointer serves to pick the FixedSize overload by type; no object is needed, so the size
// is usable at compile time.
template <class T>
constexpr int SizeOf() {
  return FixedSize(static_cast<const T*>(nullptr));
}

// Fails without touching t when the payload is shorter than the fixed fields; the caller then
// keeps the raw bytes. A longer payload is accepted and its surplus goes to rest.
template <class T>
bool ParseFixed(const Bytes& p, T& t) {
  constexpr std::size_t n = SizeOf<T>();
  if (p.size() < n) return false;
  BitReader r{p.data()};
  DataFields(r, t);
  t.rest.assign(p.begin() + n, p.end());
  return true;
}

// Reverses ParseFixed. The const_cast is there because the same DataFields call shape serves
// reading, which fills t, and writing. The rest bytes go out last, so a caller with something to
// place between must clear rest first, as EncodeFeatures and EncodeColor do.
template <class T>
Bytes EncodeFixed(const T& t) {
  Bytes out(SizeOf<T>(), 0);
  BitWriter w{out.data()};
  DataFields(w, const_cast<T&>(t));
  out.insert(out.end(), t.rest.begin(), t.rest.end());
  return out;
}

// Leaves the key out when there are no bytes. The readers accept its absence, so an empty rest
// survives the trip through JSON.
void PutRest(JsonValue& entry, const char* key, const Bytes& rest) {
  if (!rest.empty()) Put(entry, key, Str(Hex(rest)));
}

template <class T>
void WriteFixed(const T& t, JsonValue& entry) {
  JsonWriter w{entry};
  DataFields(w, const_cast<T&>(t));
  PutRest(entry, "rest", t.rest);
}

// DataFields returns no status here, so success is judged by error still being empty. The caller
// must therefore pass an empty error, or a good entry is refused.
template <class T>
bool ReadFixed(const JsonValue& entry, const std::string& at, T& t, std::string& error,
               std::vector<std::string>* stored) {
  JsonReader r{entry, at, error, stored};
  DataFields(r, t);
  return error.empty() && ReadHex(entry, at, "rest", 0xFF, t.rest, true, error, stored);
}

// A list member of an entry; null with `error` when it is no list.
const JsonValue* ListOf(const JsonValue& entry, const std::string& at, const char* key, std::string& error,
                        std::vector<std::string>* stored) {
  // Paths are collected in stored when the caller supplies a list. This one is added before the
  // lookup, so it is recorded even if the member turns out to be missing or of the wrong kind.
  if (stored) stored->push_back(at + key);
  const JsonValue* list = entry.Find(key);
  if (!list || list->kind != JsonValue::Array) {
    error = at + key + ": a list";
    return nullptr;
  }
  return list;
}

JsonValue List() {
  JsonValue list;
  list.kind = JsonValue::Array;
  return list;
}

// Timing entries, each `size` bytes: the fields of its type, then the bytes
// past them.
DisplayIdTimingData ParseTimings(const Bytes& p, int type, int size) {
  // Cuts whole entries of size bytes and leaves a short remainder in rest: 45 bytes at size 20
  // give two entries and 5 rest bytes. The loop advances by size, so size must be positive, and
  // the named fields must fit within it.
  DisplayIdTimingData t;
  const std::size_t step = static_cast<std::size_t>(size);
  const int named = TimingCodeFieldBytes(type, size);
  std::size_t at = 0;
  for (; at + step <= p.size(); at += step) {
    DisplayIdTimingCode e;
    BitReader r{p.data() + at};
    TimingCodeFields(r, e, type, size);
    // Bytes of the entry beyond the fields known for this type are kept, so that EncodeTimings can
    // write them back in place.
    e.extra.assign(p.begin() + static_cast<std::ptrdiff_t>(at) + named,
                   p.begin() + static_cast<std::ptrdiff_t>(at + step));
    t.entries.push_back(std::move(e));
  }
  t.rest.assign(p.begin() + static_cast<std::ptrdiff_t>(at), p.end());
  return t;
}

Bytes EncodeTimings(const DisplayIdTimingData& t, int type, int size) {
  Bytes out;
  const int named = TimingCodeFieldBytes(type, size);
  for (const DisplayIdTimingCode& e : t.entries) {
    Bytes entry(static_cast<std::size_t>(named), 0);
    BitWriter w{entry.data()};
    TimingCodeFields(w, const_cast<DisplayIdTimingCode&>(e), type, size);
    entry.insert(entry.end(), e.extra.begin(), e.extra.end());
    // Forces the entry to its exact size, padding a short one with zeros. Without this the entries
    // after it would shift and be cut at the wrong places when parsed again.
    entry.resize(static_cast<std::size_t>(size), 0);
    out.insert(out.end(), entry.begin(), entry.end());
  }
  out.insert(out.end(), t.rest.begin(), t.rest.end());
  return out;
}

// The payload must hold at least the fixed fields, which the caller checks, because the bit reader
// is given no length.
DisplayIdFeaturesData ParseFeatures(const Bytes& p) {
  DisplayIdFeaturesData f;
  BitReader r{p.data()};
  DataFields(r, f);
  std::size_t at = SizeOf<DisplayIdFeaturesData>();
  // The count byte may promise more combinations than the payload holds, so the loop also stops at
  // the end of the bytes. additionalCount keeps the promised number and additional may be shorter.
  for (int k = 0; k < f.additionalCount && at < p.size(); ++k, ++at) {
    DisplayIdFeaturesData::Combination c;
    BitReader cr{p.data() + at};
    CombinationFields(cr, c);
    f.additional.push_back(c);
  }
  f.rest.assign(p.begin() + static_cast<std::ptrdiff_t>(at), p.end());
  return f;
}

// Works on a copy with rest cleared, since EncodeFixed would otherwise put the rest bytes ahead of
// the combinations. The count written is the stored additionalCount, not the length of additional,
// so a block that was cut short encodes as it was read.
Bytes EncodeFeatures(const DisplayIdFeaturesData& f) {
  DisplayIdFeaturesData fixed = f;
  fixed.rest.clear();
  Bytes out = EncodeFixed(fixed);
  for (const DisplayIdFeaturesData::Combination& c : f.additional) {
    std::uint8_t byte = 0;
    BitWriter w{&byte};
    CombinationFields(w, const_cast<DisplayIdFeaturesData::Combination&>(c));
    out.push_back(byte);
  }
  out.insert(out.end(), f.rest.begin(), f.rest.end());
  return out;
}

// One head byte gives the counts, then come points of 3 bytes each; the payload must not be empty.
// With 3 primaries and 1 white point in a 12-byte payload, three whole points fit in bytes 1 to 9,
// and the last 2 bytes go to rest.
DisplayIdColorData ParseColor(const Bytes& p) {
  DisplayIdColorData c;
  BitReader r{p.data()};
  DataFields(r, c);
  std::size_t at = 1;
  for (int k = 0; k < c.primaries + c.whitePoints && at + 3 <= p.size(); ++k, at += 3) {
    DisplayIdColorData::Point point;
    BitReader pr{p.data() + at};
    PointFields(pr, point);
    c.points.push_back(point);
  }
  c.rest.assign(p.begin() + static_cast<std::ptrdiff_t>(at), p.end());
  return c;
}

// As in EncodeFeatures, rest is held back until the points are written. The head must encode to
// the single byte that ParseColor skips before the first point.
Bytes EncodeColor(const DisplayIdColorData& c) {
  DisplayIdColorData head = c;
  head.rest.clear();
  Bytes out = EncodeFixed(head);
  for (const DisplayIdColorData::Point& point : c.points) {
    std::uint8_t three[3] = {};
    BitWriter w{three};
    PointFields(w, const_cast<DisplayIdColorData::Point&>(point));
    out.insert(out.end(), three, three + 3);
  }
  out.insert(out.end(), c.rest.begin(), c.rest.end());
  return out;
}

constexpr std::size_t kRangeFieldBytes = 6;

// The size comes from AdaptiveSyncSize and is at least kRangeFieldBytes, so the loop advances and
// the start of extra never passes its end.
DisplayIdAdaptiveSyncData ParseAdaptiveSync(const Bytes& p, std::size_t size) {
  DisplayIdAdaptiveSyncData a;
  std::size_t at = 0;
  for (; at + size <= p.size(); at += size) {
    DisplayIdAdaptiveSyncData::Range r;
    BitReader rr{p.data() + at};
    RangeFields(rr, r);
    r.extra.assign(p.begin() + static_cast<std::ptrdiff_t>(at + kRangeFieldBytes),
                   p.begin() + static_cast<std::ptrdiff_t>(at + size));
    a.ranges.push_back(std::move(r));
  }
  a.rest.assign(p.begin() + static_cast<std::ptrdiff_t>(at), p.end());
  return a;
}

Bytes EncodeAdaptiveSync(const DisplayIdAdaptiveSyncData& a, std::size_t size) {
  Bytes out;
  for (const DisplayIdAdaptiveSyncData::Range& r : a.ranges) {
    Bytes entry(kRangeFieldBytes, 0);
    BitWriter w{entry.data()};
    RangeFields(w, const_cast<DisplayIdAdaptiveSyncData::Range&>(r));
    entry.insert(entry.end(), r.extra.begin(), r.extra.end());
    // Entries are stepped over by size when parsed, so a range with fewer extra bytes is padded to
    // keep the next one aligned.
    entry.resize(size, 0);
    out.insert(out.end(), entry.begin(), entry.end());
  }
  out.insert(out.end(), a.rest.begin(), a.rest.end());
  return out;
}

// Bits 4 to 6 of the revision count the extra bytes of each range: revision 0x00 gives 6 bytes,
// 0x10 gives 7 and 0x70 gives the largest, 13.
std::size_t AdaptiveSyncSize(int revision) { return kRangeFieldBytes + ((revision >> 4) & 7); }

// As a CTA-861 block's collection: a header byte (tag, length), the
// extended tag for tag 7, the payload.
DisplayIdCtaData ParseCta(const Bytes& p) {
  // The low five bits of a header are the length and the top three the tag. 0xE3 is tag 7 with
  // length 3: one extended tag byte and two payload bytes, as the length counts the extended tag.
  DisplayIdCtaData c;
  std::size_t at = 0;
  while (at < p.size()) {
    const std::size_t length = p[at] & 0x1F;
    // A block that claims more bytes than remain ends the walk. Its header has not been consumed,
    // so header and bytes go to rest together and are written back unchanged.
    if (at + 1 + length > p.size()) break;
    CtaDataBlock db;
    db.tag = p[at] >> 5;
    std::size_t first = at + 1;
    // A tag 7 block of length 0 has no byte to take, so extendedTag keeps its initial value.
    if (db.tag == 7 && length > 0) db.extendedTag = p[first++];
    db.value = ParseDataBlock(db.tag, db.extendedTag,
                              Bytes(p.begin() + static_cast<std::ptrdiff_t>(first),
                                    p.begin() + static_cast<std::ptrdiff_t>(at + 1 + length)));
    c.dataBlocks.push_back(std::move(db));
    at += 1 + length;
  }
  c.rest.assign(p.begin() + static_cast<std::ptrdiff_t>(at), p.end());
  return c;
}

// Expects payload and extended tag to come to at most 31 bytes, because the header has five bits
// for the length while the payload is written whole. ReadDataBlock enforces that limit for blocks
// coming from JSON.
Bytes EncodeCta(const DisplayIdCtaData& c) {
  Bytes out;
  for (const CtaDataBlock& db : c.dataBlocks) {
    const Bytes payload = DataBlockPayload(db);
    const std::size_t length = payload.size() + (db.extendedTag >= 0 ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>((db.tag << 5) | (length & 0x1F)));
    if (db.extendedTag >= 0) out.push_back(static_cast<std::uint8_t>(db.extendedTag));
    out.insert(out.end(), payload.begin(), payload.end());
  }
  out.insert(out.end(), c.rest.begin(), c.rest.end());
  return out;
}

// Lists the set bits as codes counted from 1, in rising order. Bit 2 of byte 1 is bit 10 of the
// map and so code 11. The payload must hold at least the map's bytes.
DisplayIdCodeMapData ParseCodeMap(const Bytes& p, std::size_t bytes) {
  DisplayIdCodeMapData m;
  for (std::size_t bit = 0; bit < bytes * 8; ++bit)
    if (p[bit / 8] & (1u << (bit % 8))) m.codes.push_back(static_cast<int>(bit) + 1);
  m.rest.assign(p.begin() + static_cast<std::ptrdiff_t>(bytes), p.end());
  return m;
}

// Sets a bit for each code within the map and skips the others. The order of the codes and repeats
// do not matter: 5, 2, 5 gives the same bytes as 2, 5. A code of 0 wraps to a huge bit number, but
// the test on code keeps it out.
Bytes EncodeCodeMap(const DisplayIdCodeMapData& m, std::size_t bytes) {
  Bytes out(bytes, 0);
  for (int code : m.codes) {
    const std::size_t bit = static_cast<std::size_t>(code - 1);
    if (code >= 1 && bit < bytes * 8)
      out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | (1u << (bit % 8)));
  }
  out.insert(out.end(), m.rest.begin(), m.rest.end());
  return out;
}

const char* CodeMapKey(int tag) { return tag == 0x07 ? "dmtIds" : "vics"; }

// Adds the members for the value's type to an entry that already has its tag and revision.
// ReadDataBlock reads the same keys back, so the two must change together. A type without a branch
// of its own falls to WriteFixed and needs DataFields and a rest member.
void WriteDataBlock(const DisplayIdDataBlockValue& db, JsonValue& entry) {
  const int type = DisplayIdTimingType(db.tag);
  // Entry type and size matter for the timing branch alone; they come from the tag and revision
  // because the value does not store them.
  const int size = DisplayIdTimingEntrySize(db.tag, db.revision);
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Bytes>) {
          // The payload key also marks the entry as raw: ReadDataBlock looks for it first. A block
          // too short for its tag's type is therefore read back as the same bytes.
          Put(entry, "payload", Str(Hex(v)));
        } else if constexpr (std::is_same_v<T, DisplayIdTimingData>) {
          JsonValue list = List();
          for (const DisplayIdTimingCode& e : v.entries) {
            JsonValue item = Object();
            JsonWriter w{item};
            TimingCodeFields(w, const_cast<DisplayIdTimingCode&>(e), type, size);
            PutRest(item, "extra", e.extra);
            list.items.push_back(std::move(item));
          }
          Put(entry, "timings", std::move(list));
          PutRest(entry, "rest", v.rest);
        } else if constexpr (std::is_same_v<T, DisplayIdFeaturesData>) {
          JsonWriter w{entry};
          DataFields(w, const_cast<DisplayIdFeaturesData&>(v));
          JsonValue list = List();
          for (const DisplayIdFeaturesData::Combination& c : v.additional) {
            JsonValue item = Object();
            JsonWriter cw{item};
            CombinationFields(cw, const_cast<DisplayIdFeaturesData::Combination&>(c));
            list.items.push_back(std::move(item));
          }
          Put(entry, "additional", std::move(list));
          PutRest(entry, "rest", v.rest);
        } else if constexpr (std::is_same_v<T, DisplayIdColorData>) {
          JsonWriter w{entry};
          DataFields(w, const_cast<DisplayIdColorData&>(v));
          JsonValue list = List();
          for (const DisplayIdColorData::Point& point : v.points) {
            JsonValue item = Object();
            JsonWriter pw{item};
            PointFields(pw, const_cast<DisplayIdColorData::Point&>(point));
            list.items.push_back(std::move(item));
          }
          Put(entry, "points", std::move(list));
          PutRest(entry, "rest", v.rest);
        } else if constexpr (std::is_same_v<T, DisplayIdAdaptiveSyncData>) {
          JsonValue list = List();
          for (const DisplayIdAdaptiveSyncData::Range& r : v.ranges) {
            JsonValue item = Object();
            JsonWriter rw{item};
            RangeFields(rw, const_cast<DisplayIdAdaptiveSyncData::Range&>(r));
            PutRest(item, "extra", r.extra);
            list.items.push_back(std::move(item));
          }
          Put(entry, "ranges", std::move(list));
          PutRest(entry, "rest", v.rest);
        } else if constexpr (std::is_same_v<T, DisplayIdCodeMapData>) {
          JsonValue list = List();
          for (int code : v.codes) list.items.push_back(NumberValue(code));
          Put(entry, CodeMapKey(db.tag), std::move(list));
          PutRest(entry, "rest", v.rest);
        } else if constexpr (std::is_same_v<T, DisplayIdStringData>) {
          Put(entry, "text", Str(v.text));
        } else if constexpr (std::is_same_v<T, DisplayIdContainerData>) {
          Put(entry, "containerId", Str(Hex(v.id)));
          PutRest(entry, "rest", v.rest);
        } else if constexpr (std::is_same_v<T, DisplayIdCtaData>) {
          JsonValue list = List();
          for (const CtaDataBlock& c : v.dataBlocks) {
            JsonValue item = Object();
            Put(item, "tag", NumberValue(c.tag));
            // A negative extendedTag means the block has none, so the key is left out.
            if (c.extendedTag >= 0) Put(item, "extendedTag", NumberValue(c.extendedTag));
            // Each as a CTA-861 block's data block reads in the document.
            if (const auto* raw = std::get_if<RawDataBlock>(&c.value)) {
              Put(item, "payload", Str(Hex(raw->bytes)));
            } else if (const DataBlockKind* kind = KindOf(c); kind && kind->codec && kind->codec->write) {
              kind->codec->write(c.value, item);
            }
            list.items.push_back(std::move(item));
          }
          Put(entry, "ctaBlocks", std::move(list));
          PutRest(entry, "rest", v.rest);
        } else {
          WriteFixed(v, entry);
        }
      },
      db.value);
}

bool ReadTimings(const JsonValue& entry, const std::string& at, DisplayIdDataBlockValue& db,
                 std::string& error, std::vector<std::string>* stored) {
  const int type = DisplayIdTimingType(db.tag);
  const int size = DisplayIdTimingEntrySize(db.tag, db.revision);
  // Bytes of an entry past its named fields. The JSON must supply exactly this many or leave the
  // key out.
  const std::size_t extra = static_cast<std::size_t>(size - TimingCodeFieldBytes(type, size));
  const JsonValue* list = ListOf(entry, at, "timings", error, stored);
  if (!list) return false;
  DisplayIdTimingData t;
  for (std::size_t k = 0; k < list->items.size(); ++k) {
    const std::string here = at + "timings." + std::to_string(k) + ".";
    DisplayIdTimingCode e;
    JsonReader r{list->items[k], here, error, stored};
    TimingCodeFields(r, e, type, size);
    // The shared error string is tested after each entry, so the message names the first entry
    // that fails and no later one overwrites it.
    if (!error.empty() || !ReadHex(list->items[k], here, "extra", extra, e.extra, true, error, stored))
      return false;
    // A missing extra stands for zeros, which spares a hand-written entry from spelling them out.
    // An extra that is present but of another length is refused below, not padded.
    if (!list->items[k].Find("extra")) e.extra.assign(extra, 0);
    if (e.extra.size() != extra) {
      error = here + "extra: " + std::to_string(extra) + " bytes";
      return false;
    }
    t.entries.push_back(std::move(e));
  }
  // The rest must be shorter than one entry, because a longer one would be parsed as a further
  // timing. With 20-byte entries it may hold up to 19 bytes.
  if (!ReadHex(entry, at, "rest", static_cast<std::size_t>(size > 0 ? size - 1 : 0xFF), t.rest, true, error,
               stored))
    return false;
  db.value = std::move(t);
  return true;
}

// Needs the tag and revision in db already, since they select the layout. It sets db.value once
// its checks pass; on failure it returns false with the path and reason in error.
bool ReadDataBlock(const JsonValue& entry, const std::string& at, DisplayIdDataBlockValue& db,
                   std::string& error, std::vector<std::string>* stored) {
  if (entry.Find("payload")) {
    Bytes payload;
    if (!ReadHex(entry, at, "payload", 0xFF, payload, false, error, stored)) return false;
    db.value = std::move(payload);
    return true;
  }
  // The kind follows the tag, as the parser chose it.
  const DisplayIdDataBlockValue kind = DisplayIdDataBlockOf(db.tag, db.revision, Bytes(0xFF, 0));
  return std::visit(
      [&](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Bytes>) {
          // A tag with no typed layout parses to raw bytes, so the payload key is the one form its
          // entry can take.
          error = at + "payload: missing";
          return false;
        } else if constexpr (std::is_same_v<T, DisplayIdTimingData>) {
          return ReadTimings(entry, at, db, error, stored);
        } else if constexpr (std::is_same_v<T, DisplayIdFeaturesData>) {
          DisplayIdFeaturesData f;
          JsonReader r{entry, at, error, stored};
          // The count must be read before the list, as it bounds the list.
          DataFields(r, f);
          if (!error.empty()) return false;
          const JsonValue* list = ListOf(entry, at, "additional", error, stored);
          if (!list) return false;
          // Combinations beyond the count would be encoded, but a parser stops at the count and
          // would take them for rest bytes.
          if (list->items.size() > static_cast<std::size_t>(f.additionalCount)) {
            error = at + "additional: at most additionalCount (" + std::to_string(f.additionalCount) + ")";
            return false;
          }
          for (std::size_t k = 0; k < list->items.size(); ++k) {
            DisplayIdFeaturesData::Combination c;
            JsonReader cr{list->items[k], at + "additional." + std::to_string(k) + ".", error, stored};
            CombinationFields(cr, c);
            if (!error.empty()) return false;
            f.additional.push_back(c);
          }
          // Bytes after fewer combinations than counted would read as more.
          if (!ReadHex(entry, at, "rest", 0xFF, f.rest, true, error, stored)) return false;
          // With additionalCount 3, one combination and two rest bytes, the parser would take
          // those two bytes as the second and third combinations. Fewer combinations with no rest
          // is accepted, as ParseFeatures yields that for a short payload.
          if (!f.rest.empty() && f.additional.size() < static_cast<std::size_t>(f.additionalCount)) {
            error = at + "rest: follows additionalCount combinations";
            return false;
          }
          db.value = std::move(f);
          return true;
        } else if constexpr (std::is_same_v<T, DisplayIdColorData>) {
          DisplayIdColorData c;
          JsonReader r{entry, at, error, stored};
          DataFields(r, c);
          if (!error.empty()) return false;
          const JsonValue* list = ListOf(entry, at, "points", error, stored);
          if (!list) return false;
          // The counts in the head byte decide how many points a parser looks for, so they cap the
          // list.
          const std::size_t named = static_cast<std::size_t>(c.primaries + c.whitePoints);
          if (list->items.size() > named) {
            error = at + "points: at most primaries + whitePoints (" + std::to_string(named) + ")";
            return false;
          }
          for (std::size_t k = 0; k < list->items.size(); ++k) {
            DisplayIdColorData::Point point;
            JsonReader pr{list->items[k], at + "points." + std::to_string(k) + ".", error, stored};
            PointFields(pr, point);
            if (!error.empty()) return false;
            c.points.push_back(point);
          }
          // Bytes after fewer points than counted would read as more.
          if (!ReadHex(entry, at, "rest", 0xFF, c.rest, true, error, stored)) return false;
          // A point takes 3 bytes, so one or two leftover bytes cannot be mistaken for one and are
          // allowed even when points are missing. ParseColor leaves just such a remainder when a
          // payload is cut short.
          if (c.rest.size() >= 3 && c.points.size() < named) {
            error = at + "rest: follows the points the counts name";
            return false;
          }
          db.value = std::move(c);
          return true;
        } else if constexpr (std::is_same_v<T, DisplayIdAdaptiveSyncData>) {
          const std::size_t size = AdaptiveSyncSize(db.revision);
          const JsonValue* list = ListOf(entry, at, "ranges", error, stored);
          if (!list) return false;
          DisplayIdAdaptiveSyncData a;
          for (std::size_t k = 0; k < list->items.size(); ++k) {
            const std::string here = at + "ranges." + std::to_string(k) + ".";
            DisplayIdAdaptiveSyncData::Range r;
            JsonReader rr{list->items[k], here, error, stored};
            RangeFields(rr, r);
            if (!error.empty() || !ReadHex(list->items[k], here, "extra", size - kRangeFieldBytes, r.extra,
                                           true, error, stored))
              return false;
            // Missing or short extra bytes are filled with zeros here, where ReadTimings would
            // refuse a short extra.
            r.extra.resize(size - kRangeFieldBytes, 0);
            a.ranges.push_back(std::move(r));
          }
          // As with timings, a rest of size bytes or more would be parsed as another range.
          if (!ReadHex(entry, at, "rest", size - 1, a.rest, true, error, stored)) return false;
          db.value = std::move(a);
          return true;
        } else if constexpr (std::is_same_v<T, DisplayIdCodeMapData>) {
          const char* key = CodeMapKey(db.tag);
          // The highest code is the number of bits in the map, so a 10-byte map would allow 1 to
          // 80. EncodeCodeMap drops codes outside the range silently, so they are refused here.
          const int last = CodeMapBytes(db.tag) * 8;
          const JsonValue* list = ListOf(entry, at, key, error, stored);
          if (!list) return false;
          DisplayIdCodeMapData m;
          for (std::size_t k = 0; k < list->items.size(); ++k) {
            const std::optional<std::int64_t> code = list->items[k].AsInteger();
            if (!code || *code < 1 || *code > last) {
              error = at + key + "." + std::to_string(k) + ": a code from 1 to " + std::to_string(last);
              return false;
            }
            m.codes.push_back(static_cast<int>(*code));
          }
          if (!ReadHex(entry, at, "rest", 0xFF, m.rest, true, error, stored)) return false;
          db.value = std::move(m);
          return true;
        } else if constexpr (std::is_same_v<T, DisplayIdStringData>) {
          if (stored) stored->push_back(at + "text");
          const JsonValue* text = entry.Find("text");
          if (!text || text->kind != JsonValue::String) {
            error = at + "text: a string";
            return false;
          }
          db.value = DisplayIdStringData{text->text};
          return true;
        } else if constexpr (std::is_same_v<T, DisplayIdContainerData>) {
          DisplayIdContainerData c;
          if (!ReadHex(entry, at, "containerId", kContainerIdSize, c.id, false, error, stored) ||
              !ReadHex(entry, at, "rest", 0xFF, c.rest, true, error, stored))
            return false;
          // The id is written without a length of its own. With another length, the split between
          // id and rest would move when the bytes are parsed again.
          if (c.id.size() != kContainerIdSize) {
            error = at + "containerId: 16 bytes";
            return false;
          }
          db.value = std::move(c);
          return true;
        } else if constexpr (std::is_same_v<T, DisplayIdCtaData>) {
          const JsonValue* list = ListOf(entry, at, "ctaBlocks", error, stored);
          if (!list) return false;
          DisplayIdCtaData c;
          for (std::size_t k = 0; k < list->items.size(); ++k) {
            const std::string here = at + "ctaBlocks." + std::to_string(k) + ".";
            CtaDataBlock cb;
            const JsonValue& item = list->items[k];
            if (!ReadNumber(item, here, "tag", 7, cb.tag, false, error, stored) ||
                !ReadNumber(item, here, "extendedTag", 0xFF, cb.extendedTag, true, error, stored))
              return false;
            // EncodeCta writes an extended tag byte whenever the value is not negative, but
            // ParseCta takes one for tag 7 alone. For another tag the byte would come back as the
            // first byte of the payload.
            if (cb.tag != 7) cb.extendedTag = -1;
            // Looked up ahead of the codec because the choice of codec can depend on it; -1 stands
            // for an item with no integer oui.
            int oui = -1;
            if (const JsonValue* o = item.Find("oui"); o && o->AsInteger())
              oui = static_cast<int>(*o->AsInteger());
            const DataBlockKind* kind = FindDataBlockKind(cb.tag, cb.extendedTag, oui);
            // An explicit payload wins over the typed members, and a kind without a reader must
            // have one.
            if (item.Find("payload") || !kind || !kind->codec || !kind->codec->read) {
              RawDataBlock raw;
              if (!ReadHex(item, here, "payload", 31, raw.bytes, false, error, stored)) return false;
              cb.value = std::move(raw);
            } else if (!kind->codec->read(item, here, cb.value, error, stored)) {
              return false;
            }
            // The block is encoded once to learn its real size, since typed members do not show
            // how many bytes they take.
            const std::size_t size = DataBlockPayload(cb).size();
            // The first payload byte of such a block would be parsed as its extended tag. An empty
            // tag 7 block is allowed, since ParseCta produces one for length 0.
            if (cb.tag == 7 && cb.extendedTag < 0 && size > 0) {
              error = here + "extendedTag: missing";
              return false;
            }
            // The comparison adds one for the extended tag byte, which shares the five-bit length.
            // A 31-byte payload fits without an extended tag but not with one.
            if (size + (cb.extendedTag >= 0) > 31) {
              error = here + "tag: a data block holds at most 31 bytes";
              return false;
            }
            c.dataBlocks.push_back(std::move(cb));
          }
          if (!ReadHex(entry, at, "rest", 0xFF, c.rest, true, error, stored)) return false;
          db.value = std::move(c);
          return true;
        } else {
          T t;
          if (!ReadFixed(entry, at, t, error, stored)) return false;
          db.value = std::move(t);
          return true;
        }
      },
      kind.value);
}

}  // namespace

// Chooses the value type from the tag, and from the revision where that sets an entry size. The
// value starts as the raw payload and is replaced when a layout fits, so an unknown tag or a short
// payload is kept as bytes and reported as no error.
DisplayIdDataBlockValue DisplayIdDataBlockOf(int tag, int revision, const Bytes& p) {
  DisplayIdDataBlockValue db;
  db.tag = tag;
  db.revision = revision;
  db.value = p;
  // The argument passed in matters for its type; its contents are filled by ParseFixed, and a
  // failed parse leaves the raw value in place.
  auto fixed = [&](auto t) {
    if (ParseFixed(p, t)) db.value = std::move(t);
  };
  // Timing tags are settled before the switch: a nonzero type means the payload is a run of timing
  // entries.
  if (const int type = DisplayIdTimingType(tag)) {
    db.value = ParseTimings(p, type, DisplayIdTimingEntrySize(tag, revision));
    return db;
  }
  switch (tag) {
    case 0x00:
    case 0x20:
      fixed(DisplayIdProductData{});
      break;
    case 0x01:
      fixed(DisplayIdParametersData{});
      break;
    case 0x21:
      fixed(DisplayIdParameters2Data{});
      break;
    case 0x02:
      if (!p.empty()) db.value = ParseColor(p);
      break;
    case 0x09:
      fixed(DisplayIdRangeData{});
      break;
    case 0x0C:
      fixed(DisplayIdDeviceData{});
      break;
    case 0x25:
      fixed(DisplayIdDynamicRangeData{});
      break;
    case 0x12:
    case 0x28:
      fixed(DisplayIdTiledData{});
      break;
    case 0x26:
      // ParseFeatures and ParseColor read their first fields without a length check, so the size
      // is tested here.
      if (p.size() >= static_cast<std::size_t>(SizeOf<DisplayIdFeaturesData>())) db.value = ParseFeatures(p);
      break;
    case 0x2B:
      db.value = ParseAdaptiveSync(p, AdaptiveSyncSize(revision));
      break;
    case 0x7E:
    case 0x7F:
      fixed(DisplayIdVendorData{});
      break;
    case 0x07:
    case 0x08:
      if (const std::size_t bytes = static_cast<std::size_t>(CodeMapBytes(tag)); p.size() >= bytes)
        db.value = ParseCodeMap(p, bytes);
      break;
    case 0x0A:
    case 0x0B:
      // The bytes are copied as they are, with no trimming or conversion, so the text encodes back
      // to the same payload.
      db.value = DisplayIdStringData{std::string(p.begin(), p.end())};
      break;
    case 0x29:
      if (p.size() >= kContainerIdSize) {
        DisplayIdContainerData c;
        c.id.assign(p.begin(), p.begin() + kContainerIdSize);
        c.rest.assign(p.begin() + kContainerIdSize, p.end());
        db.value = std::move(c);
      }
      break;
    case 0x81:
      db.value = ParseCta(p);
      break;
    default:
      break;
  }
  return db;
}

// Reverses DisplayIdDataBlockOf. Timings, adaptive sync ranges and code maps take their sizes from
// tag and revision, so changing either on a parsed value changes how the payload is laid out.
Bytes DisplayIdPayload(const DisplayIdDataBlockValue& db) {
  return std::visit(
      [&](const auto& v) -> Bytes {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Bytes>) {
          return v;
        } else if constexpr (std::is_same_v<T, DisplayIdTimingData>) {
          return EncodeTimings(v, DisplayIdTimingType(db.tag), DisplayIdTimingEntrySize(db.tag, db.revision));
        } else if constexpr (std::is_same_v<T, DisplayIdFeaturesData>) {
          return EncodeFeatures(v);
        } else if constexpr (std::is_same_v<T, DisplayIdColorData>) {
          return EncodeColor(v);
        } else if constexpr (std::is_same_v<T, DisplayIdAdaptiveSyncData>) {
          return EncodeAdaptiveSync(v, AdaptiveSyncSize(db.revision));
        } else if constexpr (std::is_same_v<T, DisplayIdCodeMapData>) {
          return EncodeCodeMap(v, static_cast<std::size_t>(CodeMapBytes(db.tag)));
        } else if constexpr (std::is_same_v<T, DisplayIdStringData>) {
          return Bytes(v.text.begin(), v.text.end());
        } else if constexpr (std::is_same_v<T, DisplayIdContainerData>) {
          Bytes out = v.id;
          out.insert(out.end(), v.rest.begin(), v.rest.end());
          return out;
        } else if constexpr (std::is_same_v<T, DisplayIdCtaData>) {
          return EncodeCta(v);
        } else {
          return EncodeFixed(v);
        }
      },
      db.value);
}

// Adds up the section as it would be encoded, modulo 256: four header bytes, each data block with
// its three header bytes, and the tail. The block tag, section checksum and padding are left out.
// A section is right when this plus its checksum is 0 modulo 256: a sum of 0x1F4 returns 0xF4 and
// needs 0x0C.
std::uint8_t DisplayIdSectionSum(const DisplayIdBlock& d) {
  int sum = d.version + d.sectionLength + d.productType + d.extensionCount;
  for (const DisplayIdDataBlockValue& v : d.dataBlocks) {
    const Bytes payload = DisplayIdPayload(v);
    sum += v.tag + v.revision + static_cast<int>(payload.size());
    for (std::uint8_t c : payload) sum += c;
  }
  for (std::uint8_t c : d.sectionTail) sum += c;
  return static_cast<std::uint8_t>(sum);
}

namespace {

// Counts what sectionLength should cover: three header bytes and the payload for each data block,
// plus the tail.
int SectionBytes(const DisplayIdBlock& d) {
  std::size_t bytes = d.sectionTail.size();
  for (const DisplayIdDataBlockValue& v : d.dataBlocks) bytes += 3 + DisplayIdPayload(v).size();
  return static_cast<int>(bytes);
}

}  // namespace

// Keeps the derived fields in step after an edit, but leaves alone those the edit set itself and
// those that were already inconsistent. If a section of 60 bytes with length 60 grows by a 20-byte
// timing, the length becomes 80.
void FollowDisplayIdSection(const DisplayIdBlock& before, DisplayIdBlock& after, bool lengthSet,
                            bool checksumSet) {
  // The new size must stay below 122, which leaves a byte for the section checksum ahead of the
  // block's own. The length is settled before the checksum because DisplayIdSectionSum includes
  // it.
  if (!lengthSet && before.sectionLength == SectionBytes(before) &&
      after.sectionLength == before.sectionLength && SectionBytes(after) < kChecksum - kFirstDataBlock) {
    after.sectionLength = SectionBytes(after);
  }
  // A checksum that was wrong before the edit stays as stored. A negative value means the section
  // has no checksum.
  const bool wasRight = before.sectionChecksum >= 0 &&
                        static_cast<std::uint8_t>(DisplayIdSectionSum(before) + before.sectionChecksum) == 0;
  if (!checksumSet && wasRight && after.sectionChecksum >= 0)
    after.sectionChecksum = static_cast<std::uint8_t>(-DisplayIdSectionSum(after));
}

// Expects 128 readable bytes and does not fail: whatever cannot be read as a data block is kept in
// sectionTail.
ModelBlock ParseDisplayIdBlock(const std::uint8_t* b) {
  DisplayIdBlock d;
  d.version = b[1];
  d.sectionLength = b[2];
  d.productType = b[3];
  d.extensionCount = b[4];
  // The section's checksum follows its data blocks, before the block's own.
  const int end = kFirstDataBlock + d.sectionLength;
  // A section length above 122 would reach into the block's checksum, so the walk stops at byte
  // 127 while sectionLength keeps the stored number.
  const int limit = std::min(end, kChecksum);
  int at = kFirstDataBlock;
  while (at + 3 <= limit) {
    // Tag 0 with a nonzero length is a real block, as 0x00 is a product tag, so the stop below
    // needs both bytes to be zero.
    const int length = b[at + 2];
    // Zeros after the last block are padding.
    if (b[at] == 0 && length == 0) break;
    // A block running past the section is not read in part; its header and bytes stay in the tail.
    if (at + 3 + length > limit) break;
    d.dataBlocks.push_back(DisplayIdDataBlockOf(b[at], b[at + 1], Bytes(b + at + 3, b + at + 3 + length)));
    at += 3 + length;
  }
  d.sectionTail.assign(b + at, b + limit);
  // There is a section checksum only when it lies ahead of byte 127. Length 121 puts it at byte
  // 126 with no padding after it; length 122 leaves no room for it.
  if (end < kChecksum) {
    d.sectionChecksum = b[end];
    d.padding.assign(b + end + 1, b + kChecksum);
  }
  d.checksum = b[kChecksum];
  return {d};
}

// Writes the parts one after another without consulting sectionLength. For a parsed block this
// lands the section checksum where it was found, since the tail fills the gap up to it. Both
// checksums are written as stored, not computed.
void EncodeDisplayIdBlock(const ModelBlock& value, std::uint8_t* b) {
  const auto& d = std::get<DisplayIdBlock>(value.value);
  std::fill(b, b + kChecksum, 0);
  b[0] = kTag;
  b[1] = static_cast<std::uint8_t>(d.version);
  b[2] = static_cast<std::uint8_t>(d.sectionLength);
  b[3] = static_cast<std::uint8_t>(d.productType);
  b[4] = static_cast<std::uint8_t>(d.extensionCount);
  int at = kFirstDataBlock;
  // Bytes that would reach the block's checksum are dropped, so an oversized model cannot write
  // past the buffer. ReadDisplayIdJson refuses such a model beforehand.
  auto put = [&](int c) {
    if (at < kChecksum) b[at] = static_cast<std::uint8_t>(c);
    ++at;
  };
  for (const DisplayIdDataBlockValue& db : d.dataBlocks) {
    const Bytes payload = DisplayIdPayload(db);
    put(db.tag);
    put(db.revision);
    put(static_cast<int>(payload.size()));
    for (std::uint8_t c : payload) put(c);
  }
  for (std::uint8_t c : d.sectionTail) put(c);
  if (d.sectionChecksum >= 0) put(d.sectionChecksum);
  for (std::uint8_t c : d.padding) put(c);
  b[kChecksum] = static_cast<std::uint8_t>(d.checksum);
}

// Adds to the object given and fills existing dataBlocks entries by index, so a list that is
// already there must be in the same order as the model's.
void WriteDisplayIdJson(const ModelBlock& value, JsonValue& object) {
  const auto& d = std::get<DisplayIdBlock>(value.value);
  Put(object, "tag", NumberValue(kTag));
  Put(object, "sectionVersion", NumberValue(d.version));
  Put(object, "sectionLength", NumberValue(d.sectionLength));
  Put(object, "productTypeCode", NumberValue(d.productType));
  Put(object, "extensionCount", NumberValue(d.extensionCount));
  JsonValue* list = At(object, "dataBlocks", true);
  if (list->kind == JsonValue::Null) list->kind = JsonValue::Array;
  for (std::size_t i = 0; i < d.dataBlocks.size(); ++i) {
    // Entries are created only where the list is too short; an existing one keeps its other
    // members.
    if (list->items.size() <= i) list->items.push_back(Object());
    JsonValue& entry = list->items[i];
    const DisplayIdDataBlockValue& db = d.dataBlocks[i];
    Put(entry, "tag", NumberValue(db.tag));
    Put(entry, "revision", NumberValue(db.revision));
    WriteDataBlock(db, entry);
  }
  // Zeros to the section's end are what a reader assumes.
  if (std::any_of(d.sectionTail.begin(), d.sectionTail.end(), [](std::uint8_t c) { return c != 0; }))
    Put(object, "sectionTail", Str(Hex(d.sectionTail)));
  // The key is written even when the section has no checksum. The reader takes a null or missing
  // member as none.
  JsonValue none;
  Put(object, "sectionChecksum", d.sectionChecksum >= 0 ? NumberValue(d.sectionChecksum) : none);
  if (std::any_of(d.padding.begin(), d.padding.end(), [](std::uint8_t c) { return c != 0; }))
    Put(object, "padding", Str(Hex(d.padding)));
  Put(object, "checksum", NumberValue(d.checksum));
}

// Builds a local block and assigns it to value at the very end, so a failed read leaves value as
// it was.
bool ReadDisplayIdJson(const JsonValue& object, const std::string& prefix, ModelBlock& value,
                       std::string& error, std::vector<std::string>* stored) {
  DisplayIdBlock d;
  if (!ReadNumber(object, prefix, "sectionVersion", 0xFF, d.version, false, error, stored) ||
      !ReadNumber(object, prefix, "sectionLength", 0xFF, d.sectionLength, false, error, stored) ||
      !ReadNumber(object, prefix, "productTypeCode", 0xFF, d.productType, false, error, stored) ||
      !ReadNumber(object, prefix, "extensionCount", 0xFF, d.extensionCount, false, error, stored))
    return false;
  const JsonValue* list = object.Find("dataBlocks");
  if (!list || list->kind != JsonValue::Array) {
    error = prefix + "dataBlocks: a list";
    return false;
  }
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    const JsonValue& entry = list->items[i];
    const std::string at = prefix + "dataBlocks." + std::to_string(i) + ".";
    DisplayIdDataBlockValue db;
    if (!ReadNumber(entry, at, "tag", 0xFF, db.tag, false, error, stored) ||
        !ReadNumber(entry, at, "revision", 0xFF, db.revision, false, error, stored) ||
        !ReadDataBlock(entry, at, db, error, stored))
      return false;
    // Encoded here to learn the size, as the length byte can hold at most 255 and the typed
    // members do not show their length.
    const std::size_t size = DisplayIdPayload(db).size();
    if (size > 0xFF) {
      error = at + "tag: a data block holds at most 255 bytes";
      return false;
    }
    bytes += 3 + size;
    d.dataBlocks.push_back(std::move(db));
  }
  if (!ReadHex(object, prefix, "sectionTail", 122, d.sectionTail, true, error, stored)) return false;
  // A stored length above 122 is kept in the model, but the tail cannot be filled beyond the space
  // the block has.
  const std::size_t section =
      static_cast<std::size_t>(std::min(d.sectionLength, kChecksum - kFirstDataBlock));
  // Restores the zeros the writer left out: sectionLength 50 with 40 bytes of data blocks gives a
  // 10-byte tail. A length shorter than the data blocks adds nothing.
  if (!object.Find("sectionTail") && bytes < section) d.sectionTail.assign(section - bytes, 0);
  // The path is recorded here so that it is listed even for a null or missing checksum. The read
  // below passes nullptr so as not to list it twice.
  if (stored) stored->push_back(prefix + "sectionChecksum");
  const JsonValue* sum = object.Find("sectionChecksum");
  if (sum && sum->kind != JsonValue::Null &&
      !ReadNumber(object, prefix, "sectionChecksum", 0xFF, d.sectionChecksum, false, error, nullptr))
    return false;
  if (!ReadHex(object, prefix, "padding", 121, d.padding, true, error, stored) ||
      !ReadNumber(object, prefix, "checksum", 0xFF, d.checksum, false, error, stored))
    return false;
  bytes += d.sectionTail.size() + (d.sectionChecksum >= 0 ? 1 : 0);
  // Counts the bytes as EncodeDisplayIdBlock lays them out, since it would cut off what does not
  // fit.
  if (bytes + d.padding.size() > 122) {
    error = prefix + "dataBlocks: the section takes " + std::to_string(bytes + d.padding.size()) +
            " bytes; a block holds 122";
    return false;
  }
  // The check above ensures bytes is at most 122, so the subtraction cannot wrap. A 50-byte
  // section with its checksum takes 51 and gets 71 bytes of zeros.
  if (!object.Find("padding")) d.padding.assign(122 - bytes, 0);
  value.value = std::move(d);
  return true;
}

}  // namespace edid
