// Reading EDID data in the forms people keep it in, and writing it back out.
// The format of an input is told by its content, never by its name.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "EdidFrame.h"

namespace edid {

enum class EdidFormat { Edd, Binary, Hex, CArray, Xxd };

const char* FormatName(EdidFormat format);

// The image holds four blocks; the analysis commands read longer dumps too.
constexpr std::size_t kImageBlocks = 4;
constexpr std::size_t kMaxReadBlocks = 256;

struct EdidImage {
  Bytes bytes;
  EdidFormat format = EdidFormat::Binary;
  // The 16 raw header bytes of an .edd input, carried to an .edd output.
  std::optional<std::array<std::uint8_t, 16>> eddHeader;
};

// An .edd file: raw header bytes, a line end at 16, hexadecimal text after.
bool LooksLikeEdd(const std::string& content);

// Decodes everything but .edd from the file's content. On failure `error`
// says why and the result is false.
bool ParseEdidContent(const std::string& content, EdidImage& image, std::string& error);

// Reads and decodes a file, then checks the result is whole blocks, at most
// `maxBlocks` of them, that start like an EDID.
bool ReadEdidFile(const std::string& path, std::size_t maxBlocks, EdidImage& image, std::string& error);

// Plain hexadecimal: 16 lowercase bytes a line.
std::string FormatHexText(const Bytes& bytes);

// Output format from --to or the file's extension; nullopt when neither says.
std::optional<EdidFormat> OutputFormatFor(const std::string& path, const std::string& to);

// Writes to a temporary file in the same folder, flushes it and renames it
// over `path`, so a failed write leaves the previous file as it was.
bool WriteFileSafely(const std::string& path, const std::string& data, std::string& error);

// True when both names lead to the same file (device and inode).
bool IsSameFile(const std::string& a, const std::string& b);

// Writes the image in `format` (Edd, Binary or Hex), safely.
bool WriteEdidFile(const std::string& path, const EdidImage& image, EdidFormat format, std::string& error);

// .edd through the image class.
bool LoadEddFile(const std::string& path, EdidImage& image, std::string& error);
bool SaveEddFile(const std::string& path, const EdidImage& image, std::string& error);

}  // namespace edid
