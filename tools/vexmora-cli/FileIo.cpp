/*
 * Gives commands file reading and writing that reports its own failures: the reason goes to err,
 * and the caller sees just false or an empty optional. OutputFormat checks the output path and
 * settles the format that WriteImage then needs.
 */
#include "FileIo.h"

namespace edidcli {

using namespace edid;

bool ReadImage(const std::string& path, std::size_t maxBlocks, ImportResult& image, std::ostream& err,
               std::ostream& notes) {
  std::string error;
  if (ReadEdidFile(path, maxBlocks, image, error)) {
    // Warnings do not fail the read. They go to err with the path, while the note goes to the
    // separate notes stream.
    if (!image.note.empty()) notes << image.note << "\n";
    for (const std::string& warning : image.warnings) err << path << ": " << warning << "\n";
    return true;
  }
  err << error << "\n";
  return false;
}

std::optional<EdidFormat> OutputFormat(const std::string& in, const std::string& out, const std::string& to,
                                       std::optional<EdidFormat> fallback, std::ostream& err) {
  std::string error;
  if (RefuseDisplayOutput(out, error)) {
    err << error << "\n";
    return std::nullopt;
  }
  if (IsSameFile(in, out)) {
    err << out << ": is the input file (" << in << "); write to another file\n";
    return std::nullopt;
  }
  // The fallback counts only when neither --to nor the name decides; without one, the message is
  // printed and the empty optional returned.
  std::optional<EdidFormat> format = OutputFormatFor(out, to);
  if (!format) format = fallback;
  if (!format)
    err << out << ": cannot tell the output format from the name; add --to F (" << kOutputFormatNames
        << ")\n";
  return format;
}

bool WriteImage(const std::string& path, const ImportResult& image, EdidFormat format, std::ostream& err) {
  if (format == EdidFormat::Edd && image.image.Blocks() > kImageBlocks) {
    err << path << ": an .edd file holds at most " << kImageBlocks << " blocks\n";
    return false;
  }
  std::string error;
  if (WriteEdidFile(path, image, format, error)) return true;
  err << error << "\n";
  return false;
}

// Edd and Binary are kept; every other format becomes Hex.
EdidFormat WritableFormat(EdidFormat format) {
  return (format == EdidFormat::Edd || format == EdidFormat::Binary) ? format : EdidFormat::Hex;
}

std::string OutputName(const std::string& path) { return path == "-" ? "standard output" : path; }

}  // namespace edidcli
