#include "model/JsonValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace edid {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    // The unsigned copy matters where char is signed: a byte of 0x80 or more would otherwise
    // compare as negative.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// At most four decimals: 59.9400 becomes "59.94". For 100 the zeros go only as far as the point,
// which is then removed, so the whole part keeps its own zeros.
std::string JsonShortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

namespace {

// Deep enough for any document the writers make; a fuzzed "[[[[..." stops
// here instead of at the end of the stack.
constexpr int kMaxDepth = 64;

// Holds a reference to the text, which must outlive the reader. Each method starts at m_at and
// leaves it after what it took; on failure it stays near the fault, and Document puts it in the
// message. "[1 2]" fails at 3, where a comma or bracket was due.
class Reader {
 public:
  explicit Reader(const std::string& s) : m_s(s) {}

  bool Document(JsonValue& v, std::string& error) {
    if (!Value(v, 0)) {
      error = "at " + std::to_string(m_at) + ": " + m_error;
      return false;
    }
    // Trailing white space is allowed, but a second value after the first is an error.
    Space();
    if (m_at != m_s.size()) {
      error = "at " + std::to_string(m_at) + ": text after the document";
      return false;
    }
    return true;
  }

 private:
  bool Fail(const char* why) {
    m_error = why;
    return false;
  }
  void Space() {
    while (m_at < m_s.size() &&
           (m_s[m_at] == ' ' || m_s[m_at] == '\n' || m_s[m_at] == '\t' || m_s[m_at] == '\r'))
      ++m_at;
  }
  // Moves on only for a full match. It does not look at what follows, so "truex" matches here and
  // fails at the x in the caller's next check.
  bool Word(const char* w) {
    std::size_t n = 0;
    while (w[n]) ++n;
    if (m_s.compare(m_at, n, w) != 0) return false;
    m_at += n;
    return true;
  }
  // Expects a newly made `v`: null sets nothing, false sets only the kind, and String appends to
  // the text.
  bool Value(JsonValue& v, int depth) {
    // The document's own value is at depth 0 and each container adds one, so a value at depth 64
    // is still read and one at 65 fails.
    if (depth > kMaxDepth) return Fail("nested too deep");
    Space();
    if (m_at >= m_s.size()) return Fail("a value is missing");
    const char c = m_s[m_at];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.kind = JsonValue::String;
      return String(v.text);
    }
    if (Word("true")) {
      v.kind = JsonValue::Bool;
      v.boolean = true;
      return true;
    }
    if (Word("false")) {
      v.kind = JsonValue::Bool;
      return true;
    }
    if (Word("null")) return true;
    // Whatever is left must be a number, so a stray word ends in Number's "not a JSON value".
    return Number(v);
  }
  bool Object(JsonValue& v, int depth) {
    v.kind = JsonValue::Object;
    ++m_at;
    Space();
    // The empty object is handled before the loop because the loop demands a key; that is also why
    // "{"a":1,}" fails after its comma.
    if (m_at < m_s.size() && m_s[m_at] == '}') return ++m_at, true;
    for (;;) {
      Space();
      if (m_at >= m_s.size() || m_s[m_at] != '"') return Fail("a key is missing");
      std::string key;
      if (!String(key)) return false;
      Space();
      if (m_at >= m_s.size() || m_s[m_at] != ':') return Fail("':' is missing");
      ++m_at;
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      // Members keep the order of the text, and a repeated key is kept as well; Find then returns
      // the first.
      v.members.push_back({std::move(key), std::move(member)});
      Space();
      if (m_at < m_s.size() && m_s[m_at] == ',') {
        ++m_at;
        continue;
      }
      if (m_at < m_s.size() && m_s[m_at] == '}') return ++m_at, true;
      return Fail("',' or '}' is missing");
    }
  }
  bool Array(JsonValue& v, int depth) {
    v.kind = JsonValue::Array;
    ++m_at;
    Space();
    // Only an array empty from the start may close here; in "[1,]" the bracket after the comma is
    // read as a value and fails.
    if (m_at < m_s.size() && m_s[m_at] == ']') return ++m_at, true;
    for (;;) {
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      Space();
      if (m_at < m_s.size() && m_s[m_at] == ',') {
        ++m_at;
        continue;
      }
      if (m_at < m_s.size() && m_s[m_at] == ']') return ++m_at, true;
      return Fail("',' or ']' is missing");
    }
  }
  bool String(std::string& out) {
    // Steps over the opening quote, which the caller has already seen.
    ++m_at;
    while (m_at < m_s.size()) {
      const char c = m_s[m_at++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character leaves the loop and is reported as a string without an
      // end.
      if (m_at >= m_s.size()) break;
      const char e = m_s[m_at++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          // Checked once so that the four reads below stay inside the text.
          if (m_at + 4 > m_s.size()) return Fail("a short \\u escape");
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = m_s[m_at++];
            // Each digit moves the earlier ones up a nibble: 00e9 passes through 0, 0 and 0xE to
            // reach 0xE9.
            code <<= 4;
            if (h >= '0' && h <= '9')
              code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
              code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
              code |= static_cast<unsigned>(h - 'A' + 10);
            else
              return Fail("a bad \\u escape");
          }
          // EDID text is bytes: only the first 256 code points stand for one.
          if (code > 0xFF) return Fail("a character beyond Latin-1");
          out += static_cast<char>(code);
          break;
        }
        default:
          return Fail("a bad escape");
      }
    }
    return Fail("a string does not end");
  }
  bool Number(JsonValue& v) {
    const std::size_t start = m_at;
    if (m_at < m_s.size() && m_s[m_at] == '-') ++m_at;
    auto digits = [&] {
      const std::size_t from = m_at;
      while (m_at < m_s.size() && m_s[m_at] >= '0' && m_s[m_at] <= '9') ++m_at;
      // True only if at least one digit was taken, which is what rejects "-", "1." and "1e".
      return m_at > from;
    };
    if (!digits()) return Fail("not a JSON value");
    if (m_at < m_s.size() && m_s[m_at] == '.') {
      ++m_at;
      if (!digits()) return Fail("a number without digits after '.'");
    }
    if (m_at < m_s.size() && (m_s[m_at] == 'e' || m_s[m_at] == 'E')) {
      ++m_at;
      if (m_at < m_s.size() && (m_s[m_at] == '+' || m_s[m_at] == '-')) ++m_at;
      if (!digits()) return Fail("a number without an exponent");
    }
    v.kind = JsonValue::Number;
    // The text is kept as written, so 1.50 is dumped as 1.50 again and no digits are lost to a
    // double.
    v.text = m_s.substr(start, m_at - start);
    return true;
  }

  const std::string& m_s;
  std::size_t m_at = 0;
  const char* m_error = "";
};

void Escape(const std::string& text, std::string& out) { out += JsonString(text); }

// Recurses once per level of nesting and writes everything on one line. Number text goes out
// unquoted and unchecked, so code that builds a Number must put valid JSON number text in it.
void DumpTo(const JsonValue& v, std::string& out) {
  switch (v.kind) {
    case JsonValue::Null:
      out += "null";
      return;
    case JsonValue::Bool:
      out += v.boolean ? "true" : "false";
      return;
    case JsonValue::Number:
      out += v.text;
      return;
    case JsonValue::String:
      Escape(v.text, out);
      return;
    case JsonValue::Array:
      out += '[';
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i) out += ", ";
        DumpTo(v.items[i], out);
      }
      out += ']';
      return;
    case JsonValue::Object:
      out += '{';
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        if (i) out += ", ";
        Escape(v.members[i].first, out);
        out += ": ";
        DumpTo(v.members[i].second, out);
      }
      out += '}';
      return;
  }
}

}  // namespace

// Null both for a missing key and for a value that is not an object, so a caller need not test the
// kind first.
const JsonValue* JsonValue::Find(const std::string& key) const {
  if (kind != Object) return nullptr;
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

// Reuses the const search; casting const away is valid because this overload runs only on a
// non-const object.
JsonValue* JsonValue::Find(const std::string& key) {
  return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->Find(key));
}

// A string holding digits is not converted; only the Number kind is.
std::optional<double> JsonValue::AsNumber() const {
  if (kind != Number) return std::nullopt;
  return std::strtod(text.c_str(), nullptr);
}

// Goes by value, not spelling: "1e3" and "1000.0" both give 1000, while "1.5" gives nothing. The
// 9.0e15 limit lies just below 2^53, up to which a double holds every integer exactly, and it also
// keeps the cast in range.
std::optional<std::int64_t> JsonValue::AsInteger() const {
  const std::optional<double> d = AsNumber();
  if (!d || !std::isfinite(*d) || std::floor(*d) != *d || std::fabs(*d) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(*d);
}

// `error` is written only on failure, and a partly read tree is dropped.
std::optional<JsonValue> JsonValue::Parse(const std::string& text, std::string& error) {
  JsonValue v;
  Reader reader(text);
  if (!reader.Document(v, error)) return std::nullopt;
  return v;
}

std::string JsonValue::Dump() const {
  std::string out;
  DumpTo(*this, out);
  return out;
}

}  // namespace edid
