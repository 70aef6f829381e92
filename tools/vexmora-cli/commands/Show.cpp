// vexmora-cli show: what EDID files, or the box's image, say.
#include <algorithm>

#include "BoxIo.h"
#include "FileIo.h"
#include "report/Json.h"
#include "report/Modelines.h"
#include "report/Summary.h"

namespace edidcli {

const CommandDeclaration& ShowDeclaration() {
  static const CommandDeclaration decl = {
      .name = "show",
      .operands = "FILE...|box",
      .summary = "summary of EDID files or of the box's image",
      .options = {{.name = "--json", .help = "one JSON document a line, one line a file"},
                  {.name = "--modelines", .help = "Xorg modelines of the timings instead of the summary"}},
      .sets = kBoxOptions,
  };
  return decl;
}

int CmdShow(const Args& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  if (const auto code = BeginCommand(ShowDeclaration(), args, p, out, err, 1, -1)) return *code;
  // The box is read alone: a list of files never waits on a port.
  if (p.operands.size() > 1 && std::count(p.operands.begin(), p.operands.end(), kBoxOperand)) {
    err << "show: box stands alone, not among files\n" << Synopsis(ShowDeclaration());
    return kExitUsage;
  }
  const bool json = p.Has("--json");
  int worst = kExitOk;
  for (const std::string& operand : p.operands) {
    EdidImage image;
    std::string source = operand, format;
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
    } else {
      format = FormatName(image.format);
    }
    if (json) {
      out << ShowJson(source, format, image.bytes) << std::flush;
      continue;
    }
    if (p.Has("--modelines")) {
      out << "# " << source << "\n" << Modelines(image.bytes) << std::flush;
      continue;
    }
    out << source << ": " << (format.empty() ? "" : format + ", ") << BlockCount(image.bytes) << " block(s)\n"
        << Summarize(image.bytes) << std::flush;
  }
  return worst;
}

}  // namespace edidcli
