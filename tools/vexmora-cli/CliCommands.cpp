#include "CliCommands.h"

#include <cstdio>
#include <optional>

#include "DeviceCli.h"
#include "EdidCheck.h"
#include "EdidDiff.h"
#include "EdidImport.h"
#include "EdidSummary.h"

namespace edidcli {

namespace {

// The operand that names the box rather than a file.
constexpr const char* kBoxOperand = "box";

bool Read(const std::string& path, std::size_t maxBlocks, EdidImage& image, std::ostream& err) {
  std::string error;
  if (ReadEdidFile(path, maxBlocks, image, error)) return true;
  err << error << "\n";
  return false;
}

// Splits "--to X" off the operands.
bool TakeOptions(const Args& args, Args& operands, std::string& to, std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--to") {
      if (i + 1 >= args.size()) {
        err << "--to needs a format: edd, bin or hex\n";
        return false;
      }
      to = args[++i];
      if (!OutputFormatFor("", to)) {
        err << "--to " << to << ": unknown format (edd, bin or hex)\n";
        return false;
      }
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      err << "unknown option " << args[i] << "\n";
      return false;
    } else {
      operands.push_back(args[i]);
    }
  }
  return true;
}

// Output checks shared by everything that writes: a known format, and never
// the file being read.
std::optional<EdidFormat> OutputFormat(const std::string& in, const std::string& out, const std::string& to,
                                       std::optional<EdidFormat> fallback, std::ostream& err) {
  if (IsSameFile(in, out)) {
    err << out << ": is the input file; write to another file\n";
    return std::nullopt;
  }
  std::optional<EdidFormat> format = OutputFormatFor(out, to);
  if (!format) format = fallback;
  if (!format) err << out << ": cannot tell the output format from the name; add --to edd|bin|hex\n";
  return format;
}

bool Write(const std::string& path, const EdidImage& image, EdidFormat format, std::ostream& err) {
  if (format == EdidFormat::Edd && BlockCount(image.bytes) > kImageBlocks) {
    err << path << ": an .edd file holds at most " << kImageBlocks << " blocks\n";
    return false;
  }
  std::string error;
  if (WriteEdidFile(path, image, format, error)) return true;
  err << error << "\n";
  return false;
}

// Text formats are written as plain hexadecimal.
EdidFormat WritableFormat(EdidFormat format) {
  return (format == EdidFormat::Edd || format == EdidFormat::Binary) ? format : EdidFormat::Hex;
}

}  // namespace

int CmdShow(const Args& allArgs, std::ostream& out, std::ostream& err) {
  Args args = allArgs;
  BoxOptions box;
  if (!TakeBoxOptions(args, box, err) || args.size() != 1) {
    err << "usage: vexmora-cli show FILE|box [--port N|--device PATH] [--baud B]\n";
    return kExitUsage;
  }
  EdidImage image;
  if (args[0] == kBoxOperand) {
    if (const int code = ReadBoxImage(box, image.bytes, err)) return code;
    out << "box on " << (box.device.empty() ? "COM " + std::to_string(box.port) : box.device) << ": "
        << BlockCount(image.bytes) << " block(s)\n";
  } else {
    if (!Read(args[0], kMaxReadBlocks, image, err)) return kExitUsage;
    out << args[0] << ": " << FormatName(image.format) << ", " << BlockCount(image.bytes) << " block(s)\n";
  }
  out << Summarize(image.bytes);
  return kExitOk;
}

int CmdCheck(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: vexmora-cli check FILE\n";
    return kExitUsage;
  }
  EdidImage image;
  if (!Read(args[0], kMaxReadBlocks, image, err)) return kExitUsage;
  const std::vector<CheckFinding> findings = CheckEdid(image.bytes);
  out << FormatFindings(findings);
  return AllOk(findings) ? kExitOk : kExitDifferent;
}

int CmdFixChecksums(const Args& args, std::ostream& out, std::ostream& err) {
  Args operands;
  std::string to;
  if (!TakeOptions(args, operands, to, err)) return kExitUsage;
  if (operands.size() != 2) {
    err << "usage: vexmora-cli fix-checksums IN OUT [--to edd|bin|hex]\n";
    return kExitUsage;
  }
  EdidImage image;
  if (!Read(operands[0], kMaxReadBlocks, image, err)) return kExitUsage;
  const std::optional<EdidFormat> format =
      OutputFormat(operands[0], operands[1], to, WritableFormat(image.format), err);
  if (!format) return kExitUsage;
  const Bytes before = image.bytes;
  const int changed = FixChecksums(image.bytes.data(), BlockCount(image.bytes));
  for (std::size_t n = 0; n < BlockCount(image.bytes); ++n) {
    const std::size_t at = n * kBlockSize + 127;
    if (before[at] == image.bytes[at]) continue;
    char line[80];
    std::snprintf(line, sizeof line, "block %zu: checksum 0x%02x -> 0x%02x\n", n, before[at],
                  image.bytes[at]);
    out << line;
  }
  if (!Write(operands[1], image, *format, err)) return kExitUsage;
  if (changed == 0) out << "all checksums were right\n";
  out << "wrote " << operands[1] << " (" << FormatName(*format) << ")\n";
  return kExitOk;
}

int CmdDiff(const Args& allArgs, std::ostream& out, std::ostream& err) {
  Args args = allArgs;
  BoxOptions box;
  if (!TakeBoxOptions(args, box, err) || args.size() != 2) {
    err << "usage: vexmora-cli diff A B [--port N|--device PATH] [--baud B]   (A or B may be box)\n";
    return kExitUsage;
  }
  EdidImage a, b;
  // Files first, so a bad name is found before the box is asked.
  for (int i = 0; i < 2; ++i) {
    EdidImage& image = i == 0 ? a : b;
    if (args[i] != kBoxOperand && !Read(args[i], kMaxReadBlocks, image, err)) return kExitUsage;
  }
  for (int i = 0; i < 2; ++i) {
    EdidImage& image = i == 0 ? a : b;
    if (args[i] == kBoxOperand)
      if (const int code = ReadBoxImage(box, image.bytes, err)) return code;
  }
  const std::vector<ByteDiff> diffs = DiffEdid(a.bytes, b.bytes);
  if (diffs.empty()) {
    out << "the images are equal (" << a.bytes.size() << " bytes)\n";
    return kExitOk;
  }
  out << "offset block    byte      old->new  field\n" << FormatDiffs(diffs);
  out << diffs.size() << " byte(s) differ\n";
  return kExitDifferent;
}

int CmdConvert(const Args& args, std::ostream& out, std::ostream& err) {
  Args operands;
  std::string to;
  if (!TakeOptions(args, operands, to, err)) return kExitUsage;
  if (operands.size() != 2) {
    err << "usage: vexmora-cli convert IN OUT [--to edd|bin|hex]\n";
    return kExitUsage;
  }
  EdidImage image;
  if (!Read(operands[0], kImageBlocks, image, err)) return kExitUsage;
  const std::optional<EdidFormat> format = OutputFormat(operands[0], operands[1], to, std::nullopt, err);
  if (!format) return kExitUsage;
  if (!Write(operands[1], image, *format, err)) return kExitUsage;
  out << operands[0] << " (" << FormatName(image.format) << ", " << BlockCount(image.bytes)
      << " block(s)) -> " << operands[1] << " (" << FormatName(*format) << ")\n";
  return kExitOk;
}

}  // namespace edidcli
