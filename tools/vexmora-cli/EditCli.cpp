// vexmora-cli edit: argument handling for the structured changes of the EDID
// library.
#include "CliCommands.h"
#include "EdidDiff.h"
#include "EdidEdit.h"
#include "EdidImport.h"
#include "Timings.h"

namespace edidcli {

namespace {

const char kEditUsage[] =
    "usage: vexmora-cli edit [-q] [--to edd|bin|hex] [--dry-run] IN OUT SETTERS   (- is stdin/stdout)\n"
    "  --manufacturer ABC  --product N  --serial N  --week N  --year N\n"
    "  --name TEXT  --serial-string TEXT     (at most 13 characters; empty removes it)\n"
    "  --preferred WxH[i]@HZ[,cvt|rb|rb2|gtf|dmt]   (without a standard: DMT when listed, else CVT)\n"
    "  --audio on|off  --drop-extensions\n"
    "A change that cannot be made exits 2 and writes nothing; --dry-run prints the bytes that would "
    "change.\n";

struct EditOptions {
  Args operands;
  std::string to;
  bool dryRun = false;
  std::optional<std::string> preferred;
  edid::EdidEdits edits;
};

// The options before "--"; what follows it are operands.
bool TakeEditOptions(const Common& common, EditOptions& o, std::ostream& err) {
  const Args& args = common.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "-" || arg.size() < 2 || arg[0] != '-') {
      o.operands.push_back(arg);
      continue;
    }
    if (arg == "--dry-run") {
      o.dryRun = true;
      continue;
    }
    if (arg == "--drop-extensions") {
      o.edits.dropExtensions = true;
      continue;
    }
    std::string value;
    if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      err << arg << " needs a value\n";
      return false;
    }
    long long number = 0;
    const auto numeric = [&]() {
      if (edid::ParseNumber(value, number)) return true;
      err << arg << " " << value << ": not a number\n";
      return false;
    };
    if (arg == "--to") {
      o.to = value;
      if (!OutputFormatFor("", value)) {
        err << "--to " << value << ": unknown format (edd, bin or hex)\n";
        return false;
      }
    } else if (arg == "--manufacturer") {
      o.edits.manufacturer = value;
    } else if (arg == "--product") {
      // Also as show prints it: "A0A4 (41124)".
      if (!edid::ParseProductCode(value, number)) {
        err << arg << " " << value << ": not a number\n";
        return false;
      }
      o.edits.productCode = number;
    } else if (arg == "--serial") {
      if (!numeric()) return false;
      o.edits.serialNumber = number;
    } else if (arg == "--week" || arg == "--year") {
      if (!numeric()) return false;
      (arg == "--week" ? o.edits.week : o.edits.year) = number;
    } else if (arg == "--name") {
      o.edits.monitorName = value;
    } else if (arg == "--serial-string") {
      o.edits.serialText = value;
    } else if (arg == "--preferred") {
      o.preferred = value;
    } else if (arg == "--audio") {
      if (value != "on" && value != "off") {
        err << "--audio " << value << ": on or off\n";
        return false;
      }
      o.edits.audio = value == "on";
    } else {
      err << "unknown option " << arg << "\n";
      return false;
    }
  }
  o.operands.insert(o.operands.end(), common.tail.begin(), common.tail.end());
  return true;
}

}  // namespace

int CmdEdit(const Args& args, std::ostream& out, std::ostream& err) {
  const Common common = TakeCommon(args);
  if (common.help) {
    out << kEditUsage;
    return kExitOk;
  }
  std::ostream& notes = Notes(common, err);
  EditOptions o;
  if (!TakeEditOptions(common, o, err) || o.operands.size() != 2) {
    err << kEditUsage;
    return kExitUsage;
  }
  if (o.preferred) {
    std::string error;
    std::optional<edid::ModeRequest> request = edid::ParseModeRequest(*o.preferred, error);
    if (request) o.edits.preferred = edid::CalculateTiming(*request, error);
    if (!o.edits.preferred) {
      err << "--preferred " << error << "\n";
      return kExitUsage;
    }
  }
  if (o.edits.Empty()) {
    err << "edit: nothing to change\n" << kEditUsage;
    return kExitUsage;
  }
  const std::string& in = o.operands[0];
  const std::string& outPath = o.operands[1];
  EdidImage image;
  std::string error;
  if (!ReadEdidFile(in, kMaxReadBlocks, image, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  if (RefuseDisplayOutput(outPath, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  if (IsSameFile(in, outPath)) {
    err << outPath << ": is the input file (" << in << "); write to another file\n";
    return kExitUsage;
  }
  std::optional<EdidFormat> format = OutputFormatFor(outPath, o.to);
  if (!format)
    format = (image.format == EdidFormat::Edd || image.format == EdidFormat::Binary) ? image.format
                                                                                     : EdidFormat::Hex;
  EdidImage edited = image;
  if (!edid::ApplyEdits(edited.bytes, o.edits, error)) {
    err << "edit: " << error << "; nothing written\n";
    return kExitUsage;
  }
  if (*format == EdidFormat::Edd && BlockCount(edited.bytes) > kImageBlocks) {
    err << outPath << ": an .edd file holds at most " << kImageBlocks << " blocks\n";
    return kExitUsage;
  }
  if (o.dryRun) {
    const std::vector<ByteDiff> diffs = DiffEdid(image.bytes, edited.bytes);
    if (diffs.empty()) {
      out << "no byte changes\n";
    } else {
      out << "offset block    byte      old->new  field\n" << FormatDiffs(diffs);
      out << diffs.size() << " byte(s) would change\n";
    }
    notes << outPath << " not written (--dry-run)\n";
    return kExitOk;
  }
  if (!WriteEdidFile(outPath, edited, *format, error)) {
    err << error << "\n";
    return kExitUsage;
  }
  notes << "wrote " << (outPath == "-" ? "standard output" : outPath) << " (" << FormatName(*format) << ")\n";
  return kExitOk;
}

}  // namespace edidcli
