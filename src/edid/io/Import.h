// Reading EDID data in the forms people keep it in, and writing it back out.
// The format of an input is told by its content, never by its name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Frame.h"
#include "model/Image.h"

namespace edid {

enum class EdidFormat {
  Edd,
  Binary,
  Hex,
  CArray,
  Xxd,
  EdidDecode,
  Xrandr,          // xrandr --verbose: an "EDID:" block under each output
  XorgLog,         // an Xorg log: "EDID (in hex):" and the lines after it
  WxEdid,          // wxEDID's hex export: hex lines, then its own trailing lines
  QuantumDataXml,  // <DATAOBJ> with <BLOCK0>...</BLOCK0> (edid-decode -o xml writes it)
  Base64,
  Json,  // the document show --json prints
};

const char* FormatName(EdidFormat format);

// The image holds four blocks; the analysis commands read longer dumps too.
constexpr std::size_t kImageBlocks = Image::kMaxBlocks;
constexpr std::size_t kMaxReadBlocks = 256;
// No EDID in any form comes near this; a longer input (or one that never
// ends, like /dev/zero) is refused once this much is read.
constexpr std::size_t kMaxInputBytes = 1 << 20;

// What reading an input gives: the image and what its file said of it.
struct ImportResult {
  Image image;
  EdidFormat format = EdidFormat::Binary;
  // The 16 raw header bytes of an .edd input, carried to an .edd output.
  std::optional<std::array<std::uint8_t, 16>> eddHeader;
  // A text with several EDIDs in it: which was taken and what the others
  // are, for the user ("FILE#2" takes the second).
  std::string note;
  // A JSON document's derived keys that were changed, each a warning.
  std::vector<std::string> warnings;
};

// "FILE#N": the N-th EDID of a text that holds several (xrandr, an Xorg
// log). False when `path` does not end so; a file named so is read whole.
bool SplitChoice(const std::string& path, std::string& file, std::size_t& which);

// An .edd file: raw header bytes, a line end at 16 (CR LF, or LF alone),
// hexadecimal text after.
bool LooksLikeEdd(const std::string& content);

// Decodes everything but .edd from the file's content, telling the form by
// the content alone; `which` chooses among the EDIDs of a text that holds
// several (0 the first). On failure `error` says why and the result is false.
bool ParseEdidContent(const std::string& content, ImportResult& image, std::string& error,
                      std::size_t which = 0);

// Reads a whole input once, as a stream ("-" is standard input,
// "display:NAME" a connected display's EDID), at most kMaxInputBytes of it;
// false with the reason, naming the file or the display.
// `name`, when given, is what messages call the input from then on: the
// path, or for "display:" the display found.
bool ReadInput(const std::string& path, std::string& content, std::string& error,
               std::string* name = nullptr);

// Reads and decodes a file, then checks the result is whole blocks, at most
// `maxBlocks` of them, that start like an EDID.
bool ReadEdidFile(const std::string& path, std::size_t maxBlocks, ImportResult& image, std::string& error);
// The same for content already read; `path` only names it in the error.
bool DecodeEdid(const std::string& path, const std::string& content, std::size_t maxBlocks,
                ImportResult& image, std::string& error, std::size_t which = 0);

// Plain hexadecimal: 16 lowercase bytes a line.
std::string FormatHexText(const Image& image);
// The bytes as a text form writes them: a C array (eight bytes a line),
// Quantum Data XML (a <BLOCKn> a block) or base64; any other is plain hex.
std::string FormatText(const Image& image, EdidFormat format);

// The names --to takes, as a message lists them.
inline constexpr const char kOutputFormatNames[] = "edd, bin, hex, carray, xml or base64";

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

// Writes the image in `format` (Edd, Binary, Hex, CArray, QuantumDataXml or
// Base64), safely; never to a display.
// An .edd output keeps the .edd header an .edd input carried.
bool WriteEdidFile(const std::string& path, const ImportResult& image, EdidFormat format, std::string& error);

// .edd through the image class.
bool LoadEddContent(const std::string& content, ImportResult& image, std::string& error);
bool SaveEddFile(const std::string& path, const ImportResult& image, std::string& error);

}  // namespace edid
