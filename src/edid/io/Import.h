// Reading EDID data in the forms people keep it in, and writing it back out.
// The format of an input is told by its content, never by its name.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "model/Frame.h"
#include "model/Image.h"

namespace edid {

enum class EdidFormat { Edd, Binary, Hex, CArray, Xxd, EdidDecode };

const char* FormatName(EdidFormat format);

// The image holds four blocks; the analysis commands read longer dumps too.
constexpr std::size_t kImageBlocks = Image::kMaxBlocks;
constexpr std::size_t kMaxReadBlocks = 256;
// No EDID in any form comes near this; a longer input (or one that never
// ends, like /dev/zero) is refused once this much is read.
constexpr std::size_t kMaxInputBytes = 1 << 20;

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

// Reads a whole input once, as a stream ("-" is standard input,
// "display:NAME" a connected display's EDID), at most kMaxInputBytes of it;
// false with the reason, naming the file or the display.
// `name`, when given, is what messages call the input from then on: the
// path, or for "display:" the display found.
bool ReadInput(const std::string& path, std::string& content, std::string& error,
               std::string* name = nullptr);

// Reads and decodes a file, then checks the result is whole blocks, at most
// `maxBlocks` of them, that start like an EDID.
bool ReadEdidFile(const std::string& path, std::size_t maxBlocks, EdidImage& image, std::string& error);
// The same for content already read; `path` only names it in the error.
bool DecodeEdid(const std::string& path, const std::string& content, std::size_t maxBlocks, EdidImage& image,
                std::string& error);

// Plain hexadecimal: 16 lowercase bytes a line.
std::string FormatHexText(const Bytes& bytes);

// The names --to takes, as a message lists them.
inline constexpr const char kOutputFormatNames[] = "edd, bin or hex";

// Output format from --to or the file's extension; nullopt when neither says.
std::optional<EdidFormat> OutputFormatFor(const std::string& path, const std::string& to);

// Writes through the one output path (CFile::OpenForOutput): a plain file
// is replaced safely, a device or pipe written in place, "-" is stdout.
bool WriteFileSafely(const std::string& path, const std::string& data, std::string& error);

// True when both names lead to the same file (device and inode); "-" is
// standard input for `in` and standard output for `out`.
bool IsSameFile(const std::string& in, const std::string& out);

// A display is only ever read: true, with the reason, for an output that
// names one ("display:...").
bool RefuseDisplayOutput(const std::string& path, std::string& error);

// Writes the image in `format` (Edd, Binary or Hex), safely; never to a
// display.
bool WriteEdidFile(const std::string& path, const EdidImage& image, EdidFormat format, std::string& error);

// .edd through the image class.
bool LoadEddContent(const std::string& content, EdidImage& image, std::string& error);
bool SaveEddFile(const std::string& path, const EdidImage& image, std::string& error);

}  // namespace edid
