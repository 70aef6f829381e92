// vexmora-cli displays: the display connectors of this machine and what each
// connected display's EDID says.
#include "io/Displays.h"

#include "CliCommands.h"
#include "report/Json.h"

namespace edidcli {

const CommandDeclaration& DisplaysDeclaration() {
  static const CommandDeclaration decl = {
      .name = "displays",
      .operands = "",
      .summary = "this machine's display connectors and their monitors' EDIDs",
      .options = {{.name = "--json", .help = "the same as one JSON document"}},
  };
  return decl;
}

int CmdDisplays(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(DisplaysDeclaration(), args, p, out, err, 0, 0)) return *code;
  const std::vector<DisplayInfo> displays = DescribeDisplays(DiscoverDisplays());
  if (p.Has("--json")) {
    out << DisplaysJson(displays);
    return kExitOk;
  }
  if (displays.empty()) {
    Notes(p.quiet, err) << "no display connectors found\n";
    return kExitOk;
  }
  out << FormatDisplays(displays);
  return kExitOk;
}

}  // namespace edidcli
