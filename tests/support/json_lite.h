// A small JSON reader for tests that check what the program prints: objects,
// arrays, strings (\uXXXX kept as the byte), numbers, true, false, null. A
// malformed text throws, so a test fails instead of reading half a value.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// One JSON value, with kind telling which of the other fields counts. Parsing is recursive: Value
// reads whatever starts at the shared position and calls itself for members and items, and each
// helper leaves the position just behind what it read.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  bool IsNull() const { return kind == Null; }
  const Json& operator[](const std::string& key) const {
    const auto it = members.find(key);
    // A missing key and a value that is not an object both throw, so lookups can be chained
    // without checks.
    if (kind != Object || it == members.end()) throw std::runtime_error("no key " + key);
    return it->second;
  }
  bool Has(const std::string& key) const { return kind == Object && members.count(key); }

  static Json Parse(const std::string& s) {
    std::size_t at = 0;
    Json v = Value(s, at);
    Space(s, at);
    // The text must hold exactly one value: "1 2" throws at position 2.
    if (at != s.size()) throw std::runtime_error("trailing text at " + std::to_string(at));
    return v;
  }

 private:
  static void Space(const std::string& s, std::size_t& at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\t' || s[at] == '\r')) ++at;
  }
  static void Expect(const std::string& s, std::size_t& at, char c) {
    Space(s, at);
    if (at >= s.size() || s[at] != c) throw std::runtime_error(std::string("expected ") + c);
    ++at;
  }
  static std::string Str(const std::string& s, std::size_t& at) {
    Expect(s, at, '"');
    std::string out;
    while (at < s.size() && s[at] != '"') {
      if (s[at] == '\\') {
        // Moves onto the character after the backslash; at() throws if the text ends there.
        const char e = s.at(++at);
        if (e == 'u') {
          out += static_cast<char>(std::stoi(s.substr(at + 1, 4), nullptr, 16));
          at += 4;
        } else {
          out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
      } else {
        out += s[at];
      }
      ++at;
    }
    Expect(s, at, '"');
    return out;
  }
  static Json Value(const std::string& s, std::size_t& at) {
    Space(s, at);
    if (at >= s.size()) throw std::runtime_error("unexpected end");
    Json v;
    const char c = s[at];
    if (c == '{') {
      v.kind = Object;
      ++at;
      Space(s, at);
      if (s.at(at) == '}') return ++at, v;
      for (;;) {
        const std::string key = Str(s, at);
        Expect(s, at, ':');
        // A repeated key keeps its last value.
        v.members[key] = Value(s, at);
        Space(s, at);
        if (s.at(at) == '}') return ++at, v;
        // After a comma another key must follow, so {"a":1,} throws in Str.
        Expect(s, at, ',');
      }
    }
    if (c == '[') {
      v.kind = Array;
      ++at;
      Space(s, at);
      if (s.at(at) == ']') return ++at, v;
      for (;;) {
        v.items.push_back(Value(s, at));
        Space(s, at);
        if (s.at(at) == ']') return ++at, v;
        Expect(s, at, ',');
      }
    }
    if (c == '"') {
      v.kind = String;
      v.text = Str(s, at);
      return v;
    }
    for (const char* word : {"true", "false", "null"})
      if (s.compare(at, std::string(word).size(), word) == 0) {
        at += std::string(word).size();
        v.kind = word[0] == 'n' ? Null : Bool;
        v.boolean = word[0] == 't';
        return v;
      }
    char* end = nullptr;
    v.number = std::strtod(s.c_str() + at, &end);
    // strtod leaves end at the start when it finds no number.
    if (end == s.c_str() + at) throw std::runtime_error("bad value at " + std::to_string(at));
    v.kind = Number;
    at = static_cast<std::size_t>(end - s.c_str());
    return v;
  }
};
