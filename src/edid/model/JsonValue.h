// A JSON document as the model's reader and `edit --set` take it: objects
// keep their members in order, numbers keep their text so whole numbers
// stay exact, and a \uXXXX below 0x100 is the byte (EDID text is Latin-1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace edid {

// A JSON string: quotes, backslashes and control characters escaped; bytes
// above 0x7F taken as Latin-1, since EDID text is not UTF-8.
std::string JsonString(const std::string& text);
// Up to four decimals, no trailing zeros: how the documents write fractions.
std::string JsonShortNumber(double value);

struct JsonMember;

struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  std::string text;  // a number's digits or a string's bytes
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;

  const JsonValue* Find(const std::string& key) const;
  JsonValue* Find(const std::string& key);
  std::optional<double> AsNumber() const;
  // A whole number, nothing else (2.0 is one, 2.5 and "2" are not).
  std::optional<std::int64_t> AsInteger() const;

  // Empty with `error` ("at 12: ...") for text that is not one JSON value.
  static std::optional<JsonValue> Parse(const std::string& text, std::string& error);
  // Compact JSON, the form the document's writers use (", " and ": ").
  std::string Dump() const;
};

struct JsonMember {
  std::string first;
  JsonValue second;
};

}  // namespace edid
