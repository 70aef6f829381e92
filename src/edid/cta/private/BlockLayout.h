// The fixed part of an extended data block's payload as a list of bit runs,
// walked by the parser, the encoder and the JSON writer and reader alike (as
// the model's own field lists are). A layout names every bit of its bytes,
// reserved ones included, so the encoder gives back what the parser read.
// A payload shorter than its layout keeps the bytes it has (`present`); the
// fields beyond them are absent from the JSON too. Bytes past the layout
// are `extra`.
//
// A layout type T has `static constexpr int kSize`, `int present`, `Bytes
// extra` and `template <class V> void Fields(V&)` whose calls go in byte
// order: v.Num(key, member, {bit runs}, form), bytes counted in the payload.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "model/JsonValue.h"
#include "model/private/JsonFields.h"
#include "model/private/ModelFields.h"

namespace edid::layout {

inline int LastByte(std::initializer_list<BitRun> runs) {
  int last = 0;
  for (const BitRun& r : runs) last = std::max(last, r.byte);
  return last;
}
inline int FirstByte(std::initializer_list<BitRun> runs) {
  int first = 1 << 20;
  for (const BitRun& r : runs) first = std::min(first, r.byte);
  return first;
}

// Sets a member the object does not have yet.
void Put(JsonValue& object, const std::string& key, JsonValue value);

// The JSON reader's shared state: where it reads, the first fault, and the
// stored key paths it names when asked.
struct ReadContext {
  std::string prefix;  // "blocks.1.dataBlocks.4."
  std::string& error;
  std::vector<std::string>* stored;
  bool Fail(const std::string& key, const std::string& why) {
    if (error.empty()) error = prefix + key + ": " + why;
    return false;
  }
  void Stored(const std::string& key) {
    if (stored) stored->push_back(prefix + key);
  }
};

// A number of `width` bits from a JSON value read in `form`; none when it
// is not one.
inline std::optional<std::int64_t> FieldBits(const JsonValue& v, FieldForm form, int width) {
  const std::optional<std::int64_t> bits = JsonReader::Bits(v, form);
  if (!bits || *bits < 0 || *bits > (std::int64_t{1} << width) - 1) return std::nullopt;
  return bits;
}

// Optional hexadecimal bytes under `key`; false on a fault.
bool ReadHex(const JsonValue& object, ReadContext& c, const char* key, std::size_t maxBytes, Bytes& out);
bool ReadInt(const JsonValue& object, ReadContext& c, const char* key, std::int64_t max, int& out);
bool ReadFlag(const JsonValue& object, ReadContext& c, const char* key, bool& out);

// Reads the fields within `present` bytes.
struct Reader {
  const std::uint8_t* at;
  int present;
  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun> runs, FieldForm form = FieldForm::Plain) {
    if (LastByte(runs) < present) BitReader{at}.Num(key, value, runs, form);
  }
};

struct Writer {
  std::uint8_t* at;
  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun> runs, FieldForm form = FieldForm::Plain) {
    BitWriter{at}.Num(key, value, runs, form);
  }
};

struct JsonOut {
  JsonValue& object;
  int present;
  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun> runs, FieldForm form = FieldForm::Plain) {
    if (LastByte(runs) < present) Put(object, key, JsonWriter::Value(static_cast<std::int64_t>(value), form));
  }
};

// The first missing key ends the payload at its byte; a key after it, or a
// missing one whose byte others have begun, is a fault.
struct JsonIn {
  const JsonValue& object;
  ReadContext& c;
  int present;  // set by the walk
  int reached = -1;
  std::string missing;
  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun> runs, FieldForm form = FieldForm::Plain) {
    if (!c.error.empty()) return;
    c.Stored(key);
    int width = 0;
    for (const BitRun& r : runs) width += r.width;
    const JsonValue* v = object.Find(key);
    if (v && v->kind == JsonValue::Null) v = nullptr;
    if (!v) {
      if (missing.empty()) {
        if (reached >= FirstByte(runs)) {
          c.Fail(key, "missing");
          return;
        }
        missing = key;
        present = FirstByte(runs);
      }
      return;
    }
    if (!missing.empty()) {
      c.Fail(key, "given without " + missing + " before it");
      return;
    }
    const std::optional<std::int64_t> bits = FieldBits(*v, form, width);
    if (!bits) {
      c.Fail(key, v->Dump() + " does not fit this field");
      return;
    }
    value = static_cast<T>(*bits);
    reached = std::max(reached, LastByte(runs));
  }
};

// Whether the payload's end falls inside a field: its bytes before the end
// would have no field to keep them.
struct CutCheck {
  int present;
  bool cut = false;
  template <class T>
  void Num(const char*, T&, std::initializer_list<BitRun> runs, FieldForm = FieldForm::Plain) {
    if (FirstByte(runs) < present && LastByte(runs) >= present) cut = true;
  }
};

template <class T>
bool CutsAField(const T& t) {
  CutCheck c{t.present};
  const_cast<T&>(t).Fields(c);
  return c.cut;
}

template <class T>
void ParseFixed(const std::uint8_t* payload, std::size_t size, T& t) {
  std::uint8_t buffer[T::kSize] = {};
  t.present = static_cast<int>(std::min<std::size_t>(size, T::kSize));
  std::copy(payload, payload + t.present, buffer);
  Reader r{buffer, t.present};
  t.Fields(r);
  t.extra.assign(payload + t.present, payload + size);
}

template <class T>
void EncodeFixed(const T& t, Bytes& out) {
  std::uint8_t buffer[T::kSize] = {};
  Writer w{buffer};
  const_cast<T&>(t).Fields(w);
  out.insert(out.end(), buffer, buffer + std::clamp(t.present, 0, T::kSize));
  out.insert(out.end(), t.extra.begin(), t.extra.end());
}

// A layout that other members follow (`room` 0) leaves "extra" to them.
template <class T>
void WriteFixed(const T& t, JsonValue& object) {
  JsonOut w{object, t.present};
  const_cast<T&>(t).Fields(w);
  if (!t.extra.empty()) Put(object, "extra", Str(Hex(t.extra)));
}

template <class T>
bool ReadFixed(const JsonValue& object, ReadContext& c, T& t, std::size_t room) {
  JsonIn r{object, c, T::kSize, -1, {}};
  t.Fields(r);
  if (!c.error.empty()) return false;
  t.present = r.present;
  t.extra.clear();
  if (room && !ReadHex(object, c, "extra", room, t.extra)) return false;
  if (!t.extra.empty() && t.present < T::kSize) return c.Fail("extra", "given without " + r.missing);
  return true;
}

}  // namespace edid::layout
