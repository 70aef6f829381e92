// vexmora-cli check: the faults of EDID files, or of the box's image.
#include "report/Check.h"

#include <algorithm>

#include "BoxIo.h"
#include "FileIo.h"
#include "report/Json.h"

namespace edidcli {

const CommandDeclaration& CheckDeclaration() {
  static const CommandDeclaration decl = {
      .name = "check",
      .operands = "FILE...|box",
      .summary = "checksums, header, extension count, CEA layout",
      .options = {{.name = "--json", .help = "one JSON document a line, one line a file"}},
      .sets = kBoxOptions,
  };
  return decl;
}

int CmdCheck(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(CheckDeclaration(), args, p, out, err, 1, -1)) return *code;
  // The box is read alone: a list of files never waits on a port.
  if (p.operands.size() > 1 && std::count(p.operands.begin(), p.operands.end(), kBoxOperand)) {
    err << "check: box stands alone, not among files\n" << Synopsis(CheckDeclaration());
    return kExitUsage;
  }
  const bool json = p.Has("--json"), several = p.operands.size() > 1;
  int worst = kExitOk;
  for (const std::string& operand : p.operands) {
    EdidImage image;
    std::string source = operand;
    if (operand == kBoxOperand) {
      const BoxOptions box = BoxFrom(p);
      if (const int code = ReadBoxImage(box, image.bytes, err, p.quiet)) {
        worst = std::max(worst, code);
        continue;
      }
      source = BoxSource(box);
    } else if (!ReadImage(operand, kMaxReadBlocks, image, err, Notes(p.quiet, err))) {
      worst = std::max(worst, int(kExitUsage));
      continue;
    }
    const std::vector<CheckFinding> findings = CheckEdid(image.bytes);
    if (json)
      out << CheckJson(source, findings);
    else
      out << (several ? source + ":\n" : "") << FormatFindings(findings);
    out << std::flush;
    if (!AllOk(findings)) worst = std::max(worst, int(kExitDifferent));
  }
  return worst;
}

}  // namespace edidcli
