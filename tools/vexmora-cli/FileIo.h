// The file side of the commands: inputs read and named as messages name
// them, outputs checked before anything is written.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "io/Import.h"

namespace edidcli {

// The operand that names the box rather than a file.
inline constexpr const char kBoxOperand[] = "box";

// Reads and decodes a file of at most maxBlocks; false with the reason on
// err. Which EDID of several was taken goes to notes.
bool ReadImage(const std::string& path, std::size_t maxBlocks, edid::ImportResult& image, std::ostream& err,
               std::ostream& notes);

// Output checks shared by everything that writes: never a display, never
// the file being read, and a format (--to, else the name, else fallback).
std::optional<edid::EdidFormat> OutputFormat(const std::string& in, const std::string& out,
                                             const std::string& to, std::optional<edid::EdidFormat> fallback,
                                             std::ostream& err);

// Writes the image safely in the format; false with the reason on err.
bool WriteImage(const std::string& path, const edid::ImportResult& image, edid::EdidFormat format,
                std::ostream& err);

// The format an input is written back in when the output's name says none:
// text forms as plain hexadecimal.
edid::EdidFormat WritableFormat(edid::EdidFormat format);

// "standard output" for "-", else the name.
std::string OutputName(const std::string& path);

}  // namespace edidcli
