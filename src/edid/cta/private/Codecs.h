// The codecs of the data-block kinds, each beside its kind's code in
// src/edid/cta, and the pieces they share.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cta/DataBlocks.h"
#include "model/private/JsonFields.h"
#include "model/private/ModelFields.h"

namespace edid {

extern const DataBlockCodec kVideoCodec, kAudioCodec, kSpeakerCodec, kVendorCodec, kHdmiCodec,
    kHdmiForumCodec, kAmdCodec;

// A short audio descriptor's three bytes.
template <class V>
void SadLayout(V& v, SadFields& a) {
  v.Num("reserved0", a.reserved0, {{0, 7, 1}});
  v.Num("format", a.format, {{0, 3, 4}});
  v.Num("channels", a.channels, {{0, 0, 3}}, F::Plus1);
  v.Num("reserved1", a.reserved1, {{1, 7, 1}});
  v.Num("rates", a.rates, {{1, 0, 7}});
  v.Num("detail", a.detail, {{2, 0, 8}});
}

// Sets a JSON member the document does not have yet: the keys `show
// --json` always had are written first and stay as they are.
inline void PutNew(JsonValue& object, const char* key, JsonValue v) {
  JsonValue* slot = At(object, key, true);
  if (slot->kind == JsonValue::Null) *slot = std::move(v);
}

// Hex bytes under `key` when there are any.
inline void PutBytes(JsonValue& object, const char* key, const Bytes& bytes) {
  if (!bytes.empty()) PutNew(object, key, Str(Hex(bytes)));
}

// Reads the fields of `layout` from the payload at `from` (`size` bytes
// of it) into `value`; false when the payload is shorter.
template <class T, class Layout>
bool ReadLayout(const Bytes& payload, std::size_t from, std::size_t size, T& value, Layout layout) {
  if (payload.size() < from + size) return false;
  BitReader r{payload.data() + from};
  layout(r, value);
  return true;
}

template <class T, class Layout>
void WriteLayout(Bytes& out, std::size_t size, const T& value, Layout layout) {
  const std::size_t from = out.size();
  out.resize(from + size, 0);
  BitWriter w{out.data() + from};
  layout(w, const_cast<T&>(value));
}

}  // namespace edid

namespace edid {

// A visitor that passes on only the fields within the first `bytes` bytes:
// a kind laid out by position names only what its block reaches.
template <class V>
struct Within {
  V& inner;
  int bytes;
  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun> runs, FieldForm form = FieldForm::Plain) {
    for (const BitRun& r : runs)
      if (r.byte >= bytes) return;
    inner.Num(key, value, runs, form);
  }
};

// Whether the first `bytes` bytes end inside a field: its bits before the
// end would have no key to keep them.
struct CutsAField {
  int bytes;
  bool cut = false;
  template <class T>
  void Num(const char*, T&, std::initializer_list<BitRun> runs, FieldForm = FieldForm::Plain) {
    bool before = false, after = false;
    for (const BitRun& r : runs) (r.byte < bytes ? before : after) = true;
    cut = cut || (before && after);
  }
};

// Marks the bytes whose fields an object has keys for, with a key of each.
struct KeyProbe {
  const JsonValue& object;
  std::vector<const char*>& seen;
  template <class T>
  void Num(const char* key, T&, std::initializer_list<BitRun> runs, FieldForm = FieldForm::Plain) {
    if (key[0] != '~' && At(const_cast<JsonValue&>(object), key, false))
      for (const BitRun& r : runs)
        if (!seen[static_cast<std::size_t>(r.byte)]) seen[static_cast<std::size_t>(r.byte)] = key;
  }
};

// A kind laid out by position from the payload's first byte, each byte's
// fields there when the block reaches it, and what lies past the last one
// carried. K gives `Value` (with `int bytes` and `Bytes extra`), `kMin`
// and `kMax` (the bytes its fields may take) and `Layout(visitor, value)`.
template <class K>
struct Positional {
  using T = typename K::Value;
  static bool Parse(const Bytes& payload, DataBlockValue& value) {
    if (payload.size() < K::kMin) return false;
    T t;
    t.bytes = static_cast<int>(std::min(payload.size(), K::kMax));
    CutsAField cut{t.bytes};
    K::Layout(cut, t);
    if (cut.cut) return false;
    Bytes padded(payload.begin(), payload.begin() + t.bytes);
    padded.resize(K::kMax, 0);
    BitReader r{padded.data()};
    Within<BitReader> w{r, t.bytes};
    K::Layout(w, t);
    t.extra.assign(payload.begin() + t.bytes, payload.end());
    value = std::move(t);
    return true;
  }
  static Bytes Encode(const DataBlockValue& value) {
    const T& t = std::get<T>(value);
    Bytes out(K::kMax, 0);
    BitWriter b{out.data()};
    Within<BitWriter> w{b, t.bytes};
    K::Layout(w, const_cast<T&>(t));
    out.resize(static_cast<std::size_t>(t.bytes));
    out.insert(out.end(), t.extra.begin(), t.extra.end());
    return out;
  }
  static void Write(const DataBlockValue& value, JsonValue& entry) {
    const T& t = std::get<T>(value);
    JsonWriter j{entry};
    Within<JsonWriter> w{j, t.bytes};
    K::Layout(w, const_cast<T&>(t));
    PutBytes(entry, "extra", t.extra);
  }
  // The bytes present are those up to the first whose fields have no keys.
  static bool Read(const JsonValue& entry, const std::string& at, DataBlockValue& value, std::string& error,
                   std::vector<std::string>* stored) {
    T t;
    std::vector<const char*> seen(K::kMax, nullptr);
    KeyProbe probe{entry, seen};
    K::Layout(probe, t);
    t.bytes = 0;
    while (t.bytes < static_cast<int>(K::kMax) && seen[static_cast<std::size_t>(t.bytes)]) ++t.bytes;
    if (t.bytes < static_cast<int>(K::kMin)) t.bytes = static_cast<int>(K::kMin);
    // A byte is there only with every byte before it: a field behind a
    // byte with none would be dropped.
    for (std::size_t k = static_cast<std::size_t>(t.bytes); k < K::kMax; ++k)
      if (seen[k]) {
        error = at + seen[k] + ": follows a byte whose fields are missing";
        return false;
      }
    JsonReader j{entry, at, error, stored};
    Within<JsonReader> w{j, t.bytes};
    K::Layout(w, t);
    if (!error.empty() || !ReadHex(entry, at, "extra", 31 - K::kMin, t.extra, true, error, stored))
      return false;
    if (!t.extra.empty() && t.bytes < static_cast<int>(K::kMax)) {
      error = at + "extra: follows fields the block does not have";
      return false;
    }
    value = std::move(t);
    return true;
  }
  static constexpr DataBlockCodec kCodec{Parse, Encode, Write, Read};
  static constexpr DataBlockCodec WithPrinter(decltype(DataBlockCodec::print) print) {
    return {Parse, Encode, Write, Read, print};
  }
};

}  // namespace edid
