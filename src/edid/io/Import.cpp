#include "io/Import.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "afxfile.h"
#include "displays.h"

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
  }
  return "?";
}

bool LooksLikeEdd(const std::string& content) {
  if (content.size() < 18 || content[16] != '\r' || content[17] != '\n') return false;
  for (std::size_t i = 18; i < content.size(); ++i)
    if (!IsTextChar(static_cast<unsigned char>(content[i]))) return false;
  // The header is raw: its block count (0 to 4) is never a text character.
  // Hexadecimal text with eight bytes to a CRLF line has text there.
  for (std::size_t i = 0; i < 16; ++i)
    if (!IsTextChar(static_cast<unsigned char>(content[i]))) return true;
  return false;
}

bool ParseEdidContent(const std::string& content, EdidImage& image, std::string& error) {
  image.bytes.clear();
  image.eddHeader.reset();
  for (unsigned char c : content) {
    if (!IsTextChar(c)) {
      image.format = EdidFormat::Binary;
      image.bytes.assign(content.begin(), content.end());
      return true;
    }
  }
  const std::vector<std::string> lines = Lines(content);
  for (const std::string& line : lines) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (IsXxdLine(line)) {
      image.format = EdidFormat::Xxd;
      return ParseXxd(lines, image.bytes, error);
    }
    break;
  }
  if (IsEdidDecodeText(lines)) {
    image.format = EdidFormat::EdidDecode;
    return ParseEdidDecodeText(lines, image.bytes, error);
  }
  if (content.find("0x") != std::string::npos || content.find("0X") != std::string::npos) {
    image.format = EdidFormat::CArray;
    return ParseCArray(content, image.bytes, error);
  }
  image.format = EdidFormat::Hex;
  if (!AppendHexRun(content, image.bytes)) {
    error = "the text is neither hexadecimal bytes, a C array nor an xxd dump";
    return false;
  }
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

bool ReadEdidFile(const std::string& path, std::size_t maxBlocks, EdidImage& image, std::string& error) {
  std::string content;
  std::string name;
  return ReadInput(path, content, error, &name) && DecodeEdid(name, content, maxBlocks, image, error);
}

bool DecodeEdid(const std::string& path, const std::string& content, std::size_t maxBlocks, EdidImage& image,
                std::string& error) {
  if (content.empty()) {
    error = path + ": the file is empty (no EDID)";
    return false;
  }
  std::string why;
  if (LooksLikeEdd(content)) {
    const auto count = static_cast<unsigned char>(content[0]);
    if (count > kImageBlocks) {
      error = path + ": .edd header asks for " + std::to_string(count) +
              " blocks, more than the image holds (" + std::to_string(kImageBlocks) + ")";
      return false;
    }
    if (!LoadEddContent(content, image, why)) {
      error = path + ": " + why;
      return false;
    }
  } else if (!ParseEdidContent(content, image, why)) {
    error = path + ": " + why;
    return false;
  }
  const std::string what = std::string(" (") + FormatName(image.format) + ")";
  if (image.bytes.empty()) {
    error = path + ": no EDID bytes in it" + what;
    return false;
  }
  if (const std::string fault = BlocksFault(image.bytes.size(), maxBlocks); !fault.empty()) {
    error = path + ": " + fault + what;
    return false;
  }
  // A damaged header still counts as EDID (check names the fault); data
  // that barely resembles one does not.
  if (HeaderPatternMatches(image.bytes.data()) < 6) {
    error = path + ": does not start like an EDID (header 00 ff ff ff ff ff ff 00)" + what;
    return false;
  }
  // The padding a read of a one-block image leaves is no block of it.
  image.bytes.resize(CountedBlocks(image.bytes.data(), BlockCount(image.bytes)) * kBlockSize);
  return true;
}

std::string FormatHexText(const Bytes& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += HexDigit(bytes[i] >> 4);
    out += HexDigit(bytes[i]);
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

std::optional<EdidFormat> OutputFormatFor(const std::string& path, const std::string& to) {
  const std::string name = to.empty() ? Extension(path) : Lower(to);
  if (name == "edd") return EdidFormat::Edd;
  if (name == "bin" || name == "raw") return EdidFormat::Binary;
  if (name == "hex" || name == "txt") return EdidFormat::Hex;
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

bool WriteEdidFile(const std::string& path, const EdidImage& image, EdidFormat format, std::string& error) {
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
      return WriteFileSafely(path, std::string(image.bytes.begin(), image.bytes.end()), error);
    case EdidFormat::Hex:
      return WriteFileSafely(path, FormatHexText(image.bytes), error);
    default:
      error = "cannot write that format";
      return false;
  }
}

}  // namespace edid
