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

extern const DataBlockCodec kVideoCodec, kAudioCodec, kSpeakerCodec, kVendorCodec;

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
