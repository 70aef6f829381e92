// The document's own forms, shared by the kinds' JSON writers and readers:
// hexadecimal bytes, the member at a dotted path, and the visitors that
// write a structure's field list (model/private/ModelFields.h) into its
// object and read it back.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "model/JsonValue.h"
#include "model/Model.h"

namespace edid::doc {

std::string Hex(const Bytes& bytes);
std::optional<Bytes> FromHex(const std::string& text);

JsonValue NumberValue(std::int64_t v);
JsonValue Str(const std::string& s);
JsonValue FlagValue(bool b);
JsonValue Object();

// The member at a dotted path below `object`, made (as objects) when `make`.
JsonValue* At(JsonValue& object, const std::string& path, bool make);
// Sets the member unless the document already has it.
void Put(JsonValue& object, const char* key, JsonValue v);

// Writes a structure's fields into its object; a key the document already
// has (under the name it always had) is left as it is.
struct JsonWriter {
  JsonValue& object;
  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun>, FieldForm form = FieldForm::Plain) {
    if (key[0] == '~') return;
    JsonValue* slot = At(object, key, true);
    if (slot->kind == JsonValue::Null) *slot = Value(static_cast<std::int64_t>(value), form);
  }
  static JsonValue Value(std::int64_t v, FieldForm form) {
    switch (form) {
      case FieldForm::Flag:
        return FlagValue(v != 0);
      case FieldForm::Year:
        return NumberValue(v + 1990);
      case FieldForm::Gamma: {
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
      case FieldForm::Plain:
        break;
    }
    return NumberValue(v);
  }
};

// Reads a structure's fields from its object, each into its member; the
// first key that is missing or out of range stops it with the key's path.
struct JsonReader {
  const JsonValue& object;
  std::string prefix;  // "blocks.0."
  std::string& error;
  std::vector<std::string>* stored;

  template <class T>
  void Num(const char* key, T& value, std::initializer_list<BitRun> runs, FieldForm form = FieldForm::Plain) {
    if (key[0] == '~' || !error.empty()) return;
    int width = 0;
    for (const BitRun& r : runs) width += r.width;
    const std::string path = prefix + key;
    if (stored) stored->push_back(path);
    const JsonValue* v = At(const_cast<JsonValue&>(object), key, false);
    if (!v) {
      error = path + ": missing";
      return;
    }
    std::optional<std::int64_t> bits = Bits(*v, form);
    const std::int64_t max = (std::int64_t{1} << width) - 1;
    if (!bits || *bits < 0 || *bits > max) {
      error = path + ": " + v->Dump() + " does not fit this field";
      return;
    }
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
        if (*d < 0 || *d > 1) return std::nullopt;
        return static_cast<std::int64_t>(std::lround(*d * 1024));
      case FieldForm::Tens: {
        auto k = whole(*d);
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
      default:
        return whole(*d);
    }
  }
};

// A whole number at `key` no greater than `max`; an optional key may be
// missing and leaves `out` as it was.
bool ReadNumber(const JsonValue& object, const std::string& prefix, const char* key, int max, int& out,
                bool optional, std::string& error, std::vector<std::string>* stored);
bool ReadHex(const JsonValue& object, const std::string& prefix, const char* key, std::size_t maxBytes,
             Bytes& out, bool optional, std::string& error, std::vector<std::string>* stored);

// A detailed timing descriptor's object.
void WriteDtd(const DetailedTimingDescriptor& d, JsonValue& object, bool digitalInput);
bool ReadDtd(const JsonValue& object, const std::string& prefix, DetailedTimingDescriptor& d,
             std::string& error, std::vector<std::string>* stored);

}  // namespace edid::doc
