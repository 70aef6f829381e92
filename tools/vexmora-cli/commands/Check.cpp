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
  const bool json = p.Has("--json"), several = p.operands.size() > 1;
  return ForEachOperandImage(CheckDeclaration(), p, err,
                             [&](const std::string& source, const std::string&, const ImportResult& image) {
                               const std::vector<CheckFinding> findings = CheckEdid(image.image);
                               if (json)
                                 out << CheckJson(source, findings);
                               else
                                 out << (several ? source + ":\n" : "") << FormatFindings(findings);
                               out << std::flush;
                               return AllOk(findings) ? int(kExitOk) : int(kExitDifferent);
                             });
}

}  // namespace edidcli
