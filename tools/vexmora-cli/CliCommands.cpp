#include "CliCommands.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "DeviceCli.h"
#include "io/Import.h"
#include "report/Check.h"
#include "report/Diff.h"
#include "report/Json.h"
#include "report/Summary.h"

namespace edidcli {

namespace {

// The operand that names the box rather than a file.
constexpr const char* kBoxOperand = "box";

bool Read(const std::string& path, std::size_t maxBlocks, EdidImage& image, std::ostream& err) {
  std::string error;
  if (ReadEdidFile(path, maxBlocks, image, error)) {
    for (const std::string& warning : image.warnings) err << path << ": " << warning << "\n";
    return true;
  }
  err << error << "\n";
  return false;
}

// "box on COM 1", or on the device --device named.
std::string BoxSource(const BoxOptions& box) {
  return "box on " + (box.device.empty() ? "COM " + std::to_string(box.port) : box.device);
}

// Splits "--to X" off the operands; what follows "--" is all operands.
bool TakeOptions(const Common& common, Args& operands, std::string& to, std::ostream& err) {
  const Args& args = common.options;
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
  operands.insert(operands.end(), common.tail.begin(), common.tail.end());
  return true;
}

// Output checks shared by everything that writes: a known format, and never
// the file being read.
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

// Takes a flag out of the options; true when it was there.
bool TakeFlag(Args& args, const char* flag) {
  const auto end = std::remove(args.begin(), args.end(), std::string(flag));
  const bool found = end != args.end();
  args.erase(end, args.end());
  return found;
}

// After the options are taken: anything else that looks like one is
// unknown; the operands after "--" join the rest.
bool OnlyOperands(Args& args, const Common& common, std::ostream& err) {
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-') {
      err << "unknown option " << a << "\n";
      return false;
    }
  }
  args.insert(args.end(), common.tail.begin(), common.tail.end());
  return true;
}

}  // namespace

Common TakeCommon(const Args& args) {
  Common common;
  bool bTail = false;
  for (const std::string& a : args) {
    if (bTail)
      common.tail.push_back(a);
    else if (a == "--")
      bTail = true;
    else if (a == "-h" || a == "--help")
      common.help = true;
    else if (a == "-q" || a == "--quiet")
      common.quiet = true;
    else
      common.options.push_back(a);
  }
  return common;
}

std::ostream& Notes(const Common& common, std::ostream& err) {
  // A stream without a buffer takes everything and prints nothing.
  static std::ostream s_nowhere(nullptr);
  return common.quiet ? s_nowhere : err;
}

int CmdShow(const Args& allArgs, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: vexmora-cli show [-q] [--json] [--port N|--device PATH] [--baud B] FILE|box\n";
  const Common common = TakeCommon(allArgs);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  Args args = common.options;
  const bool json = TakeFlag(args, "--json");
  BoxOptions box;
  if (!TakeBoxOptions(args, box, err) || !OnlyOperands(args, common, err) || args.size() != 1) {
    err << usage;
    return kExitUsage;
  }
  EdidImage image;
  if (args[0] == kBoxOperand) {
    if (const int code = ReadBoxImage(box, image.bytes, err, common.quiet)) return code;
    const std::string where = BoxSource(box);
    if (json) {
      out << ShowJson(where, "", image.bytes);
      return kExitOk;
    }
    out << where << ": " << BlockCount(image.bytes) << " block(s)\n";
  } else {
    if (!Read(args[0], kMaxReadBlocks, image, err)) return kExitUsage;
    if (json) {
      out << ShowJson(args[0], FormatName(image.format), image.bytes);
      return kExitOk;
    }
    out << args[0] << ": " << FormatName(image.format) << ", " << BlockCount(image.bytes) << " block(s)\n";
  }
  out << Summarize(image.bytes);
  return kExitOk;
}

int CmdCheck(const Args& allArgs, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: vexmora-cli check [-q] [--json] [--port N|--device PATH] [--baud B] FILE|box\n";
  const Common common = TakeCommon(allArgs);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  Args args = common.options;
  const bool json = TakeFlag(args, "--json");
  BoxOptions box;
  if (!TakeBoxOptions(args, box, err) || !OnlyOperands(args, common, err) || args.size() != 1) {
    err << usage;
    return kExitUsage;
  }
  EdidImage image;
  std::string source = args[0];
  if (args[0] == kBoxOperand) {
    if (const int code = ReadBoxImage(box, image.bytes, err, common.quiet)) return code;
    source = BoxSource(box);
  } else if (!Read(args[0], kMaxReadBlocks, image, err)) {
    return kExitUsage;
  }
  const std::vector<CheckFinding> findings = CheckEdid(image.bytes);
  out << (json ? CheckJson(source, findings) : FormatFindings(findings));
  return AllOk(findings) ? kExitOk : kExitDifferent;
}

int CmdFixChecksums(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: vexmora-cli fix-checksums [-q] [--to edd|bin|hex] IN OUT   (- is stdin/stdout)\n";
  const Common common = TakeCommon(args);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  std::ostream& notes = Notes(common, err);
  Args operands;
  std::string to;
  if (!TakeOptions(common, operands, to, err) || operands.size() != 2) {
    err << usage;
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
    notes << line;
  }
  if (!Write(operands[1], image, *format, err)) return kExitUsage;
  if (changed == 0) notes << "all checksums were right\n";
  notes << "wrote " << (operands[1] == "-" ? "standard output" : operands[1]) << " (" << FormatName(*format)
        << ")\n";
  return kExitOk;
}

int CmdDiff(const Args& allArgs, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: vexmora-cli diff [-q] [--json] [--port N|--device PATH] [--baud B] A B   (A or B may be box)\n";
  const Common common = TakeCommon(allArgs);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  Args args = common.options;
  const bool json = TakeFlag(args, "--json");
  BoxOptions box;
  if (!TakeBoxOptions(args, box, err) || !OnlyOperands(args, common, err) || args.size() != 2) {
    err << usage;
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
      if (const int code = ReadBoxImage(box, image.bytes, err, common.quiet)) return code;
  }
  const std::vector<ByteDiff> diffs = DiffEdid(a.bytes, b.bytes);
  if (json) {
    out << DiffJson(args[0], args[1], a.bytes.size(), b.bytes.size(), diffs);
    return diffs.empty() ? kExitOk : kExitDifferent;
  }
  if (diffs.empty()) {
    out << "the images are equal (" << a.bytes.size() << " bytes)\n";
    return kExitOk;
  }
  out << "offset block    byte      old->new  field\n" << FormatDiffs(diffs);
  out << diffs.size() << " byte(s) differ\n";
  return kExitDifferent;
}

int CmdConvert(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: vexmora-cli convert [-q] [--to edd|bin|hex] IN OUT   (- is stdin/stdout)\n";
  const Common common = TakeCommon(args);
  if (common.help) {
    out << usage;
    return kExitOk;
  }
  Args operands;
  std::string to;
  if (!TakeOptions(common, operands, to, err) || operands.size() != 2) {
    err << usage;
    return kExitUsage;
  }
  EdidImage image;
  if (!Read(operands[0], kImageBlocks, image, err)) return kExitUsage;
  const std::optional<EdidFormat> format = OutputFormat(operands[0], operands[1], to, std::nullopt, err);
  if (!format) return kExitUsage;
  if (!Write(operands[1], image, *format, err)) return kExitUsage;
  Notes(common, err) << operands[0] << " (" << FormatName(image.format) << ", " << BlockCount(image.bytes)
                     << " block(s)) -> " << operands[1] << " (" << FormatName(*format) << ")\n";
  return kExitOk;
}

}  // namespace edidcli
