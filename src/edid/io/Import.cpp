#include "io/Import.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "afxfile.h"
#include "displays.h"
#include "model/ModelJson.h"
#include "report/Json.h"

namespace edid {

namespace {

bool IsTextChar(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n'; }

bool IsHex(char c) { return HexDigitValue(c) >= 0; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Appends the bytes of a run of hexadecimal digits and blanks; false when a
// character is neither or the digits do not pair up.
bool AppendHexRun(const std::string& text, Bytes& out) {
  std::string digits;
  for (char c : text) {
    if (IsHex(c))
      digits += c;
    else if (!std::isspace(static_cast<unsigned char>(c)))
      return false;
  }
  if (digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(HexDigitValue(digits[i]) * 16 + HexDigitValue(digits[i + 1])));
  return true;
}

std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "00000010: ffff 0103 ...  ascii": the offset must run on with the bytes,
// and the hexadecimal part ends at the first double blank.
bool IsXxdLine(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon < 4 || colon + 1 >= line.size() || line[colon + 1] != ' ')
    return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (!IsHex(line[i])) return false;
  return true;
}

bool ParseXxd(const std::vector<std::string>& lines, Bytes& out, std::string& error) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (!IsXxdLine(line)) {
      error = "line " + std::to_string(n + 1) + " is not an xxd line";
      return false;
    }
    const std::size_t colon = line.find(':');
    // Compared digit by digit: an offset too long for any number is just wrong.
    std::size_t offset = 0;
    bool bFits = true;
    for (std::size_t i = 0; i < colon && bFits; ++i) {
      bFits = offset <= (kMaxInputBytes >> 4);
      offset = offset * 16 + static_cast<std::size_t>(HexDigitValue(line[i]));
    }
    if (!bFits || offset != out.size()) {
      error = "line " + std::to_string(n + 1) + " gives offset " + line.substr(0, colon) + " where " +
              std::to_string(out.size()) + " bytes came before it";
      return false;
    }
    std::string rest = line.substr(colon + 2);
    const std::size_t gap = rest.find("  ");
    if (gap != std::string::npos) rest.resize(gap);
    if (!AppendHexRun(rest, out)) {
      error = "line " + std::to_string(n + 1) + " has a broken hexadecimal part";
      return false;
    }
  }
  return true;
}

// A line of nothing but bytes as two hexadecimal digits each.
bool IsHexByteLine(const std::string& line) {
  std::istringstream in(line);
  std::string item;
  int items = 0;
  while (in >> item) {
    if (item.size() != 2 || !IsHex(item[0]) || !IsHex(item[1])) return false;
    ++items;
  }
  return items > 0;
}

bool IsRuleLine(const std::string& line) {
  return line.size() >= 4 && line.find_first_not_of('-') == std::string::npos;
}

constexpr const char* kEdidDecodeHead = "edid-decode (hex):";

// What edid-decode prints: its heading, the hex dump (a blank line after
// each block), a rule, then the decode, whose numbers are no data. Told by
// the heading, or by a hex dump closed by the rule, as collections keep it
// without the heading.
bool IsEdidDecodeText(const std::vector<std::string>& lines) {
  bool dump = false;
  for (const std::string& line : lines) {
    if (line.rfind(kEdidDecodeHead, 0) == 0) return true;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (IsHexByteLine(line)) {
      dump = true;
    } else {
      return dump && IsRuleLine(line);
    }
  }
  return false;
}

bool ParseEdidDecodeText(const std::vector<std::string>& lines, Bytes& out, std::string& error) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(kEdidDecodeHead, 0) == 0) {
      n = i + 1;
      break;
    }
  for (; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (!IsHexByteLine(line)) break;
    AppendHexRun(line, out);
  }
  if (out.empty()) {
    error = "edid-decode text without its hex dump";
    return false;
  }
  return true;
}

// Comments go first: they may hold digits that are not data.
std::string StripCComments(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Between the braces, when there are any, every item must be 0x with one or
// two digits: a decimal or a wider number would be silently misread.
bool ParseCArray(const std::string& content, Bytes& out, std::string& error) {
  std::string text = StripCComments(content);
  const std::size_t open = text.find('{');
  if (open != std::string::npos) {
    const std::size_t close = text.rfind('}');
    if (close == std::string::npos || close < open) {
      error = "the array has no closing brace";
      return false;
    }
    text = text.substr(open + 1, close - open - 1);
  }
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) {
    const std::size_t first = item.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    item = item.substr(first, item.find_last_not_of(" \t\r\n") - first + 1);
    const bool ok = item.size() >= 3 && item.size() <= 4 && item[0] == '0' &&
                    (item[1] == 'x' || item[1] == 'X') && IsHex(item[2]) &&
                    (item.size() == 3 || IsHex(item[3]));
    if (!ok) {
      error = "array item \"" + item.substr(0, 20) + "\" is not a byte written as 0x..";
      return false;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoul(item.substr(2), nullptr, 16)));
  }
  return true;
}

// One EDID found in a text, with what the text calls it.
struct Found {
  std::string name;
  Bytes bytes;
};

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A run of hexadecimal digits alone, in pairs.
bool IsHexDigits(const std::string& s) {
  if (s.empty() || s.size() % 2) return false;
  for (char c : s)
    if (!IsHex(c)) return false;
  return true;
}

// xrandr --verbose: each output's line ("HDMI-1 connected ..."), then
// indented properties; "EDID:" is followed by its bytes, 16 a line.
bool IsXrandr(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (Trim(lines[i]) == "EDID:" && IsHexDigits(Trim(lines[i + 1]))) return true;
  return false;
}

bool ReadXrandr(const std::vector<std::string>& lines, std::vector<Found>& found, std::string&) {
  std::string output;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] != ' ' && line[0] != '\t') output = line.substr(0, line.find(' '));
    if (Trim(line) != "EDID:") continue;
    Found one{output, {}};
    while (i + 1 < lines.size() && IsHexDigits(Trim(lines[i + 1]))) AppendHexRun(Trim(lines[++i]), one.bytes);
    if (!one.bytes.empty()) found.push_back(std::move(one));
  }
  return true;
}

constexpr const char* kXorgHead = "EDID (in hex):";

// What follows the last "): " of an Xorg log line ("[ 25.1] (II) modeset(0): ...").
std::string XorgMessage(const std::string& line) {
  const std::size_t at = line.find("): ");
  return at == std::string::npos ? std::string() : line.substr(at + 3);
}

bool IsXorgLog(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.find(kXorgHead) != std::string::npos) return true;
  return false;
}

// Each EDID is named by the output the driver said it is for ("EDID for
// output HDMI-1"), else by the driver's screen ("modeset(0)").
bool ReadXorgLog(const std::vector<std::string>& lines, std::vector<Found>& found, std::string&) {
  std::string output;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string message = XorgMessage(lines[i]);
    if (const std::size_t at = message.find("EDID for output "); at != std::string::npos)
      output = Trim(message.substr(at + 16));
    if (lines[i].find(kXorgHead) == std::string::npos) continue;
    std::string screen = lines[i].substr(0, lines[i].find("): "));
    screen = screen.substr(screen.find_last_of(' ') + 1) + ")";
    Found one{output.empty() ? screen : output, {}};
    while (i + 1 < lines.size() && IsHexDigits(Trim(XorgMessage(lines[i + 1]))))
      AppendHexRun(Trim(XorgMessage(lines[++i])), one.bytes);
    if (!one.bytes.empty()) found.push_back(std::move(one));
    output.clear();
  }
  return true;
}

// wxEDID's "Export EDID as HEX (ASCII)": 16 bytes a line in capitals, a
// blank line or two, then "wxEDID v0.0.21", "EDID data in hex format.",
// "Source file:" and the file's name.
bool IsWxEdid(const std::vector<std::string>& lines) {
  bool hex = false;
  for (const std::string& line : lines) {
    const std::string t = Trim(line);
    if (t.empty()) continue;
    if (IsHexDigits(t)) {
      hex = true;
      continue;
    }
    return hex && t.rfind("wxEDID v", 0) == 0;
  }
  return false;
}

bool ReadWxEdid(const std::vector<std::string>& lines, std::vector<Found>& found, std::string&) {
  Found one;
  for (const std::string& line : lines) {
    const std::string t = Trim(line);
    if (t.empty()) continue;
    if (!IsHexDigits(t)) break;
    AppendHexRun(t, one.bytes);
  }
  found.push_back(std::move(one));
  return true;
}

// Quantum Data's XML, as edid-decode -o xml writes it: one <BLOCKn> element
// of hexadecimal digits per block, in order.
bool IsQuantumDataXml(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.find("<DATAOBJ") != std::string::npos || line.find("<BLOCK0>") != std::string::npos) return true;
  return false;
}

bool ReadQuantumDataXml(const std::vector<std::string>& lines, std::vector<Found>& found,
                        std::string& error) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  Found one;
  for (int n = 0;; ++n) {
    const std::string open = "<BLOCK" + std::to_string(n) + ">", close = "</BLOCK" + std::to_string(n) + ">";
    const std::size_t start = text.find(open);
    if (start == std::string::npos) break;
    const std::size_t end = text.find(close, start);
    if (end == std::string::npos ||
        !AppendHexRun(text.substr(start + open.size(), end - start - open.size()), one.bytes)) {
      error = open + " holds no hexadecimal bytes";
      return false;
    }
  }
  if (one.bytes.empty()) {
    error = "Quantum Data XML without a <BLOCK0> element";
    return false;
  }
  found.push_back(std::move(one));
  return true;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string WithoutBlanks(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    for (char c : line)
      if (!std::isspace(static_cast<unsigned char>(c))) text += c;
  return text;
}

// The header pattern 00 ff ff ff ff ff ff 00 begins "AP///////wA" in base64:
// no hexadecimal text or array has a slash.
bool IsBase64(const std::vector<std::string>& lines) {
  return WithoutBlanks(lines).rfind("AP///////w", 0) == 0;
}

bool ReadBase64(const std::vector<std::string>& lines, std::vector<Found>& found, std::string& error) {
  std::string text = WithoutBlanks(lines);
  while (!text.empty() && text.back() == '=') text.pop_back();
  Found one;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = Base64Value(c);
    if (v < 0) {
      error = std::string("'") + c + "' is no base64 character";
      return false;
    }
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      one.bytes.push_back(static_cast<std::uint8_t>(bits >> count));
      bits &= (1u << count) - 1;
    }
  }
  found.push_back(std::move(one));
  return true;
}

// The text forms that are recognised by a mark of their own, tried in this
// order before the plainer ones (C array, hexadecimal text); a new form is
// one more row.
struct TextForm {
  EdidFormat format;
  bool (*matches)(const std::vector<std::string>& lines);
  bool (*read)(const std::vector<std::string>& lines, std::vector<Found>& found, std::string& error);
};

constexpr TextForm kTextForms[] = {
    {EdidFormat::QuantumDataXml, IsQuantumDataXml, ReadQuantumDataXml},
    {EdidFormat::Xrandr, IsXrandr, ReadXrandr},
    {EdidFormat::XorgLog, IsXorgLog, ReadXorgLog},
    {EdidFormat::WxEdid, IsWxEdid, ReadWxEdid},
    {EdidFormat::Base64, IsBase64, ReadBase64},
};

// "#2" for the second; built by appending, which GCC 12 at -O3 does not
// mistake for an overlapping copy.
std::string ChoiceName(std::size_t which) {
  std::string text(1, '#');
  text += std::to_string(which + 1);
  return text;
}

// The EDID `which` chooses, with a note when the text holds others.
bool TakeFound(std::vector<Found>& found, std::size_t which, ImportResult& image, std::string& error) {
  const auto label = [&](std::size_t i) {
    std::string text = ChoiceName(i);
    if (!found[i].name.empty()) {
      text += ' ';
      text += found[i].name;
    }
    return text;
  };
  if (which >= found.size()) {
    error = found.empty() ? "no EDID in it"
                          : ChoiceName(which) + ": it holds " + std::to_string(found.size()) + " EDID(s)";
    return false;
  }
  if (found.size() > 1) {
    std::string list;
    for (std::size_t i = 0; i < found.size(); ++i) list += (i ? ", " : "") + label(i);
    image.note = std::to_string(found.size()) + " EDIDs in it (" + list + "); this is " + label(which) +
                 "; FILE#N takes another";
  }
  image.image = Image(std::move(found[which].bytes));
  return true;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

}  // namespace

const char* FormatName(EdidFormat format) {
  switch (format) {
    case EdidFormat::Edd:
      return ".edd";
    case EdidFormat::Binary:
      return "raw binary";
    case EdidFormat::Hex:
      return "hexadecimal text";
    case EdidFormat::CArray:
      return "C array";
    case EdidFormat::Xxd:
      return "xxd dump";
    case EdidFormat::EdidDecode:
      return "edid-decode text";
    case EdidFormat::Xrandr:
      return "xrandr --verbose output";
    case EdidFormat::XorgLog:
      return "Xorg log";
    case EdidFormat::WxEdid:
      return "wxEDID hex export";
    case EdidFormat::QuantumDataXml:
      return "Quantum Data XML";
    case EdidFormat::Base64:
      return "base64";
    case EdidFormat::Json:
      return "JSON";
  }
  return "?";
}

bool LooksLikeEdd(const std::string& content) {
  // The line end after the header is CR LF as written, or LF alone when the
  // line ends were converted on the way.
  const std::size_t text = content.size() > 16 && content[16] == '\n' ? 17 : 18;
  if (content.size() < text || (text == 18 && (content[16] != '\r' || content[17] != '\n'))) return false;
  for (std::size_t i = text; i < content.size(); ++i)
    if (!IsTextChar(static_cast<unsigned char>(content[i]))) return false;
  // The header is raw: its block count (0 to 4) is never a text character.
  // Hexadecimal text with eight bytes to a CRLF line has text there.
  for (std::size_t i = 0; i < 16; ++i)
    if (!IsTextChar(static_cast<unsigned char>(content[i]))) return true;
  return false;
}

bool ParseEdidContent(const std::string& content, ImportResult& image, std::string& error,
                      std::size_t which) {
  image.image = Image();
  Bytes& bytes = image.image.MutableBytes();
  image.eddHeader.reset();
  image.note.clear();
  const auto onlyOne = [&]() {
    if (which == 0) return true;
    error = ChoiceName(which) + ": it holds one EDID";
    return false;
  };
  image.warnings.clear();
  // The document show --json prints, read back through the model (an EDID
  // in any other form never starts with a brace).
  if (LooksLikeModelJson(content)) {
    image.format = EdidFormat::Json;
    return onlyOne() && ReadShowJson(content, image.image, image.warnings, error);
  }
  for (unsigned char c : content) {
    if (!IsTextChar(c)) {
      image.format = EdidFormat::Binary;
      bytes.assign(content.begin(), content.end());
      return onlyOne();
    }
  }
  const std::vector<std::string> lines = Lines(content);
  for (const std::string& line : lines) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (IsXxdLine(line)) {
      image.format = EdidFormat::Xxd;
      return onlyOne() && ParseXxd(lines, bytes, error);
    }
    break;
  }
  if (IsEdidDecodeText(lines)) {
    image.format = EdidFormat::EdidDecode;
    return onlyOne() && ParseEdidDecodeText(lines, bytes, error);
  }
  for (const TextForm& form : kTextForms) {
    if (!form.matches(lines)) continue;
    image.format = form.format;
    std::vector<Found> found;
    return form.read(lines, found, error) && TakeFound(found, which, image, error);
  }
  if (content.find("0x") != std::string::npos || content.find("0X") != std::string::npos) {
    image.format = EdidFormat::CArray;
    return onlyOne() && ParseCArray(content, bytes, error);
  }
  image.format = EdidFormat::Hex;
  if (!AppendHexRun(content, bytes)) {
    error = "the text is neither hexadecimal bytes, a C array nor an xxd dump";
    return false;
  }
  return onlyOne();
}

bool SplitChoice(const std::string& path, std::string& file, std::size_t& which) {
  const std::size_t hash = path.rfind('#');
  if (hash == std::string::npos || hash == 0 || hash + 1 >= path.size() || path.size() - hash > 4)
    return false;
  std::size_t n = 0;
  for (std::size_t i = hash + 1; i < path.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(path[i]))) return false;
    n = n * 10 + static_cast<std::size_t>(path[i] - '0');
  }
  if (n == 0) return false;
  file = path.substr(0, hash);
  which = n - 1;
  return true;
}

bool ReadInput(const std::string& path, std::string& content, std::string& error, std::string* name) {
  // A connected display's EDID, read from the system rather than a file.
  if (name) *name = path;
  if (IsDisplayOperand(path)) return ReadDisplayEdid(path, content, error, name);
  CFileException e;
  bool bTooLong = false;
  if (!CFile::ReadWhole(path.c_str(), content, kMaxInputBytes, bTooLong, &e)) {
    char text[512] = "";
    e.GetErrorMessage(text, sizeof text);
    error =
        path + ": cannot open: " + (e.m_lOsError > 0 ? std::strerror(static_cast<int>(e.m_lOsError)) : text);
    return false;
  }
  if (bTooLong) {
    error = path + ": longer than " + std::to_string(kMaxInputBytes) + " bytes; no EDID file is that long";
    return false;
  }
  return true;
}

bool ReadEdidFile(const std::string& path, std::size_t maxBlocks, ImportResult& image, std::string& error) {
  std::string content;
  std::string name;
  if (ReadInput(path, content, error, &name)) return DecodeEdid(name, content, maxBlocks, image, error);
  // "FILE#2" when no file has that name: the second EDID in FILE.
  std::string file, why;
  std::size_t which = 0;
  if (!SplitChoice(path, file, which) || !ReadInput(file, content, why, &name)) return false;
  return DecodeEdid(path, content, maxBlocks, image, error, which);
}

bool DecodeEdid(const std::string& path, const std::string& content, std::size_t maxBlocks,
                ImportResult& image, std::string& error, std::size_t which) {
  if (content.empty()) {
    error = path + ": the file is empty (no EDID)";
    return false;
  }
  std::string why;
  if (LooksLikeEdd(content)) {
    if (which != 0) {
      error = path + ": an .edd file holds one EDID";
      return false;
    }
    if (!LoadEddContent(content, image, why)) {
      error = path + ": " + why;
      return false;
    }
  } else if (!ParseEdidContent(content, image, why, which)) {
    error = path + ": " + why;
    return false;
  }
  const std::string what = std::string(" (") + FormatName(image.format) + ")";
  if (image.image.Empty()) {
    error = path + ": no EDID bytes in it" + what;
    return false;
  }
  if (const std::string fault = BlocksFault(image.image.Size(), maxBlocks); !fault.empty()) {
    error = path + ": " + fault + what;
    return false;
  }
  // A damaged header still counts as EDID (check names the fault); data
  // that barely resembles one does not.
  if (HeaderPatternMatches(image.image.bytes().data()) < 6) {
    error = path + ": does not start like an EDID (header 00 ff ff ff ff ff ff 00)" + what;
    return false;
  }
  // The padding a read of a one-block image leaves is no block of it.
  Bytes& bytes = image.image.MutableBytes();
  bytes.resize(CountedBlocks(bytes.data(), image.image.Blocks()) * kBlockSize);
  if (!image.note.empty()) {
    std::string file = path;
    std::size_t chosen = 0;
    if (!SplitChoice(path, file, chosen) || chosen != which) file = path;
    const std::size_t at = image.note.find("FILE#N");
    if (at != std::string::npos) image.note.replace(at, 6, file + "#N");
    image.note = path + ": " + image.note;
  }
  return true;
}

std::string FormatHexText(const Image& image) {
  const Bytes& bytes = image.bytes();
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += HexDigit(bytes[i] >> 4);
    out += HexDigit(bytes[i]);
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

std::string FormatText(const Image& image, EdidFormat format) {
  const Bytes& bytes = image.bytes();
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  switch (format) {
    case EdidFormat::CArray:
      // As edid-decode -o carray writes it: eight bytes a line.
      out = "const unsigned char edid[] = {\n";
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += i % 8 == 0 ? "\t" : " ";
        out += "0x";
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
        out += i % 8 == 7 || i + 1 == bytes.size() ? ",\n" : ",";
        // A blank line between blocks.
        if (i % kBlockSize == kBlockSize - 1 && i + 1 < bytes.size()) out += "\n";
      }
      return out + "};\n";
    case EdidFormat::QuantumDataXml:
      out =
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<DATAOBJ>\n"
          "    <HEADER TYPE=\"DID\" VERSION=\"1.0\"/>\n    <DATA>\n";
      for (std::size_t b = 0; b * kBlockSize < bytes.size(); ++b) {
        const std::string tag = "BLOCK" + std::to_string(b);
        out += "        <" + tag + ">";
        for (std::size_t i = b * kBlockSize; i < std::min(bytes.size(), (b + 1) * kBlockSize); ++i) {
          out += static_cast<char>(std::toupper(HexDigit(bytes[i] >> 4)));
          out += static_cast<char>(std::toupper(HexDigit(bytes[i])));
        }
        out += "</" + tag + ">\n";
      }
      return out + "    </DATA>\n</DATAOBJ>\n";
    case EdidFormat::Base64: {
      static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned>(bytes[i]) << 16 |
                           (i + 1 < bytes.size() ? static_cast<unsigned>(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
      }
      return out + "\n";
    }
    default:
      return FormatHexText(image);
  }
}

std::optional<EdidFormat> OutputFormatFor(const std::string& path, const std::string& to) {
  const std::string name = to.empty() ? Extension(path) : Lower(to);
  if (name == "edd") return EdidFormat::Edd;
  if (name == "bin" || name == "raw") return EdidFormat::Binary;
  if (name == "hex" || name == "txt") return EdidFormat::Hex;
  if (name == "carray" || name == "c" || name == "h") return EdidFormat::CArray;
  if (name == "xml") return EdidFormat::QuantumDataXml;
  if (name == "base64" || name == "b64") return EdidFormat::Base64;
  return std::nullopt;
}

bool WriteFileSafely(const std::string& path, const std::string& data, std::string& error) {
  // The same safe replacement the image's own save uses.
  auto text = [](CFileException& e) { return std::string(e.GetErrorText()); };
  CFile file;
  CFileException openError;
  if (!file.OpenForOutput(path.c_str(), &openError)) {
    error = path + ": cannot write: " + text(openError);
    return false;
  }
  try {
    file.WriteAndReplace(path.c_str(), data.data(), static_cast<UINT>(data.size()));
  } catch (CFileException* e) {
    error = text(*e);
    e->Delete();
    return false;
  }
  return true;
}

bool IsSameFile(const std::string& in, const std::string& out) {
  // Only a plain file can be lost this way: a terminal may be both stdin and stdout.
  unsigned long long devIn = 0, inoIn = 0, devOut = 0, inoOut = 0;
  bool bRegular = false;
  return CFile::Identity(in.c_str(), false, devIn, inoIn, &bRegular) && bRegular &&
         CFile::Identity(out.c_str(), true, devOut, inoOut) && devIn == devOut && inoIn == inoOut;
}

bool RefuseDisplayOutput(const std::string& path, std::string& error) {
  if (!IsDisplayOperand(path)) return false;
  error = path + ": a display is only read, never written; name a file (./" + path + " for one of that name)";
  return true;
}

bool WriteEdidFile(const std::string& path, const ImportResult& image, EdidFormat format,
                   std::string& error) {
  if (RefuseDisplayOutput(path, error)) return false;
  std::error_code ec;
  if (path != "-" && std::filesystem::is_directory(path, ec)) {
    error = path + ": is a directory";
    return false;
  }
  switch (format) {
    case EdidFormat::Edd:
      return SaveEddFile(path, image, error);
    case EdidFormat::Binary:
      return WriteFileSafely(path, std::string(image.image.bytes().begin(), image.image.bytes().end()),
                             error);
    case EdidFormat::Hex:
      return WriteFileSafely(path, FormatHexText(image.image), error);
    case EdidFormat::CArray:
    case EdidFormat::QuantumDataXml:
    case EdidFormat::Base64:
      return WriteFileSafely(path, FormatText(image.image, format), error);
    default:
      error = "cannot write that format";
      return false;
  }
}

}  // namespace edid
