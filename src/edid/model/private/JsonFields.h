// The pieces every JSON writer and reader of the model's kinds share: hex
// strings, number and flag values, dotted member paths, and the visitors
// that name a structure's bit runs in a JSON object.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "model/JsonValue.h"
#include "model/Model.h"

namespace edid {

// Two lowercase digits a byte, high half first, with no separators: the bytes 0x0A 0xF0 give
// "0af0". FromHex reads this form back.
inline std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Takes digits of either case and skips spaces wherever they stand, even inside a pair, so "0A f0"
// and "0af0" give the same bytes. Any other character, or an odd number of digits, gives nullopt;
// a text without digits gives an empty list, which is not a failure.
inline std::optional<Bytes> FromHex(const std::string& text) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Bytes out;
  // The first digit of a pair while it waits for the second; -1 when none waits.
  int high = -1;
  for (char c : text) {
    if (c == ' ') continue;
    const int d = digit(c);
    if (d < 0) return std::nullopt;
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return out;
}

// The number is held as decimal text, so a 64-bit value does not pass through a double on its way
// out.
inline JsonValue NumberValue(std::int64_t v) {
  JsonValue j;
  j.kind = JsonValue::Number;
  j.text = std::to_string(v);
  return j;
}

inline JsonValue Str(const std::string& s) {
  JsonValue j;
  j.kind = JsonValue::String;
  j.text = s;
  return j;
}

inline JsonValue FlagValue(bool b) {
  JsonValue j;
  j.kind = JsonValue::Bool;
  j.boolean = b;
  return j;
}

inline JsonValue Object() {
  JsonValue j;
  j.kind = JsonValue::Object;
  return j;
}

// The member at a dotted path below `object`, made (as objects) when `make`.
inline JsonValue* At(JsonValue& object, const std::string& path, bool make) {
  JsonValue* at = &object;
  std::size_t from = 0;
  for (;;) {
    const std::size_t dot = path.find('.', from);
    const std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    if (at->kind != JsonValue::Object) {
      // Only a Null value can become an object. A number, string or list in the middle of the path
      // ends the walk with nullptr, even when `make` is set.
      if (!make || at->kind != JsonValue::Null) return nullptr;
      at->kind = JsonValue::Object;
    }
    JsonValue* next = at->Find(key);
    if (!next) {
      if (!make) return nullptr;
      // A new member starts as Null. That lets the next round turn it into an object when the path
      // goes on, and lets Put and JsonWriter::Num tell a slot just made from one that already
      // holds a value.
      at->members.push_back({key, JsonValue{}});
      next = &at->members.back().second;
    }
    at = next;
    if (dot == std::string::npos) return at;
    from = dot + 1;
  }
}

// Sets the member unless the document already has it.
inline void Put(JsonValue& object, const char* key, JsonValue v) {
  JsonValue* slot = At(object, key, true);
  // A member present with the value null counts as not set and is filled.
  if (slot->kind == JsonValue::Null) *slot = std::move(v);
}

// Writes a structure's fields into its object; a key the document already
// has (under the name it always had) is left as it is.
struct JsonWriter {
  JsonValue& object;
  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun>, FieldForm form = FieldForm::Plain) {
    // A key starting with '~' is for the visitors that handle the bits; JSON neither shows it nor,
    // in JsonReader, asks for it.
    if (key[0] == '~') return;
    JsonValue* slot = At(object, key, true);
    if (slot->kind == JsonValue::Null) *slot = Value(static_cast<std::int64_t>(value), form);
  }
  // Turns the stored bits into the number people read. JsonReader::Bits undoes each form, so the
  // two must change together. Stored 209 as Pixels8 gives (209 + 31) * 8 = 1920; stored 30 as Year
  // gives 2020; stored 120 as Gamma gives 2.2.
  static JsonValue Value(std::int64_t v, FieldForm form) {
    switch (form) {
      case FieldForm::Flag:
        return FlagValue(v != 0);
      case FieldForm::Year:
        return NumberValue(v + 1990);
      case FieldForm::Gamma: {
        // This code has no number of its own, so the key is written as null; Bits turns null back
        // into 0xFF.
        if (v == 0xFF) return JsonValue{};
        JsonValue j;
        j.kind = JsonValue::Number;
        j.text = JsonShortNumber((static_cast<double>(v) + 100) / 100.0);
        return j;
      }
      case FieldForm::Fraction: {
        JsonValue j;
        j.kind = JsonValue::Number;
        j.text = JsonShortNumber(static_cast<double>(v) / 1024.0);
        return j;
      }
      case FieldForm::Tens:
        return NumberValue(v * 10);
      case FieldForm::Pixels8:
        return NumberValue((v + 31) * 8);
      case FieldForm::Plus60:
        return NumberValue(v + 60);
      case FieldForm::Plus1:
        return NumberValue(v + 1);
      case FieldForm::Times5:
        return NumberValue(v * 5);
      case FieldForm::Plain:
        break;
    }
    return NumberValue(v);
  }
};

// Reads a structure's fields from its object, each into its member; the
// first key that is missing or out of range stops it with the key's path.
struct JsonReader {
  // A field list can be walked to its end with one check of `error` afterwards, because Num does
  // nothing once `error` is set. It must therefore be empty at the start, or no field is read.
  const JsonValue& object;
  std::string prefix;  // "blocks.0."
  std::string& error;
  // May be null when the caller does not want the paths. Num notes a path before looking the key
  // up, so a missing key is listed too.
  std::vector<std::string>* stored;

  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun> runs, FieldForm form = FieldForm::Plain) {
    if (key[0] == '~' || !error.empty()) return;
    // The runs together give the field's size: runs of 8 and 4 bits make 12, so the largest value
    // accepted is 4095.
    int width = 0;
    for (const BitRun& r : runs) width += r.width;
    const std::string path = prefix + key;
    if (stored) stored->push_back(path);
    // The cast only lets reader and writer share At; with `make` false it changes nothing.
    const JsonValue* v = At(const_cast<JsonValue&>(object), key, false);
    if (!v) {
      error = path + ": missing";
      return;
    }
    std::optional<std::int64_t> bits = Bits(*v, form);
    const std::int64_t max = (std::int64_t{1} << width) - 1;
    // The range is checked on the bits, after the form is undone: a year of 1989 gives -1 and is
    // refused, and 2245 gives 255, the last that fits eight bits. On failure the member keeps its
    // value.
    if (!bits || *bits < 0 || *bits > max) {
      error = path + ": " + v->Dump() + " does not fit this field";
      return;
    }
    // Assigned at once, because field lists branch on members read earlier, as BaseFields does on
    // `digital`.
    value = static_cast<T>(*bits);
  }

  static std::optional<std::int64_t> Bits(const JsonValue& v, FieldForm form) {
    if (form == FieldForm::Flag) {
      if (v.kind != JsonValue::Bool) return std::nullopt;
      return v.boolean ? 1 : 0;
    }
    if (form == FieldForm::Gamma && v.kind == JsonValue::Null) return 0xFF;
    const std::optional<double> d = v.AsNumber();
    if (!d) return std::nullopt;
    // Fractions are written rounded to four decimals: the nearest step is
    // the one meant. Every other form takes whole numbers only.
    auto whole = [](double x) -> std::optional<std::int64_t> {
      // The tolerance absorbs binary rounding, as when 2.2 * 100 lands slightly off 220. The upper
      // limit keeps the cast to an integer in range.
      const double r = std::round(x);
      if (std::fabs(x - r) > 1e-6 || std::fabs(r) > 1e15) return std::nullopt;
      return static_cast<std::int64_t>(r);
    };
    switch (form) {
      case FieldForm::Year: {
        auto y = whole(*d);
        if (!y) return std::nullopt;
        return *y - 1990;
      }
      case FieldForm::Gamma: {
        auto g = whole(*d * 100);
        if (!g || *g == 355) return std::nullopt;  // 0xFF means "not given": null
        return *g - 100;
      }
      case FieldForm::Fraction:
        // Stored 321 is written as 0.3135, and 0.3135 * 1024 = 321.02 rounds back to 321. A value
        // of exactly 1 gives 1024, which passes here but is refused by Num for a ten-bit field.
        if (*d < 0 || *d > 1) return std::nullopt;
        return static_cast<std::int64_t>(std::lround(*d * 1024));
      case FieldForm::Tens: {
        auto k = whole(*d);
        // A value between two steps is refused, not rounded: 148500 gives 14850, while 148505
        // gives nullopt. Pixels8 and Times5 do the same with their own steps.
        if (!k || *k % 10) return std::nullopt;
        return *k / 10;
      }
      case FieldForm::Pixels8: {
        auto p = whole(*d);
        if (!p || *p % 8) return std::nullopt;
        return *p / 8 - 31;
      }
      case FieldForm::Plus60: {
        auto r = whole(*d);
        if (!r) return std::nullopt;
        return *r - 60;
      }
      case FieldForm::Plus1: {
        auto r = whole(*d);
        if (!r) return std::nullopt;
        return *r - 1;
      }
      case FieldForm::Times5: {
        auto r = whole(*d);
        if (!r || *r % 5) return std::nullopt;
        return *r / 5;
      }
      default:
        return whole(*d);
    }
  }
};

// A stored member, noted as read; null when it is absent, with `error` set
// unless it may be.
inline const JsonValue* StoredMember(const JsonValue& object, const std::string& prefix, const char* key,
                                     bool optional, std::string& error, std::vector<std::string>* stored) {
  // The path is noted whether or not the key is there, so the list holds optional keys that the
  // document leaves out.
  if (stored) stored->push_back(prefix + key);
  const JsonValue* v = object.Find(key);
  if (!v && !optional) error = prefix + key + ": missing";
  return v;
}

// True with `out` untouched when an optional key is absent, so the caller's initial value serves
// as the default. On false, `error` names the path and `out` is unchanged.
inline bool ReadNumber(const JsonValue& object, const std::string& prefix, const char* key, int max, int& out,
                       bool optional, std::string& error, std::vector<std::string>* stored) {
  const JsonValue* v = StoredMember(object, prefix, key, optional, error, stored);
  if (!v) return optional;
  const std::optional<std::int64_t> n = v->AsInteger();
  if (!n || *n < 0 || *n > max) {
    error = prefix + key + ": " + v->Dump() + " does not fit this field";
    return false;
  }
  out = static_cast<int>(*n);
  return true;
}

// Follows ReadNumber's rules for absent keys and errors. `maxBytes` is only an upper limit: a
// caller that needs an exact length checks it afterwards, as ReadVtbExtJson does for its 18-byte
// descriptors.
inline bool ReadHex(const JsonValue& object, const std::string& prefix, const char* key, std::size_t maxBytes,
                    Bytes& out, bool optional, std::string& error, std::vector<std::string>* stored) {
  const JsonValue* v = StoredMember(object, prefix, key, optional, error, stored);
  if (!v) return optional;
  std::optional<Bytes> bytes;
  if (v->kind == JsonValue::String) bytes = FromHex(v->text);
  if (!bytes || bytes->size() > maxBytes) {
    error = prefix + key + ": hexadecimal bytes, at most " + std::to_string(maxBytes);
    return false;
  }
  out = *bytes;
  return true;
}

// A detailed timing descriptor's object.
void WriteDtd(const DetailedTimingDescriptor& d, JsonValue& object, bool digitalInput);
bool ReadDtd(const JsonValue& object, const std::string& prefix, DetailedTimingDescriptor& d,
             std::string& error, std::vector<std::string>* stored);

}  // namespace edid
